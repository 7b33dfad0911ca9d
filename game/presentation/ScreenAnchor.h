#pragma once
// Keeps an interface-layer object at a point of the screen given as a share of its width and
// height, scaled with the screen's height (its contents are authored for a 1280-pixel-tall
// screen), so confetti and the win celebration fit every window and follow a resize.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class ScreenAnchor : public Orbel::Component {
public:
    Orbel::Vector2 screenPoint{0.5f, 0.5f};
    float referenceHeight = 1280;

    void Awake() override { Place(); }
    void LateUpdate() override { Place(); }
    unsigned FrameCallbacks() const override { return LateFrame; }
    void Place();
};
