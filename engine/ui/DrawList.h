#pragma once
// The interface in drawing order: every visible graphic of every drawn canvas, back to front,
// with its combined alpha and its clip rectangle. Hit testing walks the same list from the
// front, so what is drawn on top is what a finger meets first.
//
// Order: root canvases by sort order (then by the order they were switched on); inside a
// canvas, depth first in hierarchy order, a parent before its children. A nested canvas that
// overrides sorting is taken out of its parent's order and sorted with the root canvases.
//
// Collect() reuses its storage: once it has grown to the interface's size, collecting again
// allocates nothing.
#include <cstdint>
#include <vector>

#include "engine/ui/UIGeometry.h"

namespace Orbel {
class Scene;
}

namespace Orbel::UI {

class Graphic;
class Canvas;

struct DrawItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;    // the (root or sorting) canvas it is drawn with
    float groupAlpha = 1;        // product of the canvas groups above it
    bool blocksRaycasts = true;  // every group above lets hits through to it
    bool interactable = true;    // every group above is interactable
    bool clipped = false;        // a mask above it: draw and hit only inside `clip`
    Rect clip{};                 // screen pixels
    int maskDepth = 0;           // how many masks are above it
    // Outside its clip, or fully transparent: not drawn (still listed for hit tests when it
    // catches raycasts).
    bool culled = false;
};

class DrawList {
public:
    // Fills `items` for the scene (the current one when none).
    // Warning: the items point at live graphics and canvases; they are good only until the
    // scene's objects change (collect again each frame).
    void Collect(Scene* scene = nullptr);
    // Back to front.
    const std::vector<DrawItem>& items() const { return _items; }
    // The canvases drawn, in sorted order, for the drawing pass.
    const std::vector<Canvas*>& canvases() const { return _canvases; }

private:
    struct Walk;
    std::vector<DrawItem> _items;
    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sorted;
};

}  // namespace Orbel::UI
