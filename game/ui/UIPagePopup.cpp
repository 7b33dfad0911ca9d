/*
 * Grows and fades a panel in, and reverses that to close it. The show and hide sequences are built
 * on first use, kept alive and restarted afterwards, so each pauses the other before it runs.
 * Input and the close button come on only when the show has finished. Both directions are animated
 * whatever `immediate` says.
 */
#include "ui/UIPagePopup.h"

#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceTweens.h"

using namespace Orbel;

void UIPagePopup::Awake() {
    Initialize();
    // Tests the flag, not the result of Initialize, which is also false when the page was
    // initialised earlier.
    if (!_initialized) return;
    ResetValues();
    DisableCanvas();
    if (closeButton) _closeClick = closeButton->onClick.Subscribe([this] { OnClickedCloseButton(); });
}

void UIPagePopup::ResetValues() {
    if (_canvasGroup) {
        _canvasGroup->SetAlpha(0);
        _canvasGroup->SetInteractable(false);
        _canvasGroup->SetBlocksRaycasts(false);
    }
    if (closeButton) closeButton->SetInteractable(false);
    // Scale 0 is the starting point from which the show grows the panel to 1.
    if (popup) popup->SetLocalScale(Vector3(0));
    _isVisible = false;
}

void UIPagePopup::OnClickedCloseButton() {
    // Clicks that come before the show has finished are ignored.
    if (_isVisible) Hide(false);
}

void UIPagePopup::_ShowImplementation(bool /*immediate*/) {
    // A hide still shrinking the panel must not finish (and switch the canvas off) under the
    // show that replaced it.
    if (_hideSequence) _hideSequence.Pause();
    // Puts alpha and scale back to 0, so the show starts from the closed look even if a hide was
    // interrupted halfway.
    ResetValues();
    EnableCanvas();
    if (_showSequence) {
        _showSequence.Restart();
        return;
    }
    Sequence s = Tween::Sequence();
    s.Append(Orbel::UI::Tweens::Alpha(_canvasGroup, 1, _transitionTime));
    // Joined, not appended, so the panel grows while it fades in; a page without a panel only
    // fades.
    if (popup) s.Join(Tween::LocalScale(popup, 1.0f, _transitionTime));
    // Without this the sequence would be gone after its first run and could not be restarted. Its
    // durations stay those of the moment it was built, so a later change of the transition time
    // does not reach it.
    s.SetAutoKill(false).OnComplete([this] {
        _isVisible = true;
        _canvasGroup->SetInteractable(true);
        _canvasGroup->SetBlocksRaycasts(true);
        if (closeButton) closeButton->SetInteractable(true);
    });
    _showSequence = s;
}

void UIPagePopup::_HideImplementation(bool /*immediate*/) {
    // A show left running would work against the hide and turn input on at its end.
    if (_showSequence) _showSequence.Pause();
    if (_hideSequence) {
        _hideSequence.Restart();
        return;
    }
    Sequence s = Tween::Sequence();
    s.Append(Orbel::UI::Tweens::Alpha(_canvasGroup, 0, _transitionTime));
    if (popup) s.Join(Tween::LocalScale(popup, 0.0f, _transitionTime));
    s.SetAutoKill(false).OnComplete([this] {
        _isVisible = false;
        _canvasGroup->SetInteractable(false);
        _canvasGroup->SetBlocksRaycasts(false);
        if (closeButton) closeButton->SetInteractable(false);
        DisableCanvas();
    });
    _hideSequence = s;
}

void UIPagePopup::OnDestroy() {
    UIPage::OnDestroy();
    // The base call stops only `_transition`. These two sequences do not end themselves, and their
    // callbacks use this page, so they are killed here.
    if (_showSequence) _showSequence.Kill();
    if (_hideSequence) _hideSequence.Kill();
}
