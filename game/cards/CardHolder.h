#pragma once
// A small ordered stack of default cards that reports its count after every change.
#include <functional>
#include <vector>

#include "engine/core/Event.h"

class CardDefault;

class CardHolder {
public:
    using CardCountChanged = std::function<void(int count)>;

    // Raised with the new count after each change.
    Orbel::Event<int> OnCardCountChanged;

    const std::vector<CardDefault*>& Cards() const { return _cards; }
    CardDefault* First() const { return _cards.empty() ? nullptr : _cards.front(); }
    CardDefault* Last() const { return _cards.empty() ? nullptr : _cards.back(); }
    // Last card to first; every walk starts again from the list's current end.
    struct ReverseWalk {
        const std::vector<CardDefault*>& cards;
        auto begin() const { return cards.rbegin(); }
        auto end() const { return cards.rend(); }
    };
    ReverseWalk CardsReverse() const { return {_cards}; }
    int Count() const { return static_cast<int>(_cards.size()); }
    bool IsEmpty() const { return _cards.empty(); }

    void Add(CardDefault* cardDefault);
    // Removes the first occurrence; the count is reported even when nothing was removed.
    void Remove(CardDefault* cardDefault);
    bool GetAndRemoveFirst(CardDefault*& cardDefault);
    bool GetAndRemoveLast(CardDefault*& cardDefault);
    void Clear();
    // Hands every card back to the card pool, last first.
    void DespawnAll();
    CardDefault* GetTopCard() const { return Last(); }
    CardDefault* GetFromIndex(int i) const;

protected:
    std::vector<CardDefault*> _cards;

private:
    void RaiseCountChanged() { OnCardCountChanged.Raise(Count()); }
};
