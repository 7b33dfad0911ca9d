#pragma once
// The readers of components as interface documents name them (see PageLoader.h), one registry
// for the engine's components and the game's. A reader composes by type: a derived component is
// read as its base is (the fields registered for the base), then with its own fields, then with
// "enabled", which every component takes.
//
//     ComponentReaders::Fields<Graphic>(ReadGraphicFields);   // a base no document names
//     ComponentReaders::Register<Image, Graphic>("Image", [](Image& i, FieldReader& f) {
//         f.Read("sprite", ...);                               // Image's own fields only
//     });
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/GameObject.h"

namespace Orbel::UI {

class FieldReader;

// Reads the fields one component type declares itself (not its base's).
template <typename T>
using OwnFields = std::function<void(T&, FieldReader&)>;

class ComponentReaders {
public:
    // T's own fields, read after Base's (void: no base) wherever a T or a type derived from it is
    // built. For the bases that no document names by themselves (a graphic, a page).
    template <typename T, typename Base = void>
    static void Fields(OwnFields<T> read = {}) {
        static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base of T");
        SetFields(typeid(T), BaseType<Base>(), Erase<T>(std::move(read)));
    }

    // Makes `type` usable in documents: adds a T and reads Base's fields, T's own and "enabled".
    // With neither a base nor a reader, T is read with the fields already registered for it.
    template <typename T, typename Base = void>
    static void Register(const std::string& type, OwnFields<T> read = {}) {
        if (read || !std::is_void_v<Base>) Fields<T, Base>(std::move(read));
        Add(type, typeid(T), [](GameObject& go) -> Component* { return go.AddComponent<T>(); }, false);
    }

    // As Register, for a component that works the interface Button on its own object: a document
    // lists that Button before it, and one that does not is reported.
    template <typename T, typename Base = void>
    static void RegisterOnButton(const std::string& type, OwnFields<T> read = {}) {
        if (read || !std::is_void_v<Base>) Fields<T, Base>(std::move(read));
        Add(type, typeid(T), [](GameObject& go) -> Component* { return go.AddComponent<T>(); }, true);
    }

    // Reads the fields registered for T, its bases' first, into `component` (a reader that must
    // read a base's fields at another point than first, such as Text after its style).
    template <typename T>
    static void ReadFields(T& component, FieldReader& fields) {
        Read(typeid(T), component, fields);
    }

private:
    using Erased = std::function<void(Component&, FieldReader&)>;
    template <typename T>
    static Erased Erase(OwnFields<T> read) {
        if (!read) return {};
        return [read = std::move(read)](Component& c, FieldReader& f) { read(static_cast<T&>(c), f); };
    }
    template <typename Base>
    static const std::type_info* BaseType() {
        if constexpr (std::is_void_v<Base>)
            return nullptr;
        else
            return &typeid(Base);
    }
    static void SetFields(const std::type_info& type, const std::type_info* base, Erased read);
    static void Read(const std::type_info& type, Component& component, FieldReader& fields);
    static void Add(const std::string& type, const std::type_info& fields,
                    std::function<Component*(GameObject&)> make, bool needsButton);
};

}  // namespace Orbel::UI
