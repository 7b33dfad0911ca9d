/*
 * Turns the selectors' static press event into a selected or deselected state for each child
 * selector, subscribed only between OnEnable and OnDisable.
 */
#pragma once
// Keeps exactly the pressed tab selector highlighted.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class UIPageSelector;

class UIPageSelectionController : public Orbel::Component {
public:
    void ClickedPageSelector(UIPageSelector* pageSelector);
    const std::vector<UIPageSelector*>& pageSelectors() const { return _pageSelectors; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    // Raw, non-owning pointers filled in Awake; selectors added later are not picked up.
    std::vector<UIPageSelector*> _pageSelectors;
    UIPageSelector* _currentSelection = nullptr;
    Orbel::Subscriptions _subscriptions;
};
