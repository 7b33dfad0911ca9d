#pragma once
// How a surface looks: a colour, an optional glow and the name of the look (shader) drawing it.
//
// Materials are plain values. Every MeshRenderer holds its own list, so tinting one card never
// tints another that was built from the same template.
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Math.h"

namespace Orbel {

class Material {
public:
    // Looks the renderer knows: "lit" (soft directional light and ambient, the default) and
    // "unlit" (flat colour, for glows, shadows painted into the scene and markers).
    static constexpr std::string_view Lit = "lit";
    static constexpr std::string_view Unlit = "unlit";
    static bool IsKnownLook(std::string_view look) { return look == Lit || look == Unlit; }

    Material() = default;
    explicit Material(Color color, std::string look = std::string(Lit), std::string name = {})
        : _color(color), _look(std::move(look)), _name(std::move(name)) {}

    // The base colour; alpha below 1 draws it see-through.
    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    // Added on top of the lit colour (a bomb about to go off glows); black means none.
    Color emission() const { return _emission; }
    void SetEmission(Color c) { _emission = c; }
    // Lit or Unlit; an unknown look draws as Lit.
    const std::string& look() const { return _look; }
    void SetLook(std::string look) { _look = std::move(look); }
    // For logs and tests only; drawing ignores it.
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool operator==(const Material&) const = default;

private:
    Color _color = Color::White();
    Color _emission = Color::Black();
    std::string _look{Lit};
    std::string _name;
};

}  // namespace Orbel
