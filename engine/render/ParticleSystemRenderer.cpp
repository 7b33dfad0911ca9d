/*
 * Matches names exactly, case included, against the values of each enum; an unknown name returns
 * false and leaves the output argument untouched, so a default set beforehand survives.
 */
#include "engine/render/ParticleSystemRenderer.h"

namespace Orbel {

bool TryParse(std::string_view name, ParticleShape& shape) {
    // A new shape needs an entry here as well as in the enum, or its name counts as unknown.
    static constexpr std::pair<std::string_view, ParticleShape> names[] = {
        {"Circle", ParticleShape::Circle}, {"Square", ParticleShape::Square}, {"Ring", ParticleShape::Ring},
        {"Star", ParticleShape::Star},     {"Glow", ParticleShape::Glow},     {"Coin", ParticleShape::Coin}};
    for (auto& [n, s] : names)
        if (n == name) {
            shape = s;
            return true;
        }
    return false;
}

bool TryParse(std::string_view name, ParticleBlend& blend) {
    if (name == "Alpha")
        blend = ParticleBlend::Alpha;
    else if (name == "Additive")
        blend = ParticleBlend::Additive;
    else
        return false;
    return true;
}

bool TryParse(std::string_view name, ParticleLayer& layer) {
    if (name == "World")
        layer = ParticleLayer::World;
    else if (name == "Interface")
        layer = ParticleLayer::Interface;
    else
        return false;
    return true;
}

}  // namespace Orbel
