// The home screen's tabs: the switch and its directions, the 0.25 s lock, and the tab bar's
// highlight.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "ui/UIHomeScreenManager.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"
#include "ui/UIPageSelectionController.h"
#include "ui/UIPageSelector.h"
#include "ui/UIPageSlide.h"

using namespace Orbel;
using namespace Orbel::UI;
using Orbel::Scripts::UI::UIHomeScreenManager;

namespace {

// Adds a new RectTransform, so call it once per object and before anything looks that component
// up.
RectTransform* AddSizedRect(GameObject* go, Vector2 size) {
    auto* r = go->AddComponent<RectTransform>();
    r->SetSizeDelta(size);
    return r;
}

// Builds a tab bar of three selectors and a home object with three sliding pages, then lets it
// settle. Tests press selectors and read the result from three sides: the manager's current page,
// the pages' positions and the PageSelected events collected in announced.
class HomeTabsTest : public ::testing::Test {
protected:
    static constexpr int TABS = 3;

    void SetUp() override {
        scene = std::make_unique<Scene>();
        // A page slides by this width, which is where the 720 and -720 in the position checks come
        // from.
        UIManager::SetWidth(720);
        scene->Build([&]() -> GameObject* {
            GameObject* root = scene->CreateGameObject("Interface");
            root->AddComponent<Canvas>();
            root->AddComponent<RectTransform>()->Stretch();
            // The tab bar comes first: its selectors listen before the manager announces the
            // default tab.
            GameObject* bar = scene->CreateGameObject("TabBar", root->transform());
            AddSizedRect(bar, {720, 160});
            controller = bar->AddComponent<UIPageSelectionController>();
            GameObject* home = scene->CreateGameObject("Home", root->transform());
            AddSizedRect(home, {720, 1280});
            manager = home->AddComponent<UIHomeScreenManager>();
            for (int i = 0; i < TABS; ++i) {
                GameObject* page = scene->CreateGameObject("Tab" + std::to_string(i), home->transform());
                page->AddComponent<Canvas>();
                page->AddComponent<RectTransform>()->Stretch();
                page->AddComponent<CanvasGroup>();
                // Pages and selectors are created in the same loop, so index i means the same tab
                // in both vectors and in the order of the children. The slide direction tests
                // depend on that order.
                pages.push_back(page->AddComponent<UIPageSlide>());

                GameObject* s = scene->CreateGameObject("Selector" + std::to_string(i), bar->transform());
                AddSizedRect(s, {200, 140});
                s->AddComponent<Image>();
                s->AddComponent<Button>();
                GameObject* icon = scene->CreateGameObject("Icon", s->transform());
                AddSizedRect(icon, {80, 80});
                GameObject* caption = scene->CreateGameObject("Caption", s->transform());
                AddSizedRect(caption, {180, 40});
                GameObject* background = scene->CreateGameObject("Background", s->transform());
                AddSizedRect(background, {200, 140});
                auto* selector = s->AddComponent<UIPageSelector>();
                selector->correspondingPage = pages.back();
                selector->iconParent = icon->GetComponent<RectTransform>();
                selector->text = caption->AddComponent<Text>();
                selector->background = background->AddComponent<CanvasGroup>();
                // The resting size is the 200 x 140 given to the selector's rect above, so the
                // highlight shows as a width of 260 instead of 200.
                selector->selectedSize = {260, 160};
                selectors.push_back(selector);
            }
            // Set inside the build callback, before any frame runs, so the manager has its default
            // page by the time the scene first ticks.
            manager->defaultPage = pages[0];
            return root;
        });
        // Start-up announcements may land in this list too, so a test that counts events clears it
        // first.
        subscriptions +=
            UIHomeScreenManager::PageSelected.Subscribe([this](UIPage* p) { announced.push_back(p); });
        // Half a second, twice the 0.25 s switch, so each test begins with start-up animations
        // finished and presses accepted.
        Frames(30);
    }
    void TearDown() override { scene.reset(); }

    // Time advances only through here: 12 frames are 0.2 s, 30 are 0.5 s and 40 are about 0.67 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Tick(1.0f / 60);
    }
    // Clicks the Button directly, without pointer routing, so neither layout nor overlapping rects
    // affect the press.
    void Press(int i) { selectors[i]->gameObject()->GetComponent<Button>()->Click(); }
    // Checks the end values of the highlight, not values on the way, so call it only after enough
    // frames for the animations to finish. The unselected tabs are checked as strictly as the
    // chosen one, which catches a highlight that was never removed.
    void ExpectOnlyHighlighted(int chosen) {
        for (int i = 0; i < TABS; ++i) {
            UIPageSelector* s = selectors[i];
            const bool on = i == chosen;
            EXPECT_EQ(s->selected(), on) << "selector " << i;
            EXPECT_FLOAT_EQ(s->background->alpha(), on ? 1.0f : 0.0f) << "selector " << i;
            EXPECT_FLOAT_EQ(s->text->transform()->localScale().x, on ? 1.0f : 0.0f) << "selector " << i;
            Vector2 size = s->gameObject()->GetComponent<RectTransform>()->sizeDelta();
            EXPECT_FLOAT_EQ(size.x, on ? 260.0f : 200.0f) << "selector " << i;
            // The chosen tab's icon is raised by 30 to make room for its caption, which is scaled
            // to 0 on the other tabs.
            EXPECT_FLOAT_EQ(s->iconParent->anchoredPosition().y, on ? 30.0f : 0.0f) << "selector " << i;
        }
    }

    std::unique_ptr<Scene> scene;
    UIHomeScreenManager* manager = nullptr;
    UIPageSelectionController* controller = nullptr;
    // These point at components living in the scene and are invalid once TearDown has reset it.
    std::vector<UIPageSlide*> pages;
    std::vector<UIPageSelector*> selectors;
    std::vector<UIPage*> announced;
    // Declared last and therefore destroyed first, before the announced list that the callback
    // writes to.
    Subscriptions subscriptions;
};

}  // namespace

TEST_F(HomeTabsTest, OnlyTheDefaultTabStartsHighlighted) {
    EXPECT_EQ(manager->CurrentPage(), pages[0]);
    // A page that is not shown has its canvas disabled, so position alone does not tell whether it
    // is visible.
    EXPECT_TRUE(pages[0]->canvas()->enabled());
    EXPECT_FALSE(pages[1]->canvas()->enabled());
    EXPECT_FALSE(pages[2]->canvas()->enabled());
    ExpectOnlyHighlighted(0);
}

TEST_F(HomeTabsTest, LaterTabsSlideInFromTheRightEarlierOnesFromTheLeft) {
    Press(2);
    EXPECT_EQ(manager->CurrentPage(), pages[2]);
    EXPECT_EQ(pages[2]->SlideDirection(), Direction::Left);
    // Both pages get the same direction, so the old one leaves on the side opposite to where the
    // new one enters.
    EXPECT_EQ(pages[0]->SlideDirection(), Direction::Left);
    // Read before any frame runs: the press itself must place the new page one width to the right,
    // or it would flash at its old position.
    EXPECT_FLOAT_EQ(pages[2]->rectTransform()->anchoredPosition().x, 720);
    Frames(40);
    EXPECT_FLOAT_EQ(pages[2]->rectTransform()->anchoredPosition().x, 0);
    // The old page ends one full width to the left, and its canvas goes off once it is out of
    // view.
    EXPECT_FLOAT_EQ(pages[0]->rectTransform()->anchoredPosition().x, -720);
    EXPECT_FALSE(pages[0]->canvas()->enabled());
    ExpectOnlyHighlighted(2);

    // Going from index 2 back to 0 mirrors everything: page 0 enters from -720 and page 2 leaves
    // towards 720.
    Press(0);
    EXPECT_EQ(pages[0]->SlideDirection(), Direction::Right);
    EXPECT_EQ(pages[2]->SlideDirection(), Direction::Right);
    EXPECT_FLOAT_EQ(pages[0]->rectTransform()->anchoredPosition().x, -720);
    Frames(40);
    EXPECT_FLOAT_EQ(pages[0]->rectTransform()->anchoredPosition().x, 0);
    EXPECT_FLOAT_EQ(pages[2]->rectTransform()->anchoredPosition().x, 720);
    ExpectOnlyHighlighted(0);
}

TEST_F(HomeTabsTest, PressesDuringASwitchDoNothingUntilItsTransitionTimeHasPassed) {
    Press(1);
    ASSERT_TRUE(UIHomeScreenManager::InAnimation());
    // Drops the announcement of the accepted press, so anything in the list afterwards comes from
    // the refused one.
    announced.clear();
    Frames(12);  // 0.2 s into the 0.25 s switch
    Press(2);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(manager->CurrentPage(), pages[1]);
    // 42 frames, or 0.7 s, have now passed since the first press. Tab 1 still being the
    // highlighted one shows that the refused press was dropped, not queued for later.
    Frames(30);
    ExpectOnlyHighlighted(1);
    EXPECT_FALSE(UIHomeScreenManager::InAnimation());
    Press(2);
    EXPECT_EQ(manager->CurrentPage(), pages[2]);
    // Exactly one announcement: the press after the lock, with nothing left over from the one
    // during it.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], pages[2]);
}

TEST_F(HomeTabsTest, TheCurrentTabsSelectorChangesNothing) {
    announced.clear();
    // The count covers all running tweens, so it is compared with its value before the press
    // instead of with zero.
    const int tweensBefore = Tween::ActiveCount();
    Press(0);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(UIHomeScreenManager::InAnimation());
    EXPECT_EQ(manager->CurrentPage(), pages[0]);
    // The pressed selector was already highlighted: no tween started for it.
    EXPECT_EQ(Tween::ActiveCount(), tweensBefore);
    // A third of a second is longer than a switch, so a change wrongly started by the press would
    // be visible by now.
    Frames(20);
    ExpectOnlyHighlighted(0);
}
