#pragma once
// Pages: every screen of the interface is a page on its own canvas that is shown and hidden,
// at once or animated. The owner of a page calls Initialize once before its first Show or Hide.
//
//  - UIPageFade fades the whole page; after an animated show it waits `delayBeforeShowing`,
//    fades in over `TransitionTime`, and takes input `clickableAfter` later (0.25, 0.5, 0.75 s
//    with the defaults).
//  - UIPageSlide slides the page across the screen by the switcher's Width, raising ShowPage
//    and HidePage as each slide starts.
//  - UIPagePopup fades in while its panel grows from nothing; its close button hides it.
//  - UIGameStatePage is a fade page bound to one game state (the page switcher's pages).
//
// A new show or hide stops whatever transition the page is still running, so a late hide can
// never switch off a page that is being shown again.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "levels/GameState.h"
#include "ui/Direction.h"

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

namespace Orbel::UI {

class UIPageFade : public UIPage {
protected:
    void _ShowImplementation(bool immediate) override;
    void _HideImplementation(bool immediate) override;
};

class UIPageSlide : public UIPage {
public:
    Direction SlideDirection() const { return _slideDirection; }
    void SetSlideDirection(Direction d) { _slideDirection = d; }

    // Raised when an animated slide in (out) starts; one pair per page.
    Event<> ShowPage;
    Event<> HidePage;

protected:
    void _ShowImplementation(bool immediate) override;
    void _HideImplementation(bool immediate) override;

private:
    Direction _slideDirection = Direction::Right;
};

class UIGameStatePage : public UIPageFade {
public:
    ::GameState GameState() const { return _gameState; }
    void SetGameState(::GameState state) { _gameState = state; }

    bool Initialize() override;

private:
    ::GameState _gameState = ::GameState::None;
};

}  // namespace Orbel::UI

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
