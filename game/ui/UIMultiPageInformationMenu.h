#pragma once
// A menu of several fade pages shown one at a time: each page's button moves on to the next,
// and the menu closes after the last. Showing it again starts from the first page.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "ui/UIPageFade.h"

namespace Orbel::UI {
class Button;
}

class UIMultiPageInformationMenuPage : public Orbel::UI::UIPageFade {
public:
    // The button that moves on from this page.
    Orbel::UI::Button* button = nullptr;
    // Raised when `button` is clicked.
    Orbel::Event<> OnButtonClick;

    void _OnButtonClick() { OnButtonClick.Raise(); }
    // Hooks the button (the menu calls it at its own creation); false, with a warning, when
    // the page has none.
    bool HookButton();
    void OnDestroy() override;

private:
    Orbel::Subscription _click;
    bool _hooked = false;
};

class UIMultiPageInformationMenu : public Orbel::UI::UIPageFade {
public:
    void ShowCurrentPage();
    void OnPageButtonClick();
    int pageIndex() const { return _pageIndex; }
    const std::vector<UIMultiPageInformationMenuPage*>& pages() const { return _pages; }

    void Awake() override;
    void OnDestroy() override;

protected:
    void _ShowImplementation(bool immediate) override;

private:
    std::vector<UIMultiPageInformationMenuPage*> _pages;
    int _pageIndex = 0;
    Orbel::Subscriptions _pageClicks;
};
