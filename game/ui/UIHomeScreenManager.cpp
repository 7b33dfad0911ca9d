/*
 * Keeps one tab page current among the slide pages found beneath its object. A pressed selector
 * arrives through the shared ButtonClicked event and ends in SwitchPage, which slides the two
 * pages and raises PageSelected. The lock that marks a running switch lives in the scene's session
 * and is released by a tween owned by this component.
 */
#include "ui/UIHomeScreenManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/ComponentReaders.h"
#include "engine/ui/PageLoader.h"
#include "ui/InterfaceComponents.h"
#include "ui/UIPageSelector.h"
#include "ui/UIPageSlide.h"

namespace Orbel::Scripts::UI {

using Orbel::UI::UIPageSlide;

void UIHomeScreenManager::Awake() {
    _currentPage = defaultPage;
    _pages = gameObject()->GetComponentsInChildren<UIPageSlide>();
    // Initialize has to come before Hide. The default page is left as it was loaded; with no
    // default page every tab is hidden and PageSelected carries null.
    for (UIPageSlide* page : _pages) {
        page->Initialize();
        if (page != _currentPage) page->Hide(true);
    }
    PageSelected.Raise(_currentPage);
}

void UIHomeScreenManager::OnEnable() {
    _subscriptions +=
        UIPageSelector::ButtonClicked.Subscribe([this](UIPageSelector* s) { ClickedPageSelector(s); });
}

void UIHomeScreenManager::OnDisable() {
    _subscriptions.Clear();
}

void UIHomeScreenManager::OnDestroy() {
    // The lock is shared by every selector; a manager going away mid-switch must not leave
    // the tab bar dead for the next one.
    Orbel::Tween::KillOwner(this);
    GameSession::Of(scene()).homePageInAnimation = false;
}

void UIHomeScreenManager::ClickedPageSelector(UIPageSelector* pageSelector) {
    if (pageSelector) SwitchPage(pageSelector->CorrespondingPage());
}

void UIHomeScreenManager::SwitchPage(UIPageSlide* page) {
    if (page == _currentPage) return;
    // A page outside the list, null included, gets -1 and so counts as lying before the first tab.
    auto position = [this](UIPageSlide* p) {
        auto it = std::find(_pages.begin(), _pages.end(), p);
        return it == _pages.end() ? -1 : static_cast<int>(it - _pages.begin());
    };
    // From tab 0 to tab 2, 0 < 2 gives Left; going back, 2 < 0 fails and gives Right.
    const Orbel::Direction direction =
        position(_currentPage) < position(page) ? Orbel::Direction::Left : Orbel::Direction::Right;
    if (_currentPage) {
        _currentPage->SetSlideDirection(direction);
        _currentPage->Hide(false);
    }
    _currentPage = page;
    float transition = 0;
    if (page) {
        page->SetSlideDirection(direction);
        page->Show(false);
        transition = page->TransitionTime();
    }
    GameSession& session = GameSession::Of(scene());
    session.homePageInAnimation = true;
    // The lock lasts as long as the incoming page's transition, or a zero interval when there is
    // no page. The owner is what lets OnDestroy find and kill this sequence.
    Orbel::Tween::Sequence()
        .AppendInterval(transition)
        .AppendCallback([&session] { session.homePageInAnimation = false; })
        .SetOwner(this);
    PageSelected.Raise(_currentPage);
}

}  // namespace Orbel::Scripts::UI

void RegisterHomeScreenManagerReader() {
    using namespace Orbel::UI;
    using Orbel::Scripts::UI::UIHomeScreenManager;
    ComponentReaders::Register<UIHomeScreenManager>(
        "UIHomeScreenManager",
        [](UIHomeScreenManager& m, FieldReader& f) { f.ReferenceComponent("defaultPage", m.defaultPage); });
}
