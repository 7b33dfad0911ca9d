/*
 * Keeps the waiting explosives sorted so that the front entry is the next to go off. TryAdd checks
 * a card, appends it, prepares it and sorts; the owner then asks IsNext, and takes the card out
 * with Remove once its turn has come.
 */
#include "play/CardExplosionQueue.h"

#include <algorithm>

#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

using namespace Orbel;

int CardExplosionQueue::Rank(CardType type) {
    switch (type) {
        case CardType::Bomb:
            return 1;
        case CardType::PlusCleaner:
            return 2;
        case CardType::HorizontalCleaner:
            return 3;
        default:
            return 4;
    }
}

int CardExplosionQueue::ComparePriority(const CardBase* a, const CardBase* b) {
    int ra = Rank(a->Data().type);
    int rb = Rank(b->Data().type);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

bool CardExplosionQueue::Contains(const CardExplosive* card) const {
    for (auto& w : _cards)
        if (w.Get() == card) return true;
    return false;
}

bool CardExplosionQueue::TryAdd(CardExplosive* card) {
    if (card->IsMerging()) {
        Log::Warning("Cannot add a card that is merging to the explosion queue.");
        return false;
    }
    if (card->IsWaitingToExplode()) {
        Log::Warning("Cannot add a card that is already waiting to explode to the explosion queue.");
        return false;
    }
    if (Contains(card)) {
        Log::Warning("Cannot add a card to the explosion queue that is already in the queue.");
        return false;
    }
    if (!card->gameObject()->activeInHierarchy()) {
        Log::Warning("Cannot add a card that is not active to the explosion queue.");
        return false;
    }
    _cards.emplace_back(card);
    // Runs only after all the refusals above, so a refused card does not have its wait restarted.
    card->PrepareToExplode();
    // A bomb added to [plus, horizontal] moves to the front; a second plus cleaner stops behind
    // the first.
    Sort();
    return true;
}

void CardExplosionQueue::Sort() {
    // Stable: cards of the same rank go in their order of arrival.
    std::stable_sort(_cards.begin(), _cards.end(),
                     [](const WeakRef<CardExplosive>& a, const WeakRef<CardExplosive>& b) {
                         // Freed entries are settled before any card is read, since
                         // ComparePriority needs two live cards. Two freed entries compare as
                         // equal, which keeps this a valid ordering for the sort.
                         if (!a || !b) return static_cast<bool>(a) && !b;
                         return ComparePriority(a.Get(), b.Get()) < 0;
                     });
}

bool CardExplosionQueue::IsNext(const CardExplosive* card) const {
    return !_cards.empty() && _cards.front().Get() == card;
}

void CardExplosionQueue::Remove(const CardExplosive* card) {
    for (auto it = _cards.begin(); it != _cards.end(); ++it) {
        if (it->Get() == card) {
            _cards.erase(it);
            return;
        }
    }
}

void CardExplosionQueue::DropFreed() {
    // Walks from the back so that an erase shifts only entries already checked. The index is
    // tested before it is lowered, so an unsigned 0 ends the loop.
    for (size_t i = _cards.size(); i-- > 0;)
        if (!_cards[i]) _cards.erase(_cards.begin() + static_cast<std::ptrdiff_t>(i));
}

CardExplosive* CardExplosionQueue::Front() const {
    return _cards.empty() ? nullptr : _cards.front().Get();
}

std::vector<CardExplosive*> CardExplosionQueue::Cards() const {
    std::vector<CardExplosive*> out;
    for (auto& w : _cards)
        if (w) out.push_back(w.Get());
    return out;
}
