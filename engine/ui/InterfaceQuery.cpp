/*
 * Finds interface elements by path, class name or label text, and tells whether they can be seen.
 * The searches start from the scene's root canvases, and those by class or text walk down the
 * active objects depth first, parents before children. The class searches read the compiler's type
 * information, so they need no registration of component names. Nothing is cached, so a call
 * reflects the hierarchy as it stands.
 */
#include "engine/ui/InterfaceQuery.h"

#include <cxxabi.h>
#if defined(__EMSCRIPTEN__)
#include <private_typeinfo.h>  // libc++abi's type-information classes (the web build)
#endif

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

namespace Orbel::UI {

namespace {

// Root canvases of the scene that exist (on or off), in the order they were made.
template <typename Fn>
void ForEachRootCanvas(Scene& scene, Fn&& fn) {
    // A scene whose layout system was never made has no canvases to offer; GetSystem is used here
    // so that a query does not create one.
    auto* layout = scene.GetSystem<InterfaceLayoutSystem>();
    if (!layout) return;
    for (Canvas* c : layout->allCanvases())
        if (c->gameObject() && !c->IsDestroyed() && c->isRootCanvas()) fn(c);
}

template <typename Fn>
bool Walk(GameObject* go, Fn&& fn) {
    // An inactive object ends its whole branch. A true result from the callback stops the walk at
    // once and is passed up through the callers.
    if (!go->activeInHierarchy()) return false;
    if (fn(go)) return true;
    for (Transform* child : go->transform()->children())
        if (Walk(child->gameObject(), fn)) return true;
    return false;
}

std::string ShortName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a buffer from malloc, hence the std::free deleter. If demangling
    // fails, the raw type name is used instead. "Orbel::UI::Button" is cut after its last "::" to
    // "Button".
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string s = status == 0 && name ? name.get() : type.name();
    if (auto colon = s.rfind("::"); colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

// Whether `type` is the class named `name` or derives from it, walking the base classes the
// compiler's type information records.
bool IsOrDerivesFrom(const std::type_info& type, std::string_view name) {
    if (ShortName(type) == name) return true;
    // The C++ ABI describes a class with one plain public base by the first type and other
    // inheritance by the second, which lists several bases. A class without bases matches neither
    // cast, which ends the recursion.
    if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return IsOrDerivesFrom(*single->__base_type, name);
    if (auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type))
        for (unsigned i = 0; i < multiple->__base_count; ++i)
            if (IsOrDerivesFrom(*multiple->__base_info[i].__base_type, name)) return true;
    return false;
}

}  // namespace

std::string InterfaceQuery::ClassNameOf(const Component* component) {
    return component ? ShortName(typeid(*component)) : "";
}

bool InterfaceQuery::IsOfClass(const Component* component, std::string_view className) {
    return component && IsOrDerivesFrom(typeid(*component), className);
}

std::string InterfaceQuery::PathOf(const GameObject* object) {
    std::string path;
    for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        // Stops below the root canvas, whose name is left out; a nested canvas still adds its
        // name. The path grows from the leaf up: "Continue", then "Panel/Continue". The root
        // canvas itself gives an empty path.
        auto* canvas = t->gameObject()->GetComponent<Canvas>();
        if (canvas && canvas->isRootCanvas()) break;
        path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    }
    return path;
}

GameObject* InterfaceQuery::FindByPath(Scene& scene, std::string_view path) {
    GameObject* found = nullptr;
    ForEachRootCanvas(scene, [&](Canvas* c) {
        if (found) return;
        std::string_view rest = path;
        std::string_view rootName = c->gameObject()->name();
        // The root's name is dropped only when a slash follows it: under a root named "Menu",
        // "Menu/Panel" becomes "Panel", while "MenuBar/Panel" stays whole.
        if (rest.substr(0, rootName.size()) == rootName && rest.size() > rootName.size() &&
            rest[rootName.size()] == '/')
            rest.remove_prefix(rootName.size() + 1);
        GameObject* at = c->gameObject();
        while (at && !rest.empty()) {
            // Takes one name per turn: "A/B" looks up "A" and leaves "B". With no slash left, the
            // part is the whole rest and the rest becomes empty, which ends the loop.
            size_t slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            Transform* next = at->transform()->Find(part);
            at = next ? next->gameObject() : nullptr;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        // An empty path never leaves the canvas object, and that does not count as a find.
        if (at && at != c->gameObject()) found = at;
    });
    return found;
}

Component* InterfaceQuery::FindByClass(Scene& scene, std::string_view className) {
    // A component of exactly that class first; else one of a class derived from it.
    for (bool exact : {true, false}) {
        // The exact pass covers all root canvases before the second begins, so an exact match
        // under a later canvas wins over a derived class under an earlier one.
        Component* found = nullptr;
        ForEachRootCanvas(scene, [&](Canvas* c) {
            if (found) return;
            Walk(c->gameObject(), [&](GameObject* go) {
                for (auto& owned : go->components()) {
                    // The first one a player could see: hidden pages hold active components too.
                    if (owned->IsDestroyed() || !owned->isActiveAndEnabled() || !IsVisible(go)) continue;
                    if (exact ? ClassNameOf(owned.get()) == className : IsOfClass(owned.get(), className)) {
                        found = owned.get();
                        return true;
                    }
                }
                return false;
            });
        });
        if (found) return found;
    }
    return nullptr;
}

bool InterfaceQuery::IsVisible(const GameObject* object) {
    if (!object || object->IsDestroyed() || !object->activeInHierarchy()) return false;
    auto* canvas = object->GetComponentInParent<Canvas>();
    if (!canvas || !canvas->IsDrawn()) return false;
    // Only the groups' alpha is tested here, not the graphic's own colour; the label searches
    // check DrawColor themselves for that reason.
    if (CanvasGroup::Combine(object).alpha <= 0.001f) return false;
    auto* rect = object->GetComponent<RectTransform>();
    if (!rect) return false;
    Vector2 screen(Screen::Of(object->scene()).size());
    return rect->screenRect().Overlaps({0, 0, screen.x, screen.y});
}

Vector2 InterfaceQuery::TapPointOf(const GameObject* object) {
    auto* rect = object ? object->GetComponent<RectTransform>() : nullptr;
    // Without an object or a RectTransform this gives the zero vector, which looks like an
    // ordinary point, so callers that care must check first.
    return rect ? rect->screenCenter() : Vector2(0);
}

GameObject* InterfaceQuery::FindByText(Scene& scene, std::string_view text) {
    GameObject* found = nullptr;
    ForEachRootCanvas(scene, [&](Canvas* c) {
        if (found) return;
        Walk(c->gameObject(), [&](GameObject* go) {
            auto* label = go->GetComponent<Text>();
            if (!label || !label->isActiveAndEnabled() || label->text() != text || !IsVisible(go) ||
                label->DrawColor().a <= 0.001f)
                return false;
            found = go;
            // The climb starts at the label's own object, so the nearest button wins when buttons
            // are nested.
            for (Transform* t = go->transform(); t; t = t->parent())
                if (t->gameObject()->GetComponent<Button>()) {
                    found = t->gameObject();
                    break;
                }
            return true;
        });
    });
    return found;
}

void InterfaceQuery::VisibleLabels(Scene& scene, std::vector<Text*>& out) {
    ForEachRootCanvas(scene, [&](Canvas* c) {
        Walk(c->gameObject(), [&](GameObject* go) {
            auto* label = go->GetComponent<Text>();
            if (label && label->isActiveAndEnabled() && IsVisible(go) && label->DrawColor().a > 0.001f)
                out.push_back(label);
            // Returning false keeps the walk going, so the labels are all gathered. They are
            // appended; what the caller already had in the list stays.
            return false;
        });
    });
}

void InterfaceQuery::ActiveButtons(Scene& scene, std::vector<Button*>& out) {
    ForEachRootCanvas(scene, [&](Canvas* c) {
        Walk(c->gameObject(), [&](GameObject* go) {
            auto* b = go->GetComponent<Button>();
            if (b && b->isActiveAndEnabled()) {
                auto* own = go->GetComponentInParent<Canvas>();
                // Group alpha and screen bounds are not tested, so a faded or off-screen button is
                // listed too.
                if (own && own->IsDrawn()) out.push_back(b);
            }
            return false;
        });
    });
}

}  // namespace Orbel::UI
