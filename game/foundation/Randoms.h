#pragma once
// Random picks from ranges, arrays, lists and enumerations. A `Random&` argument is a generator
// the caller owns (a level's seeded one); where none is given, draws come from the engine's
// shared source.
#include <cxxabi.h>
#include <cmath>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "foundation/EnumMembers.h"

namespace Orbel::Utilities {

namespace detail {
// A type's name for log lines: its TypeName when it has one (components do), else the
// compiler's name, demangled.
template <typename T>
std::string TypeNameOf() {
    if constexpr (requires { T::TypeName; }) {
        return std::string(T::TypeName);
    } else {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
    }
}
}  // namespace detail

class Randoms {
public:
    Randoms() = delete;

    // (maximum - minimum) * r + minimum, r the generator's next double as a float. The result
    // may equal minimum but never maximum (unless both are equal), also with the bounds
    // reversed, where it lies in (maximum, minimum].
    static float Range(Random& random, float minimum, float maximum);

    // A uniformly chosen element, index from the shared source; an empty array logs "Cannot get
    // random value of an empty array." and gives the element type's default value.
    template <typename Array>
    static auto GetRandom(const Array& array) -> std::decay_t<decltype(array[0])> {
        if (array.size() == 0) {
            Log::Error("Cannot get random value of an empty array.");
            return {};
        }
        return array[static_cast<size_t>(SharedRandom::Range(0, static_cast<int>(array.size())))];
    }

    // Shared source: its float in [0, 1] >= 0.5.
    static bool Bool();
    // Generator: its next integer in [0, 2) is 0.
    static bool Bool(Random& random);

    // A uniformly chosen declared member of E (EnumMembers<E> lists them).
    template <typename E>
    static E FromEnum(Random* random = nullptr) {
        const auto& members = EnumMembers<E>::values;
        const int count = static_cast<int>(members.size());
        const int index = random ? random->Next(0, count) : SharedRandom::Range(0, count);
        return members[static_cast<size_t>(index)].first;
    }
    template <typename E>
    static E FromEnum(Random& random) {
        return FromEnum<E>(&random);
    }
};

}  // namespace Orbel::Utilities

// Picks on a caller's generator. Lists are passed by pointer so that a missing list is
// reported rather than dereferenced; FromList/FromArray take lists of pointers and hand back
// the picked element as a T* when it is one.
class RandomExtensionMethods {
public:
    RandomExtensionMethods() = delete;

    // "Parameter list is null" / "Parameter list is of length 0" and -1; else the generator's
    // next integer in [0, count).
    template <typename List>
    static int GetRandomIndex(Orbel::Random& random, const List* list) {
        if (!list) {
            Orbel::Log::Error("Parameter list is null");
            return -1;
        }
        if (list->size() == 0) {
            Orbel::Log::Error("Parameter list is of length 0");
            return -1;
        }
        return random.Next(0, static_cast<int>(list->size()));
    }

    // The picked element as a T*; nullptr when the index is -1; an element that is not a T (a
    // null element included) logs "Couldn't cast result to {0}" and gives nullptr.
    template <typename T, typename List>
    static T* FromList(Orbel::Random& random, const List* list) {
        const int index = GetRandomIndex(random, list);
        if (index < 0) return nullptr;
        auto* element = (*list)[static_cast<size_t>(index)];
        using Element = std::remove_cv_t<std::remove_pointer_t<decltype(element)>>;
        T* result = nullptr;
        if constexpr (std::is_convertible_v<Element*, T*>)
            result = element;
        else if constexpr (std::is_polymorphic_v<Element>)
            result = dynamic_cast<T*>(element);
        if (!result)
            Orbel::Log::Error("Couldn't cast result to {0}", Orbel::Utilities::detail::TypeNameOf<T>());
        return result;
    }
    template <typename T, typename Array>
    static T* FromArray(Orbel::Random& random, const Array* array) {
        return FromList<T>(random, array);
    }
};
