/*
 * Listens for presses on tab selectors while enabled and answers each one by selecting the pressed
 * selector and deselecting the rest, which then run their own tweens. Awake gathers the selectors
 * once.
 */
#include "ui/UIPageSelectionController.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIPageSelector.h"

void UIPageSelectionController::Awake() {
    _pageSelectors = gameObject()->GetComponentsInChildren<UIPageSelector>();
    (void)_currentSelection;
}

void UIPageSelectionController::OnEnable() {
    _subscriptions += UIPageSelector::ButtonClicked.Subscribe([this](UIPageSelector* s) { ClickedPageSelector(s); });
}

void UIPageSelectionController::OnDisable() {
    _subscriptions.Clear();
}

void UIPageSelectionController::ClickedPageSelector(UIPageSelector* pressed) {
    // The event is static, so a press from a selector outside this list deselects every one in it.
    for (UIPageSelector* selector : _pageSelectors) selector->SetSelected(selector == pressed);
}

void RegisterPageSelectionControllerReader() {
    using namespace Orbel::UI;
    ComponentReaders::Register<UIPageSelectionController>("UIPageSelectionController");
}
