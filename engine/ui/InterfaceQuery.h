#pragma once
// Finding interface elements the way a script (or a person) names them: by element path
// ("WinPage/Panel/Continue", object names from below the root canvas), by component class
// name (the first active one in hierarchy order), or by a visible label's exact text (the
// button holding that label, else the label itself).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Orbel {
class Scene;
class GameObject;
class Component;
}  // namespace Orbel

namespace Orbel::UI {

class RectTransform;
class Button;
class Text;

struct InterfaceQuery {
    // Names from the child of the root canvas down to `object` ("WinPage/Panel/Continue").
    static std::string PathOf(const GameObject* object);
    // The object at an element path under any root canvas of the scene (the root canvas's own
    // name may lead the path); none when there is none.
    static GameObject* FindByPath(Scene& scene, std::string_view path);
    // The first visible active component whose class is named `className`, in hierarchy order
    // under the root canvases; when none is, the first whose class derives from it (the win
    // page's continue-or-home button for "EndGameContinueButton").
    static Component* FindByClass(Scene& scene, std::string_view className);
    // The button holding a visible label with exactly this text, else the label; none when no
    // visible label reads so.
    static GameObject* FindByText(Scene& scene, std::string_view text);
    // Short class name of a component ("Button", "EndGameContinueButton").
    static std::string ClassNameOf(const Component* component);
    // Whether the component's class is `className` or derives from a class of that short name.
    static bool IsOfClass(const Component* component, std::string_view className);

    // Drawn on screen: active, under drawn canvases, not fully transparent, and with some of its
    // rectangle on screen.
    static bool IsVisible(const GameObject* object);
    // The screen point a finger aims at to press an element: its rectangle's centre.
    static Vector2 TapPointOf(const GameObject* object);

    // Every visible label, and every active button under drawn canvases, in hierarchy order.
    static void VisibleLabels(Scene& scene, std::vector<Text*>& out);
    static void ActiveButtons(Scene& scene, std::vector<Button*>& out);
    // Warning: the pointers these return are good only until the interface next changes;
    // look the element up again after a frame runs.
};

}  // namespace Orbel::UI
