#pragma once
// A rectangular mask: everything below this element is drawn and hit only inside its screen
// rectangle (the axis-aligned bounds of its corners). Masks nest: the clip is the common part.
// The scroll view's viewport carries one.
#include "engine/core/Component.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class RectMask : public Component {
public:
    // The clip rectangle in screen pixels (the element's screen rectangle).
    Rect clipRect() const;
    bool WantsFrameCallbacks() const override { return false; }
};

}  // namespace Orbel::UI
