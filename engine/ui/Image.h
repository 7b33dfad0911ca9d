#pragma once
// A picture in the interface, tinted by its colour (alpha included).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel::UI {

class Image : public Component {
public:
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    float alpha() const { return _color.a; }
    void SetAlpha(float a) { _color.a = a; }
    // Name of the picture drawn (a generated shape or texture).
    const std::string& sprite() const { return _sprite; }
    void SetSprite(std::string name) { _sprite = std::move(name); }
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool v) { _raycastTarget = v; }

    bool WantsFrameCallbacks() const override { return false; }

private:
    Color _color = Color::White();
    std::string _sprite;
    bool _raycastTarget = true;
};

}  // namespace Orbel::UI
