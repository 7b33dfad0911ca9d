#pragma once
// A popup page: it fades in while its panel grows from nothing; its close button hides it.
#include "engine/core/Event.h"
#include "ui/UIPage.h"

namespace Orbel {
class Transform;
}
namespace Orbel::UI {
class Button;
}

class UIPagePopup : public UIPage {
public:
    // The panel that grows and shrinks, and the button that closes the popup.
    Orbel::Transform* popup = nullptr;
    Orbel::UI::Button* closeButton = nullptr;

    // Alpha 0, no input, close button off, panel at scale 0, not visible.
    void ResetValues();
    void OnClickedCloseButton();

    // Creation: initialise, reset, switch the canvas off, hook the close button.
    void Awake() override;
    void OnDestroy() override;

protected:
    void _ShowImplementation(bool immediate) override;
    void _HideImplementation(bool immediate) override;

private:
    Orbel::Sequence _showSequence;
    Orbel::Sequence _hideSequence;
    Orbel::Subscription _closeClick;
};
