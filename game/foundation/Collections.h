#pragma once
// List access that never throws on an empty list.
//
// "No element" results: for lists of handles (raw pointers, shared/unique pointers, WeakRef,
// std::function) the result is the handle type itself and "none" is nullptr, as the game's
// card lists hold raw pointers; for lists of plain values (vectors, numbers, CardData) the
// result is std::optional<T> and "none" is std::nullopt. Nullable<T> names that result type.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"

namespace Orbel::Utilities {

namespace detail {
template <typename T>
struct IsHandle : std::is_pointer<T> {};
template <typename T>
struct IsHandle<std::shared_ptr<T>> : std::true_type {};
template <typename T, typename D>
struct IsHandle<std::unique_ptr<T, D>> : std::true_type {};
template <typename T>
struct IsHandle<WeakRef<T>> : std::true_type {};
template <typename T>
struct IsHandle<std::function<T>> : std::true_type {};
}  // namespace detail

template <typename T>
using Nullable = std::conditional_t<detail::IsHandle<T>::value, T, std::optional<T>>;

template <typename T>
Nullable<T> NullOf() {
    if constexpr (detail::IsHandle<T>::value)
        return T(nullptr);
    else
        return std::nullopt;
}

class Collections {
public:
    Collections() = delete;

    // True when 0 <= index < count.
    template <typename List>
    static bool IsInRange(const List& list, int index) {
        return index >= 0 && static_cast<size_t>(index) < list.size();
    }
    // count - 1; -1 for an empty list.
    template <typename List>
    static int LastIndex(const List& list) {
        return static_cast<int>(list.size()) - 1;
    }

    // The last element (a copy), or none for an empty list.
    template <typename T>
    static Nullable<T> LastElement(const std::vector<T>& list) {
        if (list.empty()) return NullOf<T>();
        return list.back();
    }

    // False with element = none on an empty list; else element = the first item, which is
    // removed, and true. No log line either way.
    template <typename T>
    static bool GetAndRemoveFirst(std::vector<T>& list, Nullable<T>& element) {
        if (list.empty()) {
            element = NullOf<T>();
            return false;
        }
        element = std::move(list.front());
        list.erase(list.begin());
        return true;
    }
    template <typename T>
    static bool GetAndRemoveLast(std::vector<T>& list, Nullable<T>& element) {
        if (list.empty()) {
            element = NullOf<T>();
            return false;
        }
        element = std::move(list.back());
        list.pop_back();
        return true;
    }

    // Whether the very same object is in the list: for handles the same pointee, for values
    // the same element in memory (an equal but distinct value does not count).
    template <typename T>
    static bool ContainsReference(const std::vector<T>& list, const T& item) {
        for (const T& element : list) {
            if constexpr (detail::IsHandle<T>::value) {
                if (element == item) return true;
            } else {
                if (&element == &item) return true;
            }
        }
        return false;
    }

    // The item at index, removed; none and no change when the index is out of range.
    template <typename T>
    static Nullable<T> GetAndRemoveAt(std::vector<T>& list, int index) {
        if (!IsInRange(list, index)) return NullOf<T>();
        Nullable<T> element = std::move(list[static_cast<size_t>(index)]);
        list.erase(list.begin() + index);
        return element;
    }

    // An index in [0, count) from `random`, or from the shared source when none is given; an
    // empty list logs "Cannot get random index in an empty list." and gives -1.
    template <typename List>
    static int GetRandomIndex(const List& list, Random* random = nullptr) {
        if (list.empty()) {
            Log::Error("Cannot get random index in an empty list.");
            return -1;
        }
        const int count = static_cast<int>(list.size());
        return random ? random->Next(0, count) : SharedRandom::Range(0, count);
    }
    // The element at a GetRandomIndex index (a copy); none, with that log line, for an empty list.
    template <typename T>
    static Nullable<T> GetRandom(const std::vector<T>& list, Random* random = nullptr) {
        int index = GetRandomIndex(list, random);
        if (index < 0) return NullOf<T>();
        return list[static_cast<size_t>(index)];
    }
    template <typename T>
    static Nullable<T> GetAndRemoveRandom(std::vector<T>& list, Random* random = nullptr) {
        int index = GetRandomIndex(list, random);
        if (index < 0) return NullOf<T>();
        return GetAndRemoveAt(list, index);
    }

    // Removes the last element; nothing for a null or empty list.
    template <typename T>
    static void RemoveLast(std::vector<T>& list) {
        if (!list.empty()) list.pop_back();
    }
    template <typename T>
    static void RemoveLast(std::vector<T>* list) {
        if (list) RemoveLast(*list);
    }
};

}  // namespace Orbel::Utilities
