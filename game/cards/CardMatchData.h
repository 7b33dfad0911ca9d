#pragma once
// The cards of one match, filed by exact kind. Kinds keep the order in which they were first
// filed, and each kind's cards keep the order in which they were added, so the match pipeline,
// the objectives and the effects all see a match the same way.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "foundation/CardTypes.h"

class CardBase;
class CardExplosive;

// Kind → cards, keys in first-added order. Nothing ever removes a key.
class CardTypeToList {
public:
    using Entry = std::pair<CardType, std::vector<CardBase*>>;

    // The list filed under exactly `type`, or none.
    std::vector<CardBase*>* Find(CardType type);
    const std::vector<CardBase*>* Find(CardType type) const;
    // The list for `type`, created (and placed last in key order) when absent.
    std::vector<CardBase*>& GetOrAdd(CardType type);

    const std::vector<Entry>& Entries() const { return _entries; }
    int Count() const { return static_cast<int>(_entries.size()); }

private:
    std::vector<Entry> _entries;
};

namespace CardMatchDataDetail {
// Names a card for the cast error without pulling the card body into this header.
std::string DescribeCard(const CardBase* card);
CardType TypeOf(const CardBase* card);
}  // namespace CardMatchDataDetail

// A lazy walk over the cards of a match: kinds in key order (those the predicate passes), each
// kind's cards in list order, converted to T. The map is read while walking, not when the
// sequence is made. A card that is not a T is reported once per walk step and skipped, so a
// mis-filed card never turns into a bad pointer.
template <typename T>
class CardSequence {
public:
    using Predicate = std::function<bool(CardType)>;

    CardSequence(std::shared_ptr<CardTypeToList> map, Predicate predicate)
        : _map(std::move(map)), _predicate(std::move(predicate)) {}

    class iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(const CardSequence* owner, bool atEnd) : _owner(owner) {
            if (atEnd || !owner->_map) {
                _kind = -1;
                return;
            }
            Settle();
        }
        T* operator*() const { return _current; }
        iterator& operator++() {
            ++_index;
            Settle();
            return *this;
        }
        iterator operator++(int) {
            iterator copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const iterator& other) const {
            return _kind == other._kind && (_kind == -1 || _index == other._index);
        }

    private:
        // Moves to the next card that is a T under a passing kind, or to the end.
        void Settle() {
            const auto& entries = _owner->_map->Entries();
            while (_kind >= 0 && _kind < static_cast<int>(entries.size())) {
                const auto& [type, cards] = entries[_kind];
                if (_index == 0 && !_owner->Passes(type)) {
                    ++_kind;
                    continue;
                }
                if (_index >= cards.size()) {
                    ++_kind;
                    _index = 0;
                    continue;
                }
                CardBase* card = cards[_index];
                if (T* cast = dynamic_cast<T*>(card)) {
                    _current = cast;
                    return;
                }
                Orbel::Log::Error("CardMatchData: card {0} filed under '{1}' is not a {2}; it is skipped.",
                                  CardMatchDataDetail::DescribeCard(card), type, T::ClassName);
                ++_index;
            }
            _kind = -1;
            _current = nullptr;
        }

        const CardSequence* _owner = nullptr;
        int _kind = 0;
        size_t _index = 0;
        T* _current = nullptr;
    };

    iterator begin() const { return iterator(this, false); }
    iterator end() const { return iterator(this, true); }

    // Walks the sequence into a list.
    std::vector<T*> ToList() const {
        std::vector<T*> out;
        for (T* card : *this) out.push_back(card);
        return out;
    }

private:
    bool Passes(CardType type) const { return !_predicate || _predicate(type); }

    std::shared_ptr<CardTypeToList> _map;
    Predicate _predicate;
};

// One match's cards. A value type whose copies share the same map: a card added through one
// copy is seen through all of them. A default-made value holds no map until New() or
// Initialize().
class CardMatchData {
public:
    static CardMatchData New();
    void Initialize();
    bool HasMap() const { return _cardTypeToList != nullptr; }

    // Files the card under its exact kind; a card already filed is not added again.
    void Add(CardBase* card);
    // The number of cards filed under exactly `type` (a key look-up, not a flag test).
    int GetTypeCount(CardType type) const;
    int TotalCardCount() const;

    template <typename T>
    CardSequence<T> GetCards(typename CardSequence<T>::Predicate predicate) const {
        return CardSequence<T>(_cardTypeToList, std::move(predicate));
    }
    CardSequence<CardBase> AllCards() const;
    CardSequence<CardExplosive> ExplosiveCards() const;
    CardSequence<CardBase> NonExplosiveCards() const;

    const CardTypeToList* Map() const { return _cardTypeToList.get(); }

private:
    std::shared_ptr<CardTypeToList> _cardTypeToList;
};
