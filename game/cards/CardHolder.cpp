/*
 * Keeps the cards in one vector, with the front as the first card and the back as the top one, and
 * reports the size after the vector has changed, so a listener that reads the holder sees the new
 * contents.
 */
#include "cards/CardHolder.h"

#include <algorithm>

#include "cards/CardDefault.h"
#include "cards/CardPool.h"

void CardHolder::Add(CardDefault* cardDefault) {
    _cards.push_back(cardDefault);
    RaiseCountChanged();
}

void CardHolder::Remove(CardDefault* cardDefault) {
    auto it = std::find(_cards.begin(), _cards.end(), cardDefault);
    if (it != _cards.end()) _cards.erase(it);
    RaiseCountChanged();
}

bool CardHolder::GetAndRemoveFirst(CardDefault*& cardDefault) {
    if (_cards.empty()) {
        cardDefault = nullptr;
        return false;
    }
    cardDefault = _cards.front();
    _cards.erase(_cards.begin());
    RaiseCountChanged();
    return true;
}

bool CardHolder::GetAndRemoveLast(CardDefault*& cardDefault) {
    if (_cards.empty()) {
        cardDefault = nullptr;
        return false;
    }
    cardDefault = _cards.back();
    _cards.pop_back();
    RaiseCountChanged();
    return true;
}

void CardHolder::Clear() {
    _cards.clear();
    RaiseCountChanged();
}

// Taking cards from the back shifts no others. With three cards, listeners hear 2, 1 and 0, each
// before that card goes to the pool.
void CardHolder::DespawnAll() {
    CardDefault* card = nullptr;
    while (GetAndRemoveLast(card)) CardPool::Despawn(card);
}

CardDefault* CardHolder::GetFromIndex(int i) const {
    return i >= 0 && i < Count() ? _cards[static_cast<size_t>(i)] : nullptr;
}
