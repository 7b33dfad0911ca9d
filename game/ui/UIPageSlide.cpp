/*
 * Slides a page in or out by tweening its anchored position, with input off while it moves. Both
 * paths stop the previous transition first, since a hide left running would switch the canvas off
 * under a page just shown. An immediate change plays no slide and raises no event.
 */
#include "ui/UIPageSlide.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIManager.h"

namespace Orbel::UI {

namespace {
float SlideWidth() {
    return UIManager::Width();
}
}  // namespace

void UIPageSlide::_ShowImplementation(bool immediate) {
    StopTransition();
    EnableCanvas();
    if (immediate) return;
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    const float w = SlideWidth();
    // Entering and leaving pages travel the same way: with a width of 1000 and Right, a shown page
    // goes from -1000 to 0 and a hidden one from 0 to 1000.
    const float x0 = _slideDirection == Direction::Right ? -w : w;
    _rectTransform->SetAnchoredPosition({x0, _rectTransform->sizeDelta().y});
    Sequence sequence = Tween::Sequence();
    sequence.Append(Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {0, 0}, _transitionTime))
        .AppendInterval(clickableAfter)
        .AppendCallback([this] {
            // Input returns only after _transitionTime plus clickableAfter.
            _canvasGroup->SetInteractable(true);
            _canvasGroup->SetBlocksRaycasts(true);
        });
    _transition = sequence;
    ShowPage.Raise();
}

void UIPageSlide::_HideImplementation(bool immediate) {
    StopTransition();
    if (immediate) {
        DisableCanvas();
        return;
    }
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    const float w = SlideWidth();
    const float x1 = _slideDirection == Direction::Left ? -w : w;
    _transition = Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {x1, _rectTransform->sizeDelta().y},
                                                      _transitionTime)
                      .OnComplete([this] {
                          _transition = Tween();
                          DisableCanvas();
                      });
    HidePage.Raise();
}

}  // namespace Orbel::UI
