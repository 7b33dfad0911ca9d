#pragma once
// Something the interface draws in its element's rectangle (an Image or a Text). Its colour
// (alpha included) is the authored tint; buttons add a state tint on top, so a pressed or
// disabled look never overwrites a colour that a tween animates. Switched off (SetEnabled) it
// is neither drawn nor hit. A raycast target catches pointer hits inside its rectangle.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Orbel::UI {

class RectTransform;
class Canvas;

class Graphic : public Component {
public:
    // The authored tint (what tweens animate).
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    // The tint's alpha alone.
    float alpha() const { return _color.a; }
    void SetAlpha(float a) { _color.a = a; }
    // Whether it catches pointer hits inside its rectangle.
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }

    // Multiplied into the colour when drawn (set by a Button's transition; white otherwise).
    Color stateTint() const { return _stateTint; }
    void SetStateTint(Color c) { _stateTint = c; }
    // colour × state tint, with the alpha of the canvas groups above multiplied in.
    Color DrawColor() const;

    // The element's rectangle (the RectTransform on the same object; none without one).
    RectTransform* rectTransform() const;
    // The nearest canvas above it (none outside a canvas).
    Canvas* canvas() const;

    // Drawn this frame: active, on, under drawn canvases, and not fully transparent.
    bool IsVisible() const;

    bool WantsFrameCallbacks() const override { return false; }

protected:
    Color _color = Color::White();
    Color _stateTint = Color::White();
    bool _raycastTarget = true;
    mutable WeakRef<RectTransform> _rect;
};

}  // namespace Orbel::UI
