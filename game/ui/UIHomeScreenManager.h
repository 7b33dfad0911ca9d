#pragma once
// The home screen's tabs: slide pages with a selector each in the tab bar. Switching slides the
// current tab out and the chosen one in, both moving left when the chosen tab comes later in
// the tab order and right when it comes earlier; while the slide runs every selector ignores
// presses.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "session/GameSession.h"

class UIPage;
class UIPageSelector;
namespace Orbel::UI {
class UIPageSlide;
}

namespace Orbel::Scripts::UI {

class UIHomeScreenManager : public Orbel::Component {
public:
    using UIPageDelegate = Orbel::Event<UIPage*>;

    // The tab that is current at start.
    Orbel::UI::UIPageSlide* defaultPage = nullptr;

    // True while a tab switch is running.
    static bool InAnimation() { return GameSession::Current().homePageInAnimation; }
    static void SetInAnimation(bool value) { GameSession::Current().homePageInAnimation = value; }
    Orbel::UI::UIPageSlide* CurrentPage() const { return _currentPage; }
    void SetCurrentPage(Orbel::UI::UIPageSlide* page) { _currentPage = page; }
    // Raised with the new current tab.
    static inline SessionEvent<UIPage*> PageSelected;

    void SwitchPage(Orbel::UI::UIPageSlide* page);
    void ClickedPageSelector(UIPageSelector* pageSelector);
    const std::vector<Orbel::UI::UIPageSlide*>& pages() const { return _pages; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    std::vector<Orbel::UI::UIPageSlide*> _pages;
    Orbel::UI::UIPageSlide* _currentPage = nullptr;
    Orbel::Subscriptions _subscriptions;
};

}  // namespace Orbel::Scripts::UI
