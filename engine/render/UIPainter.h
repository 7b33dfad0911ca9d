#pragma once
// Turns the interface tree into a frame's batch: every drawn canvas in sort order, every
// visible Image and Text in drawing order (the same list hit testing walks), with the alpha of
// the groups above, clipped by the masks above. No GL: headless tools and tests can paint a
// frame and look at what would be drawn.
//
// Images: a sprite of the atlas (an icon, rasterised at the size it is drawn at), a shape
// measured in screen pixels (rounded panel, pill, ring, circle) with its border, or both (the
// sprite inside the shape); a filled image shows its filled amount. Text: one quad per glyph
// from the atlas, with its drop shadow and outline drawn first.
//
// Painting reuses every buffer: a frame in which nothing new appeared allocates nothing.
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"

namespace Orbel {

class Scene;
class UIAtlas;
class UIBatch;

namespace UI {
class Image;
class Text;
}  // namespace UI

struct UIPaintStats {
    int images = 0;  // images painted
    int texts = 0;   // labels painted
    int glyphs = 0;  // glyph quads (shadows and outlines included)
};

class UIPainter {
public:
    // Fills `batch` with the interface of `scene` (the current one when none) on a screen of
    // `viewport` pixels.
    // Begins the batch itself; rasterises into `atlas` whatever is not there yet.
    void Paint(Scene* scene, Vector2Int viewport, UIAtlas& atlas, UIBatch& batch);
    // Counts of the last Paint.
    const UIPaintStats& stats() const { return _stats; }
    // The list painted last (items in drawing order).
    const UI::DrawList& drawList() const { return _list; }

private:
    // A screen rectangle the next element paints over at full opacity.
    struct Cover {
        Vector2 min, max;
    };
    void PaintImage(const UI::DrawItem& item, const UI::Image& image, const Cover* next, UIAtlas& atlas,
                    UIBatch& batch);
    void PaintText(const UI::DrawItem& item, const UI::Text& text, UIAtlas& atlas, UIBatch& batch);

    UI::DrawList _list;
    UIPaintStats _stats;
    float _preloadedScale = 0;
};

}  // namespace Orbel
