#pragma once
// The explosives waiting to go off, in the order they will. The level controller keeps one.
//
// Rules:
// - Order: rank first (bombs, then plus cleaners, then horizontal cleaners, then any other
//   kind); within a rank, order of arrival. The order is re-sorted (stably) on every add.
// - Joining: a card joins at most once, and only while it is active, not merging and not
//   already waiting to explode; each refusal is a warning line and `false`. A card that joins
//   is told to prepare (its wait to explode starts again from zero).
// - Going off: only the card at the front may explode. Entries whose card has been freed are
//   dropped by `DropFreed` (the controller calls it before asking who is next); until then
//   they sort to the back and `Cards()` skips them.
// - Ownership: the queue holds weak references. It never keeps a card alive and never frees
//   one; the board (the level controller) owns the cards.
// - While the queue is not empty, the level ignores taps and does not declare a loss; the win
//   clear waits for it to empty.
#include <vector>

#include "engine/core/Object.h"
#include "foundation/CardTypes.h"

class CardBase;
class CardExplosive;

class CardExplosionQueue {
public:
    // 1 for bombs, 2 for plus cleaners, 3 for horizontal cleaners, 4 for anything else.
    static int Rank(CardType type);
    // Negative when `a` goes off before `b`, positive after, zero for the same rank.
    static int ComparePriority(const CardBase* a, const CardBase* b);

    // Queues the card under the rules above; false (with a warning) when it may not join.
    bool TryAdd(CardExplosive* card);
    // Puts the entries back in rank-then-arrival order (freed entries last).
    void Sort();
    // Whether `card` is at the front.
    bool IsNext(const CardExplosive* card) const;
    bool Contains(const CardExplosive* card) const;
    // Takes `card` out (no-op when it is not queued).
    void Remove(const CardExplosive* card);
    // Drops the entries whose card has been freed.
    void DropFreed();
    // The card at the front; none when empty or freed.
    CardExplosive* Front() const;
    // The queued cards still alive, front first.
    std::vector<CardExplosive*> Cards() const;

    bool empty() const { return _cards.empty(); }
    int size() const { return static_cast<int>(_cards.size()); }
    void clear() { _cards.clear(); }

private:
    std::vector<Orbel::WeakRef<CardExplosive>> _cards;
};
