// The home screen's leaderboard tab: onboarding once per installation, the player's star
// total, and the bubble after a cleared level.
#include "game/ui/HomeFixture.h"
#include "play/LevelController.h"
#include "ui/LeaderboardPageManager.h"
#include "ui/LeaderboardPopup.h"
#include "ui/UIManager.h"
#include "ui/UIPagePopup.h"
#include "ui/UIPageSlide.h"

using namespace home_test;

namespace {

// Fixture with a leaderboard tab, its onboarding popup, the notification bubble and the ranking
// popup. Tests store their preferences before BuildPage and then move the tab with Open and Close.
class LeaderboardPageTest : public HomeFixture {
protected:
    // May be called again after scene.reset(): it assigns all five pointers anew, and the old ones
    // dangle once their scene is gone.
    void BuildPage() {
        UIManager::SetWidth(720);
        Build(3, 1000, [&](GameObject* ui) {
            board = scene->CreateGameObject("Leaderboard", ui->transform())->AddComponent<LeaderboardPopup>();
            page = FadePage<UIPageSlide>(ui, "LeaderboardTab");
            page->Initialize();
            // Starts the tab hidden, so the first Open is a real change from closed to open.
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
            // Added once everything it refers to exists, and wired inside the same callback so no
            // frame runs with empty fields.
            manager = page->gameObject()->AddComponent<LeaderboardPageManager>();
            manager->page = page;
            manager->onboardingPopup = onboarding;
            manager->leaderboardButtonNotificationBubble = bubble;
            manager->leaderboardTransformParent = holder->transform();
        });
    }
    void Open() {
        // Animated on purpose: UIPageSlide raises ShowPage for an animated slide but not for one
        // done at once.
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
    // Puts the popup away before the second opening, so its canvas can only be on again if
    // onboarding was shown anew.
    onboarding->Hide(false);
    Frames(30);
    Close();
    Open();
    EXPECT_FALSE(onboarding->canvas()->enabled()) << "shown a second time in one run";

    // A new run on the same preference file.
    scene.reset();
    // Reads the preferences again from the same folder, so the flag must have been stored there
    // and not just held by the old scene.
    Prefs::Open(dataFolder);
    BuildPage();
    Open();
    EXPECT_FALSE(onboarding->canvas()->enabled()) << "shown again after a restart";
    // Skipping onboarding must not skip the ranking itself.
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
    // Two levels with 3 stars each and none stored for the third make the total of 6 expected
    // below.
    Prefs::SetInt("ProgressionData_L0__StarCount", 3);
    Prefs::SetInt("ProgressionData_L1__StarCount", 3);
    BuildPage();
    Open();
    EXPECT_EQ(board->PlayerStars(), 6);
    EXPECT_EQ(board->PopupKind(), LeaderboardPopupKind::Classic);
    // With a duration of 0 the rank appears at once instead of being counted up.
    EXPECT_FLOAT_EQ(board->data->rankCounterAnimationDuration, 0);
    EXPECT_TRUE(board->IsShown());
    Close();
    EXPECT_FALSE(board->IsShown());
}

TEST_F(LeaderboardPageTest, AClearedLevelRaisesTheBubbleUntilThePageIsOpened) {
    BuildPage();
    EXPECT_FALSE(bubble->activeSelf());
    // The bubble is checked on both sides of this event with no frame in between, so the handler
    // has to switch it on directly.
    LevelController::LevelClearEnd.Raise();
    EXPECT_TRUE(bubble->activeSelf());
    Open();
    EXPECT_FALSE(bubble->activeSelf());
}

namespace {

// The rows the ranking shows, read back from the popup's labels: rank and stars, best first.
std::vector<std::pair<int, int>> RowsShown(LeaderboardPopup* board) {
    std::vector<std::pair<int, int>> rows;
    GameObject* popup = board->popupObject();
    // Without a popup the result is empty, which the ranking test rejects before comparing rows.
    if (!popup) return rows;
    for (Transform* row : popup->transform()->children()) {
        // A prefix test: rfind with position 0 can match only at the start, so other children of
        // the popup are skipped.
        if (row->gameObject()->name().rfind("Row", 0) != 0) continue;
        int rank = 0, stars = 0;
        for (Transform* cell : row->children()) {
            auto* text = cell->gameObject()->GetComponent<Text>();
            if (!text) continue;
            // Skips the one character in front of the number, since stoi would throw on a label
            // that starts with a sign it cannot parse.
            if (cell->gameObject()->name() == "Rank") rank = std::stoi(text->text().substr(1));
            if (cell->gameObject()->name() == "Stars") stars = std::stoi(text->text());
        }
        rows.push_back({rank, stars});
    }
    return rows;
}

}  // namespace

// Star totals from stored progress, opened on the ranking tab and then won on: the player's rank
// never puts more stars below fewer, and the win popup and the tab show the same rank.
TEST_F(LeaderboardPageTest, TheRankingIsMonotonicInStarsAtEveryOpeningAndAfterEveryWin) {
    // Each case is a fresh installation. They cover no stars, a full 9, a win that adds nothing,
    // and kept ranks as far apart as 1 and 5000.
    struct Case {
        int storedStars;  // split over the three levels
        int keptRank;     // 0: no rank kept yet
        int winStars;     // stars of a win after the first opening
    } cases[] = {{0, 0, 3}, {6, 0, 1}, {6, 5000, 3}, {9, 0, 0}, {2, 40, 3}, {5, 1, 3}};
    // Fills the levels in order with at most 3 stars each: 5 becomes 3, 2 and 0, the clamp turning
    // the leftover -1 into 0. Totals above 9 would be cut, so stored and won stars together must
    // stay within 9.
    auto store = [](int stars) {
        for (int level = 0; level < 3; ++level, stars -= 3)
            Prefs::SetInt("ProgressionData_L" + std::to_string(level) + "__StarCount",
                          std::clamp(stars, 0, 3));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stars " << c.storedStars << ", kept " << c.keptRank);
        // The old scene goes before the preferences are wiped, so nothing of the previous case is
        // alive when the next one is built.
        scene.reset();
        Prefs::DeleteAll();
        store(c.storedStars);
        // Leaves the key out for 0, so that case starts with no kept rank at all.
        if (c.keptRank) Prefs::SetInt(LeaderboardPopup::PLAYER_RANK_KEY, c.keptRank);
        BuildPage();
        std::vector<int> ranks;
        // Checks one opening and records its rank: ranks rise by one from row to row, stars do not
        // rise on the way down, and the player's row carries the expected stars.
        auto check = [&](int stars) {
            ASSERT_EQ(board->PlayerStars(), stars);
            const auto rows = RowsShown(board);
            ASSERT_FALSE(rows.empty());
            for (size_t i = 1; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].first, rows[i - 1].first + 1);
                EXPECT_LE(rows[i].second, rows[i - 1].second)
                    << "row #" << rows[i].first << " under more stars";
            }
            bool found = false;
            for (auto& [rank, rowStars] : rows)
                if (rank == board->DisplayedRank()) found = rowStars == stars;
            EXPECT_TRUE(found) << "the player's row is not at rank " << board->DisplayedRank();
            // A smaller number is a better rank. The kept rank may beat what the stars earn, as
            // with rank 1 and 5 stars, but must not be worse.
            EXPECT_LE(board->DisplayedRank(), LeaderboardPopup::RankForStars(stars));
            ranks.push_back(board->DisplayedRank());
        };
        Open();
        check(c.storedStars);
        Close();
        Open();  // a second opening shows the same rank
        check(c.storedStars);
        EXPECT_EQ(ranks[0], ranks[1]);
        Close();
        // A win adds stars: the win popup counts to the new rank, and the tab then shows it too.
        const int total = c.storedStars + c.winStars;
        board->SetPlayerStars(total);
        // No counting animation, so the popup's final rows are there without running frames.
        board->data->rankCounterAnimationDuration = 0;
        board->SetPopupKind(LeaderboardPopupKind::Small);
        board->ShowWithProgress();
        const int winRank = board->TargetRank();
        // Equal ranks are allowed, as a win may add no stars.
        EXPECT_LE(winRank, ranks[1]) << "more stars ranked lower";
        board->Hide();
        // The tab takes its total from stored progress, so the win has to be stored before it
        // opens again.
        store(total);
        Open();
        check(total);
        EXPECT_EQ(board->DisplayedRank(), winRank) << "the tab and the win popup disagree";
    }
    // More stars never rank lower, over the whole range.
    for (int stars = 1; stars <= 300; ++stars)
        EXPECT_LE(LeaderboardPopup::RankForStars(stars), LeaderboardPopup::RankForStars(stars - 1));
}
