#pragma once
// One star of the win page and of a level cell (assets/ui/parts/star.json).
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace Orbel::UI {
class Image;
}

// A star: the empty picture with the filled one over it.
class UIStar : public Orbel::Component {
public:
    float apparitionTime = 0.5f;
    Orbel::UI::Image* onImage = nullptr;
    Orbel::UI::Image* offImage = nullptr;
    float optionalSliderPosition = 0;

    float OptionalSliderPosition() const { return optionalSliderPosition; }
    bool IsActivated() const { return _isActivated; }
    void SetIsActivated(bool v) { _isActivated = v; }

    void SetOnImage(bool active);
    void Show(bool active);
    void Hide();
    void Reset();
    // Sets the filled picture on or off and to scale 0; the returned pop-in (to scale 1 over
    // apparitionTime, out-back) is not started: the caller places it in a sequence.
    Orbel::Tween ShowAnimated(bool active);

    bool WantsFrameCallbacks() const override { return false; }

private:
    bool _isActivated = false;
};
