// Tutorial overlays and the information menu.
#include "cards/CardMatchData.h"
#include "game/ui/HomeFixture.h"
#include "play/LevelController.h"
#include "ui/TutorialUI.h"
#include "ui/UIMultiPageInformationMenu.h"

using namespace home_test;

namespace {

// Fixture for a tap hint tied to one level. Each test builds the interface with its own delays,
// starts play through the event ClickedPlayButton, steps frames, then reads the hint. The canvas
// is already enabled during the fade-in, while IsVisible stays false until the hint is fully
// shown, so the tests use the pair to tell "appearing" from "shown".
class TutorialTest : public HomeFixture {
protected:
    // Must run before Play, which needs the catalogue, and before any read of tutorial, which is
    // null until the callback has run. The hint's settings are written inside the callback, before
    // the first frame is stepped.
    void BuildWithTutorial(int levelIndex, float showDelay, float introDuration = 0) {
        Build(3, 1000, [&](GameObject* ui) {
            tutorial = FadePage<TapToBlastTutorialUI>(ui, "TapHint");
            tutorial->levelIndex = levelIndex;
            tutorial->showDelay = showDelay;
            tutorial->introDuration = introDuration;
        });
        Frames(30);  // the creation fade-out is over
    }
    // Converts to 60 frames a second, and the added half rounds to the nearest frame instead of
    // truncating: 0.65 s gives 39 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    void Play(int level) { HomeLevelSelector::ClickedPlayButton.Raise(catalogue->GetLevelData(level)); }
    // True during a fade as well, as soon as alpha leaves zero; use IsVisible to ask for the fully
    // shown hint.
    bool Shown() const { return tutorial->canvas()->enabled() && tutorial->canvasGroup()->alpha() > 0; }

    TapToBlastTutorialUI* tutorial = nullptr;
};

}  // namespace

TEST_F(TutorialTest, ShowsAfterItsDelayOnlyOnItsLevel) {
    // Level 1 is played here without level 0 having been won, so the stored unlock flags are set
    // before the interface is built.
    for (int i = 0; i < 3; ++i) Prefs::SetInt("ProgressionData_L" + std::to_string(i) + "__Unlocked", 1);
    BuildWithTutorial(0, 1);
    Play(1);
    // Twice the 1 s delay, so a hint that ignored the level would be up by now. The pending check
    // below also rules out one that is merely late.
    Seconds(2);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tutorial->IsShowPending());

    GoHomeButton::Clicked.Raise();
    Play(0);
    Seconds(0.9f);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    // The fade is caught halfway: 0.9 + 0.6 = 1.5 s is past the 1 s delay, yet the hint is not
    // fully shown before the next step to 1.8 s.
    Seconds(0.6f);  // 1.5 s: fading in
    EXPECT_TRUE(tutorial->canvas()->enabled());
    EXPECT_FALSE(tutorial->IsVisible());
    Seconds(0.3f);  // 1.8 s: fully shown
    EXPECT_TRUE(tutorial->IsVisible());
    EXPECT_FLOAT_EQ(tutorial->canvasGroup()->alpha(), 1);
}

TEST_F(TutorialTest, NeverCatchesTheTapsItAsksFor) {
    BuildWithTutorial(0, 0.5f);
    Play(0);
    Seconds(2);
    // Without this the two flags could be read from a hint that never appeared, which would prove
    // nothing about the shown one.
    ASSERT_TRUE(tutorial->IsVisible());
    EXPECT_FALSE(tutorial->canvasGroup()->interactable());
    EXPECT_FALSE(tutorial->canvasGroup()->blocksRaycasts());
}

TEST_F(TutorialTest, AFinishedMatchHidesTheHintOnlyOnceFullyShown) {
    BuildWithTutorial(0, 0.5f);
    Play(0);
    Seconds(1.0f);  // appearing, not yet visible
    // This match comes 0.5 s into the fade and must be ignored: the hint still has to reach full
    // visibility at 1.5 s. The empty match data will do, since the event itself is what counts
    // here.
    LevelController::OnCardMatchPostAnimation.Raise(nullptr, CardMatchData{});
    Seconds(0.5f);
    ASSERT_TRUE(tutorial->IsVisible());
    LevelController::OnCardMatchPostAnimation.Raise(nullptr, CardMatchData{});
    Seconds(0.5f);
    EXPECT_FALSE(tutorial->canvas()->enabled());
}

TEST_F(TutorialTest, ALevelLoadedBehindTheHomePageShowsNothing) {
    // Start-up loads the first level behind the home page: its tutorial must wait for play.
    BuildWithTutorial(0, 0.5f);
    // Six times the delay without a Play, so a wait started by the load itself would have run out.
    Seconds(3);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    // Going home during the delay cancels it too.
    Play(0);
    // 0.2 s is inside the 0.5 s delay, so going home has a pending wait to cancel.
    Seconds(0.2f);
    GoHomeButton::Clicked.Raise();
    Seconds(3);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
}

TEST_F(TutorialTest, ARestartStartsTheWaitAgainAndHidesTheShownOne) {
    BuildWithTutorial(0, 1);
    Play(0);
    Seconds(0.8f);
    InGameRestartButton::Clicked.Raise();  // reloads level 0 during the wait
    // 1.6 s after the first Play but 0.8 s after the restart: a surviving first wait of 1 s would
    // have fired, the new one has not.
    Seconds(0.8f);
    EXPECT_FALSE(tutorial->canvas()->enabled()) << "the first wait was not cancelled";
    Seconds(1.2f);
    ASSERT_TRUE(tutorial->IsVisible());
    InGameRestartButton::Clicked.Raise();
    // Long enough for the shown hint to go, but short of the new 1 s wait, so the canvas must be
    // off in between.
    Seconds(0.4f);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    Seconds(1.6f);
    EXPECT_TRUE(tutorial->IsVisible());
}

TEST_F(TutorialTest, LeavingPlayTakesItDownEvenWhileItIsAppearing) {
    BuildWithTutorial(0, 0.5f);
    // Won while the hint is still fading in: it must not stay over the win page.
    Play(0);
    // 0.4 s into the fade-in; the two asserts below make sure the win really lands on a half-shown
    // hint.
    Seconds(0.9f);
    ASSERT_TRUE(tutorial->canvas()->enabled());
    ASSERT_FALSE(tutorial->IsVisible());
    LevelController::LevelClearEnd.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::EndWin);
    Seconds(0.5f);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    // Lost once fully shown, then home: down at once and nothing comes back.
    EndGameRestartButton::Clicked.Raise();
    // The restart from the end page begins a new wait, so the hint returns: 0.5 s of delay, then
    // the fade.
    Seconds(1.5f);
    ASSERT_TRUE(tutorial->IsVisible());
    LevelController::LevelFail.Raise();
    Seconds(0.5f);
    EXPECT_FALSE(tutorial->canvas()->enabled());
    GoHomeButton::Clicked.Raise();
    Seconds(3);
    EXPECT_FALSE(tutorial->canvas()->enabled());
}

TEST_F(TutorialTest, IsFullyShownAsTheObjectivesIntroEnds) {
    BuildWithTutorial(0, 0.5f, 3);
    Play(0);
    // Well past the 0.5 s delay, so it is the 3 s intro that still holds the hint back.
    Seconds(2.4f);
    EXPECT_FALSE(tutorial->canvas()->enabled()) << "up under the intro";
    // At 3.05 s the hint is already opaque, so its fade must run during the tail of the intro and
    // not begin after it.
    Seconds(0.65f);  // just past the intro's end
    ASSERT_TRUE(tutorial->canvas()->enabled());
    EXPECT_FLOAT_EQ(tutorial->canvasGroup()->alpha(), 1) << "still fading in after the intro";
}

TEST_F(HomeFixture, InformationMenuWalksItsPagesAndStartsOverWhenShownAgain) {
    UIMultiPageInformationMenu* menu = nullptr;
    std::vector<UIMultiPageInformationMenuPage*> pages;
    std::vector<Button*> buttons;
    Build(1, 1000, [&](GameObject* ui) {
        menu = FadePage<UIMultiPageInformationMenu>(ui, "Info");
        for (int i = 0; i < 3; ++i) {
            // Pages are children of the menu's own object, created in the order they are to be
            // walked.
            auto* page = FadePage<UIMultiPageInformationMenuPage>(menu->gameObject(), "Page" + std::to_string(i));
            GameObject* b = scene->CreateGameObject("Next", page->transform());
            AddRect(b, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
            b->AddComponent<Image>();
            page->button = b->AddComponent<Button>();
            pages.push_back(page);
            buttons.push_back(page->button);
        }
    });
    // Gives the index of the page showing when there is exactly one, otherwise a negative code: -1
    // for none, -3 for two, -4 for three. A page left behind by a change therefore fails the
    // comparison instead of passing as the first one found.
    auto shownPage = [&] {
        int shown = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (pages[i]->canvas()->enabled()) {
                shown = i;
                ++count;
            }
        return count == 1 ? shown : -1 - count;
    };
    menu->Show(false);
    // One second lets the page fades finish, since a page still fading out would be counted as
    // shown.
    Frames(60);
    EXPECT_EQ(shownPage(), 0);
    buttons[0]->Click();
    Frames(60);
    buttons[1]->Click();
    Frames(60);
    EXPECT_EQ(shownPage(), 2);
    EXPECT_EQ(menu->pageIndex(), 2);
    // The last page's button has no page to go to, so it closes the whole menu.
    buttons[2]->Click();
    Frames(60);
    EXPECT_EQ(shownPage(), -1) << "pages left shown past the last";
    EXPECT_FALSE(menu->canvas()->enabled());
    // The index stood at the last page when the menu closed; showing it again must begin from 0.
    menu->Show(false);
    Frames(60);
    EXPECT_EQ(shownPage(), 0);
}

TEST_F(HomeFixture, AnInformationPageWithoutAButtonSaysSo) {
    // Created before Build so that it catches what is logged while the interface is put together.
    LogCapture log;
    Build(1, 1000, [&](GameObject* ui) {
        auto* menu = FadePage<UIMultiPageInformationMenu>(ui, "Info");
        FadePage<UIMultiPageInformationMenuPage>(menu->gameObject(), "Lonely");
    });
    EXPECT_TRUE(log.Contains("No button found on this object Lonely."));
}

TEST_F(HomeFixture, TheDrawCardMenuOpensOnceOnAnEmptyBoardUpdateDuringPlay) {
    UIMultiPageInformationMenu* menu = nullptr;
    DrawCardTutorial* tutorial = nullptr;
    Build(2, 1000, [&](GameObject* ui) {
        menu = FadePage<UIMultiPageInformationMenu>(ui, "DrawCard");
        tutorial = menu->gameObject()->AddComponent<DrawCardTutorial>();
    });
    Frames(30);
    // Steps a second before looking, which covers both an opening and a closing fade; each call
    // therefore moves the game on.
    auto opened = [&] {
        Frames(60);
        return menu->canvas()->enabled();
    };
    const std::vector<CardMatchData> none;
    const std::vector<CardMatchData> some{CardMatchData::New()};
    // Outside play, or with matches on the board: nothing, and the flag stays unset.
    ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
    tutorial->OnBoardUpdate(none);
    EXPECT_FALSE(opened());
    HomeLevelSelector::ClickedPlayButton.Raise(catalogue->GetLevelData(0));
    ASSERT_EQ(GameManager::CurrentState(), GameState::InGame);
    tutorial->OnBoardUpdate(some);
    EXPECT_FALSE(opened());
    EXPECT_FALSE(DrawCardTutorial::DidShowTutorial());
    // The first empty update in play stores the flag and opens the menu.
    tutorial->OnBoardUpdate(none);
    EXPECT_TRUE(DrawCardTutorial::DidShowTutorial());
    EXPECT_EQ(Prefs::GetInt("DidShowDrawCardTutorial"), 1);
    EXPECT_TRUE(opened());
    // Closed by hand so that the next check can tell a new opening from the old one.
    menu->Hide(false);
    EXPECT_FALSE(opened());
    // Once stored, never again; a stored value other than 1 counts as not shown.
    tutorial->OnBoardUpdate(none);
    EXPECT_FALSE(opened());
    // The change is seen at once, so the flag is read from the stored value and not from a copy.
    // The next empty update opens the menu and overwrites the 2 with 1.
    Prefs::SetInt("DidShowDrawCardTutorial", 2);
    EXPECT_FALSE(DrawCardTutorial::DidShowTutorial());
    tutorial->OnBoardUpdate(none);
    EXPECT_TRUE(opened());
    EXPECT_EQ(Prefs::GetInt("DidShowDrawCardTutorial"), 1);
}
