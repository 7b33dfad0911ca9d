/*
 * Animates a page through the alpha of its canvas group. Both directions first stop the running
 * transition, then either set the group at once or run a tween kept in `_transition`. The canvas
 * is on from the start of a show until the end of a hide, and input is off for as long as either
 * animation runs.
 */
#include "ui/UIPageFade.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceTweens.h"
#include "ui/InterfaceHelpers.h"

namespace Orbel::UI {

void UIPageFade::_ShowImplementation(bool immediate) {
    StopTransition();
    EnableCanvas();
    if (immediate) {
        // An immediate show turns input on whatever `interactable` says.
        Utilities::UI::SetCanvasGroupValueImmediate(_canvasGroup, true);
        return;
    }
    // Input may still be on from an earlier show, and a page that is fading in must not take
    // clicks.
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    Tween fade = Orbel::UI::Tweens::Alpha(_canvasGroup, 1, _transitionTime)
                     .SetEase(Ease::InOutQuad)
                     .SetDelay(delayBeforeShowing);
    Sequence sequence = Tween::Sequence();
    // The fade has its own easing; a linear sequence keeps the delay and the interval after it at
    // their plain lengths.
    sequence.SetEase(Ease::Linear);
    sequence.Append(fade).AppendInterval(clickableAfter).AppendCallback([this] {
        _isVisible = true;
        // A page with `interactable` off still counts as visible here but goes on letting input
        // through.
        if (interactable) {
            _canvasGroup->SetInteractable(true);
            _canvasGroup->SetBlocksRaycasts(true);
        }
    });
    _transition = sequence;
}

void UIPageFade::_HideImplementation(bool immediate) {
    StopTransition();
    if (immediate) {
        Utilities::UI::SetCanvasGroupValueImmediate(_canvasGroup, false);
        DisableCanvas();
        return;
    }
    // Input goes off at the start of the fade, so a page on its way out cannot be clicked again.
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    _transition = Orbel::UI::Tweens::Alpha(_canvasGroup, 0, _transitionTime)
                      .SetEase(Ease::InOutQuad)
                      .OnComplete([this] {
                          _transition = Tween();
                          // The canvas goes off only now, since the fade could not be seen without
                          // it.
                          DisableCanvas();
                      });
}

}  // namespace Orbel::UI
