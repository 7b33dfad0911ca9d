#pragma once
// The colour assist's mark on a character's body (see foundation/ColourAssist.h): a white
// badge with the dark symbol of the card's colour on the crown of the character's head, where
// the board camera looking down on it sees it best, built under the card template's mark
// pivot. The mark lies in the pivot's xy plane, facing +z, its top along +y.
#include <array>
#include <span>

#include "engine/core/Math.h"
#include "foundation/ColourAssist.h"

namespace Orbel {
class MeshRenderer;
class Transform;
}  // namespace Orbel

// One mesh of a mark, placed in the pivot's space.
struct ColourMarkPart {
    const char* mesh;
    Orbel::Vector3 position;
    Orbel::Vector3 eulerAngles;
    Orbel::Vector3 scale;
    bool light;  // the badge's white, else the symbol's dark
};

class ColourMark {
public:
    static constexpr int MaxParts = 3;
    static constexpr Orbel::Color Light{1, 1, 1, 1};
    static constexpr Orbel::Color Dark{0.13f, 0.12f, 0.19f, 1};

    // The meshes of a shape's mark, badge first; empty for None.
    static std::span<const ColourMarkPart> PartsOf(ColourShape shape);

    // Shows the mark of `shape` on `pivot` (its parts are made on first use and kept, so a
    // pooled card re-shapes them), or hides it for None. Nothing is made until a mark is shown.
    void Show(Orbel::Transform* pivot, ColourShape shape);
    ColourShape Shown() const { return _shown; }
    bool IsBuilt() const { return _parts[0] != nullptr; }

private:
    std::array<Orbel::MeshRenderer*, MaxParts> _parts{};
    ColourShape _shown = ColourShape::None;
};
