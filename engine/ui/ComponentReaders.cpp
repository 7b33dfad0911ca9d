/*
 * Keeps one table from C++ type to field reader and hands PageLoader a factory for each document
 * type name. Registration fills the table; on loading, the factory makes the component, and Read
 * follows the base links so that the furthest registered base is read first and the type itself
 * last.
 */
#include "engine/ui/ComponentReaders.h"

#include <map>
#include <typeindex>

#include "engine/ui/Button.h"
#include "engine/ui/PageLoader.h"

namespace Orbel::UI {

namespace {

// A null `base` ends the recursion in Read; an empty `read` suits a type that only links to its
// base.
struct TypeFields {
    const std::type_info* base = nullptr;
    std::function<void(Component&, FieldReader&)> read;
};

std::map<std::type_index, TypeFields>& FieldsByType() {
    static std::map<std::type_index, TypeFields> fields;
    return fields;
}

}  // namespace

void ComponentReaders::SetFields(const std::type_info& type, const std::type_info* base, Erased read) {
    // Registering a type again replaces its reader and its base link together.
    FieldsByType()[type] = {base, std::move(read)};
}

void ComponentReaders::Read(const std::type_info& type, Component& component, FieldReader& fields) {
    auto& all = FieldsByType();
    auto it = all.find(type);
    if (it == all.end()) return;  // a type with no fields of its own
    if (it->second.base) Read(*it->second.base, component, fields);
    if (it->second.read) it->second.read(component, fields);
}

void ComponentReaders::Add(const std::string& type, const std::type_info& fields,
                           std::function<Component*(GameObject&)> make, bool needsButton) {
    // A type_info object lives until the program ends, so the stored lambda may keep its address.
    const std::type_info* fieldsType = &fields;
    PageLoader::RegisterComponent(
        type, [type, fieldsType, make = std::move(make), needsButton](GameObject& go, FieldReader& f) -> Component* {
            if (needsButton && !go.GetComponent<Button>())
                f.Error("type", "a " + type + " needs a Button listed before it on the same object");
            Component* c = make(go);
            Read(*fieldsType, *c, f);
            bool enabled = true;
            if (f.Read("enabled", enabled)) c->SetEnabled(enabled);
            return c;
        });
}

}  // namespace Orbel::UI
