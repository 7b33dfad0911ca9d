// The home screen's leaderboard tab: onboarding once per installation, the player's star
// total, and the bubble after a cleared level.
#include "game/ui/HomeFixture.h"
#include "play/LevelController.h"
#include "ui/LeaderboardPageManager.h"
#include "ui/LeaderboardPopup.h"
#include "ui/UIManager.h"
#include "ui/UIPage.h"

using namespace home_test;

namespace {

class LeaderboardPageTest : public HomeFixture {
protected:
    void BuildPage() {
        UIManager::SetWidth(720);
        Build(3, 1000, [&](GameObject* ui) {
            board = scene->CreateGameObject("Leaderboard", ui->transform())->AddComponent<LeaderboardPopup>();
            page = FadePage<UIPageSlide>(ui, "LeaderboardTab");
            page->Initialize();
            page->Hide(true);
            GameObject* popupObject = scene->CreateGameObject("Onboarding", ui->transform());
            popupObject->AddComponent<Canvas>();
            popupObject->AddComponent<RectTransform>()->Stretch();
            popupObject->AddComponent<CanvasGroup>();
            GameObject* panel = scene->CreateGameObject("Panel", popupObject->transform());
            AddRect(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 500});
            onboarding = popupObject->AddComponent<UIPagePopup>();
            onboarding->popup = panel->transform();
            bubble = scene->CreateGameObject("Bubble", ui->transform());
            AddRect(bubble, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
            bubble->SetActive(false);
            GameObject* holder = scene->CreateGameObject("Ranking", page->transform());
            AddRect(holder, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            manager = page->gameObject()->AddComponent<LeaderboardPageManager>();
            manager->page = page;
            manager->onboardingPopup = onboarding;
            manager->leaderboardButtonNotificationBubble = bubble;
            manager->leaderboardTransformParent = holder->transform();
        });
    }
    void Open() {
        page->Show(false);
        Frames(40);
    }
    void Close() {
        page->Hide(false);
        Frames(40);
    }

    LeaderboardPopup* board = nullptr;
    UIPageSlide* page = nullptr;
    UIPagePopup* onboarding = nullptr;
    GameObject* bubble = nullptr;
    LeaderboardPageManager* manager = nullptr;
};

}  // namespace

TEST_F(LeaderboardPageTest, OnboardingShowsOnceAcrossRestartsOfTheGame) {
    BuildPage();
    Open();
    EXPECT_TRUE(onboarding->canvas()->enabled());
    EXPECT_EQ(Prefs::GetInt("DidShowLeaderboardOnboarding"), 1);
    onboarding->Hide(false);
    Frames(30);
    Close();
    Open();
    EXPECT_FALSE(onboarding->canvas()->enabled()) << "shown a second time in one run";

    // A new run on the same preference file.
    scene.reset();
    Prefs::Open(dataFolder);
    BuildPage();
    Open();
    EXPECT_FALSE(onboarding->canvas()->enabled()) << "shown again after a restart";
    EXPECT_TRUE(board->IsShown());
}

TEST_F(LeaderboardPageTest, AStoredFlagOtherThanOneCountsAsNotShown) {
    Prefs::SetInt("DidShowLeaderboardOnboarding", 2);
    BuildPage();
    Open();
    EXPECT_TRUE(onboarding->canvas()->enabled());
    EXPECT_EQ(Prefs::GetInt("DidShowLeaderboardOnboarding"), 1);
}

TEST_F(LeaderboardPageTest, RanksThePlayerByTheirStarTotalAtOnce) {
    Prefs::SetInt("ProgressionData_L0__StarCount", 3);
    Prefs::SetInt("ProgressionData_L1__StarCount", 3);
    BuildPage();
    Open();
    EXPECT_EQ(board->PlayerStars(), 6);
    EXPECT_EQ(board->PopupKind(), LeaderboardPopupKind::Classic);
    EXPECT_FLOAT_EQ(board->data->rankCounterAnimationDuration, 0);
    EXPECT_TRUE(board->IsShown());
    Close();
    EXPECT_FALSE(board->IsShown());
}

TEST_F(LeaderboardPageTest, AClearedLevelRaisesTheBubbleUntilThePageIsOpened) {
    BuildPage();
    EXPECT_FALSE(bubble->activeSelf());
    LevelController::LevelClearEnd.Raise();
    EXPECT_TRUE(bubble->activeSelf());
    Open();
    EXPECT_FALSE(bubble->activeSelf());
}
