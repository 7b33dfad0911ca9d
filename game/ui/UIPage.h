#pragma once
// Pages: every screen of the interface is a page on its own canvas that is shown and hidden,
// at once or animated. The owner of a page calls Initialize once before its first Show or Hide.
// The kinds of page each have their own header: UIPageFade.h, UIPageSlide.h, UIPagePopup.h and
// UIGameStatePage.h.
//
// A new show or hide stops whatever transition the page is still running, so a late hide can
// never switch off a page that is being shown again.
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace Orbel::UI {
class Canvas;
class CanvasGroup;
class RectTransform;
class Button;
}  // namespace Orbel::UI

class UIPage : public Orbel::Component {
public:
    float TransitionTime() const { return _transitionTime; }
    void SetTransitionTime(float seconds) { _transitionTime = seconds; }
    bool IsVisible() const { return _isVisible; }
    void SetIsVisible(bool visible) { _isVisible = visible; }
    bool IsInitialized() const { return _initialized; }

    // Finds the page's canvas, rectangle and canvas group on its own object.
    virtual bool Initialize();

    void Show(bool immediate);
    void Hide(bool immediate);
    void EnableCanvas();
    void DisableCanvas();

    Orbel::UI::Canvas* canvas() const { return _canvas; }
    Orbel::UI::CanvasGroup* canvasGroup() const { return _canvasGroup; }
    Orbel::UI::RectTransform* rectTransform() const { return _rectTransform; }

    // Authored values (page documents set them; the defaults are the code's own).
    float delayBeforeShowing = 0.25f;
    bool interactable = true;
    float clickableAfter = 0.25f;

    bool WantsFrameCallbacks() const override { return false; }
    void OnDestroy() override;

protected:
    virtual void _ShowImplementation(bool immediate) = 0;
    virtual void _HideImplementation(bool immediate) = 0;
    // Stops the show or hide still running (its completion never comes).
    void StopTransition();
    const std::string& PageName() const;

    float _transitionTime = 0.25f;
    Orbel::UI::RectTransform* _rectTransform = nullptr;
    Orbel::UI::CanvasGroup* _canvasGroup = nullptr;
    bool _initialized = false;
    bool _isVisible = false;
    Orbel::Tween _transition;

private:
    Orbel::UI::Canvas* _canvas = nullptr;
};
