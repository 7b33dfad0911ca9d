// Pages: their initialisation, timings, input gates and events.
#include "UITestScene.h"
#include "engine/ui/Button.h"
#include "ui/UIGameStatePage.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"
#include "ui/UIPageFade.h"
#include "ui/UIPagePopup.h"
#include "ui/UIPageSlide.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

// Adds two state readers to the UI test scene. The scene's frames last 0.0625 s, so 4 of them make
// 0.25 s.
class PageTest : public UISceneTest {
protected:
    // True only when the group both accepts input and blocks raycasts; false means at least one of
    // them is off.
    static bool Interactive(UIPage* p) {
        return p->canvasGroup()->interactable() && p->canvasGroup()->blocksRaycasts();
    }
    static bool CanvasOn(UIPage* p) { return p->gameObject()->GetComponent<Canvas>()->enabled(); }
};

TEST_F(PageTest, InitializeFindsItsOwnComponentsAndRefusesASecondTime) {
    auto* page = Page<UIPageFade>("Fade");
    EXPECT_TRUE(page->Initialize());
    // The second call fails with a warning but leaves the page usable, as the hide and show below
    // confirm.
    EXPECT_FALSE(page->Initialize());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Fade is already initialized, cancelling initialize."), 1);
    page->Hide(true);
    page->Show(true);
    EXPECT_TRUE(CanvasOn(page));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(PageTest, APageWithoutItsComponentsNamesTheMissingOneAndStaysUnusable) {
    struct Case {
        bool canvas, group;
        const char* missing;
    };
    // Each case leaves out one component and expects the error to name that one.
    for (Case c : {Case{false, true, "Canvas"}, Case{true, false, "CanvasGroup"}}) {
        log.Clear();
        GameObject* go = PageObject("Broken", nullptr, c.canvas, c.group);
        auto* page = go->AddComponent<UIPageFade>();
        EXPECT_FALSE(page->Initialize());
        // Asserted because the next checks index the first error text.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_NE(log.Texts(LogLevel::Error)[0].find(c.missing), std::string::npos)
            << log.Texts(LogLevel::Error)[0];
        EXPECT_NE(log.Texts(LogLevel::Error)[0].find("Broken"), std::string::npos);
        // The canvas (when there is one) is left as it was.
        page->Show(false);
        page->Hide(false);
        EXPECT_EQ(log.Count(LogLevel::Error, "Cannot open MenuPage Broken, it is not initialized."), 1);
        EXPECT_EQ(log.Count(LogLevel::Error, "Cannot close MenuPage Broken, it is not initialized."), 1);
        // The first case has no canvas to look at.
        if (c.canvas) {
            EXPECT_TRUE(go->GetComponent<Canvas>()->enabled());
        }
    }
}

// Times one fade against 0.0625 s frames: transparent until 0.25 s, opaque by 0.5 s, and open to
// input at 0.75 s, the 12th frame.
TEST_F(PageTest, AnimatedFadeAppearsAfterItsDelayAndTakesInputAtThreeQuartersOfASecond) {
    auto* page = Page<UIPageFade>("Fade");
    page->Initialize();
    page->Hide(true);
    page->Show(false);
    EXPECT_TRUE(CanvasOn(page));
    Frames(4);  // 0.25 s: still waiting
    EXPECT_FLOAT_EQ(page->canvasGroup()->alpha(), 0);
    Frames(4);  // 0.5 s: opaque, no input yet
    EXPECT_FLOAT_EQ(page->canvasGroup()->alpha(), 1);
    EXPECT_FALSE(page->IsVisible());
    EXPECT_FALSE(Interactive(page));
    Frames(3);  // 0.6875 s
    EXPECT_FALSE(Interactive(page));
    Frames(1);  // 0.75 s
    EXPECT_TRUE(page->IsVisible());
    EXPECT_TRUE(Interactive(page));

    page->Hide(false);
    // Input closes within the Hide call, before the page has visibly faded; the canvas goes off
    // when the fade ends.
    EXPECT_FALSE(Interactive(page));
    Frames(4);
    EXPECT_FLOAT_EQ(page->canvasGroup()->alpha(), 0);
    EXPECT_FALSE(CanvasOn(page));
    EXPECT_FALSE(page->IsVisible());
}

TEST_F(PageTest, AFadePageThatIsNotInteractableTakesInputOnlyWhenShownAtOnce) {
    auto* page = Page<UIPageFade>("Fade");
    page->interactable = false;
    page->Initialize();
    page->Hide(true);
    page->Show(false);
    Seconds(2);
    EXPECT_TRUE(page->IsVisible());
    EXPECT_FALSE(Interactive(page));
    // Showing at once opens input even with interactable off, unlike the animated show above.
    page->Show(true);
    EXPECT_TRUE(Interactive(page));
    EXPECT_FLOAT_EQ(page->canvasGroup()->alpha(), 1);
}

TEST_F(PageTest, ANewShowStopsTheHideThatIsStillRunning) {
    auto* page = Page<UIPageFade>("Fade");
    page->Initialize();
    page->Show(true);
    page->Hide(false);
    Frames(2);  // half faded out
    page->Show(false);
    Seconds(2);  // long past the moment the old hide would have switched the canvas off
    EXPECT_TRUE(CanvasOn(page));
    EXPECT_FLOAT_EQ(page->canvasGroup()->alpha(), 1);
    EXPECT_TRUE(page->IsVisible());
    EXPECT_TRUE(Interactive(page));

    // And a hide stops a show that has not finished: no input comes back afterwards.
    page->Hide(true);
    page->Show(false);
    // 0.375 s is in the middle of the fade, before the show opens input at 0.75 s. That later step
    // must not run once the hide has begun.
    Frames(6);
    page->Hide(false);
    Seconds(2);
    EXPECT_FALSE(CanvasOn(page));
    EXPECT_FALSE(Interactive(page));
    EXPECT_FALSE(page->IsVisible());
}

TEST_F(PageTest, SlidePagesTravelTheInterfaceWidthAndAnnounceEachAnimatedSlide) {
    UIManager::SetWidth(720);
    auto* page = Page<UIPageSlide>("Slide");
    page->Initialize();
    int shows = 0, hides = 0;
    // Recorded inside the handler, since the canvas is off again by the time the slide has ended.
    // It shows that HidePage is raised while the page is still on screen.
    bool canvasOnAtHide = false;
    // The handles are kept for the whole test, as the handlers must stay subscribed and refer to
    // its locals.
    auto s1 = page->ShowPage.Subscribe([&] { ++shows; });
    auto s2 = page->HidePage.Subscribe([&] {
        ++hides;
        canvasOnAtHide = CanvasOn(page);
    });

    // An arbitrary offset that an instant show must leave alone.
    page->rectTransform()->SetAnchoredPosition({33, 0});
    page->Show(true);  // at once: no event, position kept
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(page->rectTransform()->anchoredPosition().x, 33);

    struct Case {
        Direction d;
        float showFrom, hideTo;
    };
    // Right enters from -720 and leaves at 720, Left the other way round. Up and Down use 720 for
    // both, still along x.
    for (Case c : {Case{Direction::Right, -720, 720}, Case{Direction::Left, 720, -720},
                   Case{Direction::Up, 720, 720}, Case{Direction::Down, 720, 720}}) {
        page->SetSlideDirection(c.d);
        page->Show(false);
        EXPECT_FLOAT_EQ(page->rectTransform()->anchoredPosition().x, c.showFrom);
        EXPECT_FALSE(Interactive(page));
        // The slide is over after 0.25 s, but input opens only after another 0.25 s.
        Frames(4);
        EXPECT_FLOAT_EQ(page->rectTransform()->anchoredPosition().x, 0);
        EXPECT_FALSE(Interactive(page));
        Frames(4);
        EXPECT_TRUE(Interactive(page));
        page->Hide(false);
        EXPECT_TRUE(canvasOnAtHide);
        Frames(4);
        EXPECT_FLOAT_EQ(page->rectTransform()->anchoredPosition().x, c.hideTo);
        EXPECT_FALSE(CanvasOn(page));
    }
    // One animated show and one animated hide for each of the four directions; the instant show
    // adds nothing.
    EXPECT_EQ(shows, 4);
    EXPECT_EQ(hides, 4);
}

TEST_F(PageTest, APopupGrowsFromNothingEveryTimeAndItsCloseButtonWaitsForTheShow) {
    // Built together, as a page document is: the popup finds its panel and button at creation.
    GameObject* panel = nullptr;
    Button* closeButton = nullptr;
    UIPagePopup* popup = nullptr;
    scene.Build([&] {
        GameObject* go = PageObject("Popup");
        panel = scene.CreateGameObject("Panel", go->transform());
        panel->AddComponent<RectTransform>();
        GameObject* close = scene.CreateGameObject("Close", panel->transform());
        close->AddComponent<RectTransform>();
        closeButton = close->AddComponent<Button>();
        popup = go->AddComponent<UIPagePopup>();
        // The fields are set before the callback returns, so they are in place when the popup
        // looks for its panel and button.
        popup->popup = panel->transform();
        popup->closeButton = closeButton;
        return go;
    });
    // The popup starts closed with its panel at scale 0, without the test calling Initialize or
    // Hide.
    EXPECT_FALSE(CanvasOn(popup));
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0);

    // The second round shows that growth starts from 0 again and not from the scale the first one
    // reached.
    for (int round = 0; round < 2; ++round) {
        popup->Show(false);
        EXPECT_FLOAT_EQ(popup->canvasGroup()->alpha(), 0);
        EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0);
        // Halfway through the 0.25 s show, so the scale must lie strictly between 0 and 1.
        Frames(2);
        EXPECT_GT(panel->transform()->localScale().x, 0);
        EXPECT_LT(panel->transform()->localScale().x, 1);
        closeButton->Click();  // before the show completes: nothing
        EXPECT_FALSE(closeButton->interactable());
        Frames(2);
        // Had the early click counted, the popup would be closing here instead of fully shown.
        EXPECT_TRUE(popup->IsVisible());
        EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 1);
        EXPECT_TRUE(closeButton->interactable());
        closeButton->Click();
        Frames(4);
        EXPECT_FALSE(popup->IsVisible());
        EXPECT_FALSE(CanvasOn(popup));
        EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0);
    }
}

// A page whose state is still None refuses to initialise, and a later Show is turned down with an
// error like that of a page lacking components.
TEST_F(PageTest, AGameStatePageWithoutAStateEndsUpUninitialised) {
    auto* page = Page<UIGameStatePage>("NoState");
    EXPECT_FALSE(page->Initialize());
    EXPECT_FALSE(page->IsInitialized());
    EXPECT_EQ(log.Count(LogLevel::Error, "Error in NoState, cannot assign 'None' to Game State value."), 1);
    page->Show(false);
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot open MenuPage NoState, it is not initialized."), 1);
}

}  // namespace
