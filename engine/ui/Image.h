#pragma once
// A picture in the interface, tinted by its colour (alpha included): either a named sprite of
// the interface atlas (an icon rasterised from our SVG files), or a shape drawn by the shape
// shader (rounded panel, pill, ring, circle) that stays crisp at any scale. A filled image shows
// only part of itself (bars, radial timers).
#include <string>

#include "engine/ui/Graphic.h"

namespace Orbel::UI {

enum class ShapeKind {
    None,         // the sprite alone (a plain rectangle when there is no sprite)
    RoundedRect,  // corners of `cornerRadius` canvas units
    Pill,         // corner radius half the shorter side
    Ring,         // an outline `borderWidth` thick of the circle fitting the rectangle
    Circle,       // the circle (an ellipse in a non-square rectangle) fitting the rectangle
};

enum class FillMethod {
    Horizontal,  // from the left (origin 0) or the right (origin 1)
    Vertical,    // from the bottom (origin 0) or the top (origin 1)
    Radial360,   // clockwise from the top
};

class Image : public Graphic {
public:
    // Name of the sprite in the interface atlas ("" for none).
    const std::string& sprite() const { return _sprite; }
    void SetSprite(std::string name) { _sprite = std::move(name); }

    // Drawn by the shape shader instead of as a plain rectangle.
    ShapeKind shape() const { return _shape; }
    void SetShape(ShapeKind s) { _shape = s; }
    // Rounded-rectangle corner radius in canvas units.
    float cornerRadius() const { return _cornerRadius; }
    void SetCornerRadius(float r) { _cornerRadius = r < 0 ? 0 : r; }
    // Outline thickness in canvas units: a ring's width, or a border drawn inside any shape
    // in `borderColor` (0 = none).
    float borderWidth() const { return _borderWidth; }
    void SetBorderWidth(float w) { _borderWidth = w < 0 ? 0 : w; }
    Color borderColor() const { return _borderColor; }
    void SetBorderColor(Color c) { _borderColor = c; }

    // Fill: when `filled`, only `fillAmount` (0..1) of the image shows, per `fillMethod`.
    bool filled() const { return _filled; }
    void SetFilled(bool v) { _filled = v; }
    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float f) { _fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
    FillMethod fillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) { _fillMethod = m; }
    // Which end a bar fills from (see FillMethod).
    int fillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int o) { _fillOrigin = o; }

    // Keep the sprite's aspect inside the rectangle (icons).
    bool preserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool v) { _preserveAspect = v; }

    // A soft drop shadow under a shape (alpha 0 = none): its colour, its offset from the shape
    // and how far its edge blurs, in canvas units. Panels and buttons lift off the page with it.
    Color shadowColor() const { return _shadowColor; }
    Vector2 shadowOffset() const { return _shadowOffset; }
    float shadowSoftness() const { return _shadowSoftness; }
    void SetShadow(Color c, Vector2 offset = {0, -6}, float softness = 12) {
        _shadowColor = c;
        _shadowOffset = offset;
        _shadowSoftness = softness < 0 ? 0 : softness;
    }

private:
    std::string _sprite;
    ShapeKind _shape = ShapeKind::None;
    float _cornerRadius = 0;
    float _borderWidth = 0;
    Color _borderColor = Color::Clear();
    bool _filled = false;
    float _fillAmount = 1;
    FillMethod _fillMethod = FillMethod::Horizontal;
    int _fillOrigin = 0;
    bool _preserveAspect = true;
    Color _shadowColor = Color::Clear();
    Vector2 _shadowOffset{0, -6};
    float _shadowSoftness = 12;
};

}  // namespace Orbel::UI
