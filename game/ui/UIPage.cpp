/*
 * Holds what all kinds of page share: finding the components, guarding Show and Hide, switching
 * the canvas and stopping a transition. Show and Hide only check that the page is initialised and
 * then hand over to the derived page's implementation. It also registers the readers that fill
 * pages from page documents, with the shared fields read in one place.
 */
#include "ui/UIPage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "engine/ui/RectTransform.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIGameStatePage.h"
#include "ui/UIPageFade.h"
#include "ui/UIPagePopup.h"
#include "ui/UIPageSlide.h"

using namespace Orbel;

const std::string& UIPage::PageName() const {
    return gameObject()->name();
}

bool UIPage::Initialize() {
    // A repeated call returns false although the page is usable, so callers that need to know the
    // state should check `_initialized` rather than the result.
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
    // The members are stored only after all three components were found, so a failed attempt
    // leaves none of them set and can be repeated.
    _canvas = canvas;
    _rectTransform = rect;
    _canvasGroup = group;
    _initialized = true;
    return true;
}

void UIPage::Show(bool immediate) {
    // The implementations use the canvas group without a null check, so an uninitialised page must
    // not reach them.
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
    // Switching the canvas off also marks the page as not visible. EnableCanvas does not do the
    // reverse: the fade and popup pages set the flag themselves when an animated show has
    // finished.
    if (_canvas) _canvas->SetEnabled(false);
    _isVisible = false;
}

void UIPage::StopTransition() {
    if (_transition) _transition.Kill();
    // The handle is emptied as well, so it does not go on referring to a killed tween.
    _transition = Tween();
}

void UIPage::OnDestroy() {
    // Transition callbacks hold a pointer to the page, so they must not outlive it. Overrides of
    // OnDestroy need to call this one.
    StopTransition();
}

void RegisterPageReaders() {
    using namespace Orbel::UI;
    ComponentReaders::Fields<UIPage>([](UIPage& p, FieldReader& f) {
        // The value starts from the page's current time and is written back only if the document
        // has the field, so the default survives otherwise.
        float t = p.TransitionTime();
        if (f.Read("transitionTime", t)) p.SetTransitionTime(t);
        f.Read("delayBeforeShowing", p.delayBeforeShowing);
        f.Read("interactable", p.interactable);
        f.Read("clickableAfter", p.clickableAfter);
    });
    ComponentReaders::Register<UIPageFade, UIPage>("UIPageFade");
    ComponentReaders::Register<UIGameStatePage, UIPageFade>(
        "UIGameStatePage", [](UIGameStatePage& p, FieldReader& f) {
            // None is no page's state: the page would never initialise.
            int state = -1;
            // The list leaves out None, so the choice is one lower than the enum value: "InGame"
            // is choice 1 and is stored as 2. The order of the names must follow GameState.
            if (f.ReadChoice("gameState", {"Home", "InGame", "EndWin", "EndLose"}, state))
                p.SetGameState(static_cast<GameState>(state + 1));
            else if (!f.Has("gameState"))
                f.Error("gameState",
                        "expected the page's game state: \"Home\", \"InGame\", \"EndWin\" or \"EndLose\"");
        });
    ComponentReaders::Register<UIPageSlide, UIPage>("UIPageSlide", [](UIPageSlide& p, FieldReader& f) {
        Direction d = p.SlideDirection();
        // Unlike the game state above, no offset is added here, so the names must stand in the
        // order of Direction's values.
        if (f.ReadEnum("slideDirection", {"Right", "Down", "Left", "Up"}, d)) p.SetSlideDirection(d);
    });
    ComponentReaders::Register<UIPagePopup, UIPage>("UIPagePopup", [](UIPagePopup& p, FieldReader& f) {
        UIPagePopup* self = &p;
        f.Reference("popup", [self](Orbel::GameObject* go) { self->popup = go->transform(); });
        f.ReferenceComponent("closeButton", p.closeButton);
    });
}
