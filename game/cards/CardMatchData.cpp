/*
 * Files a match's cards in a shared map from kind to list and serves counts and filtered walks
 * over it. New makes the map, Add fills it, and the explosive and non-explosive getters split the
 * same entries by a predicate on the kind. Without a map, counts are 0, walks are empty and Add
 * logs an error.
 */
#include "cards/CardMatchData.h"

#include <algorithm>

#include "cards/CardBase.h"
#include "cards/CardExplosive.h"

std::vector<CardBase*>* CardTypeToList::Find(CardType type) {
    for (auto& [key, cards] : _entries)
        if (key == type) return &cards;
    return nullptr;
}

const std::vector<CardBase*>* CardTypeToList::Find(CardType type) const {
    for (const auto& [key, cards] : _entries)
        if (key == type) return &cards;
    return nullptr;
}

std::vector<CardBase*>& CardTypeToList::GetOrAdd(CardType type) {
    if (auto* cards = Find(type)) return *cards;
    // Growing the entries may move them, so a list reference returned earlier can dangle once a
    // new kind is added; Add uses its reference straight away.
    _entries.emplace_back(type, std::vector<CardBase*>{});
    return _entries.back().second;
}

namespace CardMatchDataDetail {
std::string DescribeCard(const CardBase* card) {
    if (!card) return "'none'";
    if (card->gameObject()) return "'" + card->gameObject()->name() + "'";
    return "'" + card->Data().ToString() + "'";
}
CardType TypeOf(const CardBase* card) {
    return card ? card->Data().type : CardType::None;
}
}  // namespace CardMatchDataDetail

CardMatchData CardMatchData::New() {
    CardMatchData data;
    data.Initialize();
    return data;
}

void CardMatchData::Initialize() {
    // Makes a fresh map; copies of this value taken earlier go on sharing the old one.
    _cardTypeToList = std::make_shared<CardTypeToList>();
}

void CardMatchData::Add(CardBase* card) {
    if (!card) return;
    if (!_cardTypeToList) {
        Orbel::Log::Error("CardMatchData: Add of card {0} before the match data was initialised.",
                          CardMatchDataDetail::DescribeCard(card));
        return;
    }
    auto& cards = _cardTypeToList->GetOrAdd(card->Data().type);
    // The search keeps the list free of duplicates without disturbing its order: adding A, B, A
    // leaves A, B.
    if (std::find(cards.begin(), cards.end(), card) == cards.end()) cards.push_back(card);
}

int CardMatchData::GetTypeCount(CardType type) const {
    if (!_cardTypeToList) return 0;
    const auto* cards = _cardTypeToList->Find(type);
    return cards ? static_cast<int>(cards->size()) : 0;
}

int CardMatchData::TotalCardCount() const {
    if (!_cardTypeToList) return 0;
    int total = 0;
    for (const auto& entry : _cardTypeToList->Entries()) total += static_cast<int>(entry.second.size());
    return total;
}

CardSequence<CardBase> CardMatchData::AllCards() const {
    return GetCards<CardBase>([](CardType) { return true; });
}

CardSequence<CardExplosive> CardMatchData::ExplosiveCards() const {
    return GetCards<CardExplosive>([](CardType type) { return CardTypeMethods::IsExplosive(type); });
}

CardSequence<CardBase> CardMatchData::NonExplosiveCards() const {
    return GetCards<CardBase>([](CardType type) { return !CardTypeMethods::IsExplosive(type); });
}
