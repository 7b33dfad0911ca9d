#pragma once
// How particles, trails and camera-facing sprites are drawn.
//
// Every one of them is a quad facing the camera with a shape painted by the shader; the colour
// of each quad is its own colour times the material's colour (alpha included), so tinting the
// material tints the whole effect. Quads of one blend mode and layer are drawn in one instanced
// call, whatever their shape, colour or system.
//
// Layers: World quads live in world units and are drawn by the main camera after the board
// (depth-tested against it); Interface quads live in interface pixels from the bottom-left
// corner of the screen and are drawn over the world.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace Orbel {

enum class ParticleShape {
    Circle,  // soft-edged disc
    Square,  // crisp square (confetti)
    Ring,    // thin circle
    Star,    // five-pointed star
    Glow,    // soft glow fading from the centre (additive flashes)
    Coin,    // gold disc with a rim and a shine
};
// Alpha paints over what is behind; Additive brightens it (flashes, glows).
enum class ParticleBlend { Alpha, Additive };
// See Layers above.
enum class ParticleLayer { World, Interface };

// Names as written in effect files ("Circle", "Additive", "Interface"); false when unknown.
bool TryParse(std::string_view name, ParticleShape& shape);
bool TryParse(std::string_view name, ParticleBlend& blend);
bool TryParse(std::string_view name, ParticleLayer& layer);

// The look shared by particles, trails and sprites.
struct ParticleLook {
    ParticleShape shape = ParticleShape::Circle;
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleLayer layer = ParticleLayer::World;
    Material material{Color::White(), std::string(Material::Unlit)};
};

class ParticleSystemRenderer : public Component {
public:
    ParticleSystemRenderer() = default;
    explicit ParticleSystemRenderer(ParticleLook look) : _look(std::move(look)) {}

    // Shape, blend, layer and material; changed in place, seen from the next frame.
    ParticleLook& look() { return _look; }
    const ParticleLook& look() const { return _look; }
    // The material that tints the particles (this renderer's own: tinting it tints no other).
    Material& material() { return _look.material; }
    const Material& material() const { return _look.material; }

    // Enabled and its object active in the hierarchy.
    bool isVisible() const { return enabled() && gameObject() && gameObject()->activeInHierarchy(); }
    bool WantsFrameCallbacks() const override { return false; }

private:
    ParticleLook _look;
};

}  // namespace Orbel
