#include "ui/UIPage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "ui/InterfaceComponents.h"
#include "ui/InterfaceHelpers.h"
#include "ui/UIManager.h"

using namespace Orbel;
using Orbel::Utilities::UI;

// ---------------------------------------------------------------- UIPage

const std::string& UIPage::PageName() const { return gameObject()->name(); }

bool UIPage::Initialize() {
    if (_initialized) {
        Log::Warning("{0} is already initialized, cancelling initialize.", PageName());
        return false;
    }
    // Only the page's own object: a page never borrows its parent's or a child's canvas.
    auto* canvas = gameObject()->GetComponent<Orbel::UI::Canvas>();
    if (!canvas) {
        Log::Error("No Canvas found on page {0}, cannot initialize it.", PageName());
        return false;
    }
    auto* rect = gameObject()->GetComponent<Orbel::UI::RectTransform>();
    if (!rect) {
        Log::Error("No RectTransform found on page {0}, cannot initialize it.", PageName());
        return false;
    }
    auto* group = gameObject()->GetComponent<Orbel::UI::CanvasGroup>();
    if (!group) {
        Log::Error("No CanvasGroup found on page {0}, cannot initialize it.", PageName());
        return false;
    }
    _canvas = canvas;
    _rectTransform = rect;
    _canvasGroup = group;
    _initialized = true;
    return true;
}

void UIPage::Show(bool immediate) {
    if (!_initialized) {
        Log::Error("Cannot open MenuPage {0}, it is not initialized.", PageName());
        return;
    }
    _ShowImplementation(immediate);
}

void UIPage::Hide(bool immediate) {
    if (!_initialized) {
        Log::Error("Cannot close MenuPage {0}, it is not initialized.", PageName());
        return;
    }
    _HideImplementation(immediate);
}

void UIPage::EnableCanvas() {
    if (_canvas) _canvas->SetEnabled(true);
}

void UIPage::DisableCanvas() {
    if (_canvas) _canvas->SetEnabled(false);
    _isVisible = false;
}

void UIPage::StopTransition() {
    if (_transition) _transition.Kill();
    _transition = Tween();
}

void UIPage::OnDestroy() { StopTransition(); }

// ---------------------------------------------------------------- fade

namespace Orbel::UI {

void UIPageFade::_ShowImplementation(bool immediate) {
    StopTransition();
    EnableCanvas();
    if (immediate) {
        // An immediate show turns input on whatever `interactable` says.
        Utilities::UI::SetCanvasGroupValueImmediate(_canvasGroup, true);
        return;
    }
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    Tween fade = Orbel::UI::Tweens::Alpha(_canvasGroup, 1, _transitionTime).SetEase(Ease::InOutQuad).SetDelay(delayBeforeShowing);
    Sequence sequence = Tween::Sequence();
    sequence.SetEase(Ease::Linear);
    sequence.Append(fade).AppendInterval(clickableAfter).AppendCallback([this] {
        _isVisible = true;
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
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    _transition = Orbel::UI::Tweens::Alpha(_canvasGroup, 0, _transitionTime).SetEase(Ease::InOutQuad).OnComplete([this] {
        _transition = Tween();
        DisableCanvas();
    });
}

// ---------------------------------------------------------------- slide

namespace {
float SlideWidth() { return UIManager::Width(); }
}  // namespace

void UIPageSlide::_ShowImplementation(bool immediate) {
    StopTransition();
    EnableCanvas();
    if (immediate) return;
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);
    const float w = SlideWidth();
    const float x0 = _slideDirection == Direction::Right ? -w : w;
    _rectTransform->SetAnchoredPosition({x0, _rectTransform->sizeDelta().y});
    Sequence sequence = Tween::Sequence();
    sequence.Append(Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {0, 0}, _transitionTime))
        .AppendInterval(clickableAfter)
        .AppendCallback([this] {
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
    _transition = Orbel::UI::Tweens::AnchoredPosition(_rectTransform, {x1, _rectTransform->sizeDelta().y}, _transitionTime)
                      .OnComplete([this] {
                          _transition = Tween();
                          DisableCanvas();
                      });
    HidePage.Raise();
}

// ---------------------------------------------------------------- game-state page

bool UIGameStatePage::Initialize() {
    if (!UIPageFade::Initialize()) return false;
    if (_gameState == ::GameState::None) {
        Log::Error("Error in {0}, cannot assign 'None' to Game State value.", PageName());
        _initialized = false;
        return false;
    }
    return true;
}

}  // namespace Orbel::UI

// ---------------------------------------------------------------- popup

void UIPagePopup::Awake() {
    Initialize();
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
    if (popup) popup->SetLocalScale(Vector3(0));
    _isVisible = false;
}

void UIPagePopup::OnClickedCloseButton() {
    if (_isVisible) Hide(false);
}

void UIPagePopup::_ShowImplementation(bool /*immediate*/) {
    // A hide still shrinking the panel must not finish (and switch the canvas off) under the
    // show that replaced it.
    if (_hideSequence) _hideSequence.Pause();
    ResetValues();
    EnableCanvas();
    if (_showSequence) {
        _showSequence.Restart();
        return;
    }
    Sequence s = Tween::Sequence();
    s.Append(Orbel::UI::Tweens::Alpha(_canvasGroup, 1, _transitionTime));
    if (popup) s.Join(Tween::LocalScale(popup, 1.0f, _transitionTime));
    s.SetAutoKill(false).OnComplete([this] {
        _isVisible = true;
        _canvasGroup->SetInteractable(true);
        _canvasGroup->SetBlocksRaycasts(true);
        if (closeButton) closeButton->SetInteractable(true);
    });
    _showSequence = s;
}

void UIPagePopup::_HideImplementation(bool /*immediate*/) {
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
    if (_showSequence) _showSequence.Kill();
    if (_hideSequence) _hideSequence.Kill();
}

void RegisterPageReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Fields<UIPage>([](UIPage& p, FieldReader& f) {
        float t = p.TransitionTime();
        if (f.Read("transitionTime", t)) p.SetTransitionTime(t);
        f.Read("delayBeforeShowing", p.delayBeforeShowing);
        f.Read("interactable", p.interactable);
        f.Read("clickableAfter", p.clickableAfter);
    });
    ComponentReaders::Register<UIPageFade, UIPage>("UIPageFade");
    ComponentReaders::Register<UIGameStatePage, UIPageFade>("UIGameStatePage", [](UIGameStatePage& p, FieldReader& f) {
        // None is no page's state: the page would never initialise.
        int state = -1;
        if (f.ReadChoice("gameState", {"Home", "InGame", "EndWin", "EndLose"}, state))
            p.SetGameState(static_cast<GameState>(state + 1));
        else if (!f.Has("gameState"))
            f.Error("gameState", "expected the page's game state: \"Home\", \"InGame\", \"EndWin\" or \"EndLose\"");
    });
    ComponentReaders::Register<UIPageSlide, UIPage>("UIPageSlide", [](UIPageSlide& p, FieldReader& f) {
        Direction d = p.SlideDirection();
        if (f.ReadEnum("slideDirection", {"Right", "Down", "Left", "Up"}, d)) p.SetSlideDirection(d);
    });
    ComponentReaders::Register<UIPagePopup, UIPage>("UIPagePopup", [](UIPagePopup& p, FieldReader& f) {
        UIPagePopup* self = &p;
        f.Reference("popup", [self](Orbel::GameObject* go) { self->popup = go->transform(); });
        f.ReferenceComponent("closeButton", p.closeButton);
    });
}
