// The game's interface as the player meets it: the real page tree built from assets/ui, in the
// real game scene, headless.
#include <gtest/gtest.h>

#include "assembly/Game.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/GameSettings.h"
#include "game/levels/LevelsTestSupport.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"
#include "ui/LeaderboardPopup.h"
#include "ui/LevelNumberUI.h"
#include "ui/ObjectivesUI.h"
#include "ui/UIEndWinController.h"
#include "ui/UIManager.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

// A tick is a fortieth of a second, so the waits used below are whole numbers of ticks: 0.25 s is
// 10, 1.2 s is 48, 3.5 s is 140.
constexpr float Frame = 0.025f;

// Runs a whole Game for each test. SetUp leaves `game` null because each test calls Start itself
// with the catalogue it needs. The tests then drive the game mostly by raising its own events, let
// time pass with Frames or Seconds, and read the outcome from the page tree.
class InterfaceTest : public levels_test::DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        Log::SetConsole(false);
    }
    // The game is destroyed first, while the base fixture's set-up still stands; the other two
    // lines undo SetUp in reverse order.
    void TearDown() override {
        game.reset();
        Log::SetConsole(true);
        DataFolderTest::TearDown();
    }
    // Without an argument the option stays null and the game runs on its bundled catalogue. The
    // single tick lets the first frame run before the test looks at anything.
    void Start(std::shared_ptr<LevelDataContainer> catalogue = nullptr) {
        GameOptions options;
        options.catalogue = std::move(catalogue);
        std::string error;
        game = Game::Create(options, error);
        ASSERT_NE(game, nullptr) << error;
        game->Tick(Frame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Tick(Frame);
    }
    // As a float, Frame is a little above 0.025, so 3.5 / Frame falls just short of 140. Adding
    // 0.5 before the cast gives 140 ticks, where plain truncation would give 139.
    void Seconds(double s) { Frames(static_cast<int>(s / Frame + 0.5)); }

    // GetPage hands the page back through its second argument. It starts as null, so a state for
    // which nothing is written gives null and not an undefined pointer.
    UIGameStatePage* PageFor(GameState state) const {
        UIGameStatePage* page = nullptr;
        game->uiManager()->GetPage(state, page);
        return page;
    }
    // Walks down from the state's page one child name at a time: "Safe/Objectives/Moves" looks up
    // Safe, then Objectives under it, then Moves under that. A name that is not there ends the
    // walk, fails the test with the full path and returns null.
    GameObject* Find(GameState state, const char* path) const {
        Transform* t = PageFor(state)->transform();
        std::string_view rest = path;
        while (t && !rest.empty()) {
            size_t slash = rest.find('/');
            t = t->Find(rest.substr(0, slash));
            // The last name has no slash after it, so the rest becomes empty and the loop ends.
            // Without this case npos + 1 would wrap to 0 and the same name would be looked up
            // again under itself.
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        EXPECT_NE(t, nullptr) << path;
        return t ? t->gameObject() : nullptr;
    }
    // A missing object gives null here, and Find has already recorded the failure with its path.
    template <typename T>
    T* Get(GameState state, const char* path) const {
        GameObject* go = Find(state, path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // Alpha must be exactly 1, so a page that is still fading does not count as taking input even
    // when its canvas and group are on.
    static bool TakesInput(UIPage* p) {
        return p->canvas()->enabled() && p->canvasGroup()->alpha() == 1 && p->canvasGroup()->interactable();
    }
    // Starts the current level by raising the event, with no button click. Tests that look at the
    // intro itself raise the event on their own, since this wait would carry them past it.
    void Play() {
        HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
        Seconds(3.5);  // the page has faded in and the intro has ended
    }

    // Exists before Start builds the game, so messages from start-up are counted too. A test that
    // cares about one step alone calls Clear just before it.
    LogCapture log;
    std::unique_ptr<Game> game;
};

// Two levels, each of two objectives (blue cards and simple boxes), on the plain board.
std::shared_ptr<LevelDataContainer> TwoLevels(int moves = 12) {
    LevelAssetLoader loader;
    std::vector<std::shared_ptr<LevelData>> levels;
    // The two levels differ only in the string T0 or T1. Seed, moves and objectives are the same,
    // so tests tell them apart by index or pointer.
    for (int i = 0; i < 2; ++i)
        levels.push_back(levels_test::MakeLevel(loader, "T" + std::to_string(i), R"({"seed": 5, "boardCardCount": 0,
            "maxMoveCount": )" + std::to_string(moves) + R"(, "levelEnvironmentTemplate": "Board",
            "cardSpawnDatas": [{"cardData": {"type": "Default", "value": "Blue"}}],
            "objectives": [{"cardData": {"type": "Default", "value": "Blue"}, "targetAmount": 8},
                           {"cardData": {"type": "SimpleBox", "value": "None"}, "targetAmount": 2}]})"));
    return std::make_shared<LevelDataContainer>(std::move(levels));
}

TEST_F(InterfaceTest, TheGameStartsOnItsHomePageWithEveryPageRegisteredAndNoComplaint) {
    Start();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Texts(LogLevel::Error).empty() ? "" : log.Texts(LogLevel::Error)[0]);
    EXPECT_TRUE(game->uiManager()->CheckAllGameStatePages());
    EXPECT_EQ(UIManager::CurrentPage(), PageFor(GameState::Home));
    EXPECT_TRUE(TakesInput(PageFor(GameState::Home)));  // the first page: at once, no fade
    for (GameState s : {GameState::InGame, GameState::EndWin, GameState::EndLose})
        EXPECT_FALSE(PageFor(s)->canvas()->enabled()) << ToString(s);
    EXPECT_GT(UIManager::Width(), 0);
    // A first run: the progression strip (on the home page) shows 1 to 5 with the first marked.
    auto* strip = Find(GameState::Home, "Safe/Tabs/LevelsTab/Progress/Steps")->GetComponent<ProgressionUI>();
    // Fatal on a mismatch, because the lines below index elements 0 and 4.
    ASSERT_EQ(strip->elements().size(), 5u);
    EXPECT_EQ(strip->elements()[0]->text->text(), "1");
    EXPECT_EQ(strip->elements()[4]->text->text(), "5");
    ASSERT_NE(strip->arrowParent, nullptr);
    // The mark is a matter of parenting: the step that holds the arrow's parent object as its
    // child is the marked one.
    EXPECT_EQ(strip->arrowParent->transform()->parent(), strip->elements()[0]->transform());
}

TEST_F(InterfaceTest, TheLevelListShowsOnlyWholeCells) {
    // The bundled catalogue, the first level focused at the list's end: every cell in view is
    // whole, none a sliver under the progress panel.
    Start();
    Frames(2);
    auto* list = Find(GameState::Home, "Safe/Tabs/LevelsTab/List")->GetComponent<RectTransform>();
    auto* scroller = list->gameObject()->GetComponent<RecyclingList>();
    ASSERT_GT(scroller->numberOfCells(), 4);
    const Rect view = list->screenRect();
    int whole = 0;
    for (CellView* cell : scroller->activeCellViews()) {
        const Rect r = cell->gameObject()->GetComponent<RectTransform>()->screenRect();
        // Active cells may lie outside the view, so those are skipped first. All comparisons allow
        // half a unit for rounding: with the view's bottom at 100, a cell spanning 20 to 100.4 is
        // out of view, one starting at 99.6 counts as whole, and one spanning 60 to 140 fails as
        // cut.
        if (r.yMax() <= view.yMin() + 0.5f || r.yMin() >= view.yMax() - 0.5f) continue;  // out of view
        EXPECT_GE(r.yMin(), view.yMin() - 0.5f) << "cell " << cell->dataIndex << " is cut at the bottom";
        EXPECT_LE(r.yMax(), view.yMax() + 0.5f) << "cell " << cell->dataIndex << " is cut at the top";
        ++whole;
    }
    // Keeps the test from passing on an empty view, where the loop above would have checked
    // nothing.
    EXPECT_GE(whole, 2);
}

TEST_F(InterfaceTest, PlayingShowsTheObjectivesWithTheirTintsAndTheIntroRunsOnItsTimes) {
    Start(TwoLevels());
    auto* panel = Find(GameState::InGame, "Safe/Objectives")->GetComponent<ObjectivesUI>();
    auto* rect = panel->gameObject()->GetComponent<RectTransform>();
    auto* home = Get<Image>(GameState::InGame, "Safe/Home");

    // No tick runs from here to the first Seconds call, so the panel's place, the counter and the
    // slots must all be set by the listeners inside Raise.
    HomeLevelSelector::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, panel->initialPosition);
    EXPECT_FLOAT_EQ(home->alpha(), 0);
    EXPECT_EQ(panel->moveCountText->text(), "12");
    // Two objectives: two slots shown, the other two hidden.
    ASSERT_EQ(panel->objectiveUIs.size(), 4u);
    EXPECT_TRUE(panel->objectiveUIs[0]->gameObject()->activeSelf());
    EXPECT_TRUE(panel->objectiveUIs[1]->gameObject()->activeSelf());
    EXPECT_FALSE(panel->objectiveUIs[2]->gameObject()->activeSelf());
    EXPECT_FALSE(panel->objectiveUIs[3]->gameObject()->activeSelf());
    // A colour card takes its colour, a box stays white.
    EXPECT_EQ(panel->objectiveUIs[0]->image->color(), GameSettings::Instance()->ValueToRealColor(CardValue::Blue));
    EXPECT_EQ(panel->objectiveUIs[1]->image->color(), Color::White());
    EXPECT_EQ(panel->objectiveUIs[1]->image->sprite(), "card_simple_box");
    EXPECT_EQ(panel->objectiveUIs[0]->amountText->text(), "8");

    // Time since the raise, as the waits add up: at 0.75 s the panel has reached the middle, at
    // 1.95 s it is still held there, at 2.7 s it has arrived at its final place. The home button
    // is still hidden at 2.7 s and fully shown at 2.95 s.
    Seconds(0.75);
    EXPECT_NEAR(rect->anchoredPosition().y, panel->middlePosition, 1);
    Seconds(1.2);
    EXPECT_NEAR(rect->anchoredPosition().y, panel->middlePosition, 1);
    Seconds(0.75);
    EXPECT_NEAR(rect->anchoredPosition().y, panel->finalPosition, 1);
    EXPECT_FLOAT_EQ(home->alpha(), 0);
    Seconds(0.25);
    EXPECT_FLOAT_EQ(home->alpha(), 1);
    EXPECT_FLOAT_EQ(panel->background->alpha(), 0);
    EXPECT_TRUE(TakesInput(PageFor(GameState::InGame)));
    EXPECT_FALSE(PageFor(GameState::Home)->canvas()->enabled());
}

TEST_F(InterfaceTest, TheMovesBannerComesOnceAtFiveAndTheCounterNeverShowsLessThanNothing) {
    Start(TwoLevels(7));
    Play();
    LevelData* level = LevelManager::CurrentLevelData();
    auto* warning = Find(GameState::InGame, "MovesWarning")->GetComponent<UIMovesLeftWarning>();
    auto* banner = warning->gameObject()->GetComponent<RectTransform>();
    auto* counter = Get<Text>(GameState::InGame, "Safe/Objectives/Moves/Count");
    EXPECT_EQ(Get<Text>(GameState::InGame, "MovesWarning/Label")->text(), "5 moves left!");

    // From 7 to 6 nothing may move: after four ticks the banner is still exactly at its resting
    // place, y = 0.
    level->DecrementMoveCount();  // 6
    Frames(4);
    EXPECT_FLOAT_EQ(banner->anchoredPosition().y, 0);
    level->DecrementMoveCount();  // 5
    Seconds(0.75);
    EXPECT_NEAR(banner->anchoredPosition().y, warning->middlePosition, 1);
    // 2.5 s after the count reached 5 the banner has slid in, waited and returned to rest.
    Seconds(1.75);
    EXPECT_NEAR(banner->anchoredPosition().y, 0, 1);
    level->DecrementMoveCount();  // 4: no second banner
    Seconds(0.5);
    EXPECT_NEAR(banner->anchoredPosition().y, 0, 1);
    EXPECT_EQ(counter->text(), "4");
    // The counter is read with no tick in between, so its text changes within the call, and a
    // count below zero is shown as 0.
    level->SetMoveCount(-2);
    EXPECT_EQ(counter->text(), "0");
}

TEST_F(InterfaceTest, TheMovesBannerSaysWhatTheCounterReadsAndGoesWhenItChanges) {
    Start(TwoLevels(7));
    Play();
    LevelData* level = LevelManager::CurrentLevelData();
    auto* warning = Find(GameState::InGame, "MovesWarning")->GetComponent<UIMovesLeftWarning>();
    auto* counter = Get<Text>(GameState::InGame, "Safe/Objectives/Moves/Count");
    auto* label = Get<Text>(GameState::InGame, "MovesWarning/Label");
    // rfind with position 0 matches only at the start of the label, so a count of 5 does not
    // accept "15 moves left!". Stopping before the plural s lets the same check serve "1 move" as
    // well as "5 moves".
    auto says = [&](const std::string& count) { return label->text().rfind(count + " move", 0) == 0; };
    // Fast taps: 5, then 4 and 3 while the banner is still sliding in or shown.
    level->SetMoveCount(5);
    Seconds(0.5);
    ASSERT_TRUE(warning->IsOut());
    for (int moves : {4, 3}) {
        level->SetMoveCount(moves);
        // Checked on each of 30 ticks, 0.75 s in all. While the banner is out, its label must
        // agree with the counter, so it may either follow the new count or leave. By the end of
        // the run it must have left.
        for (int frame = 0; frame < 30; ++frame) {
            Frames(1);
            EXPECT_TRUE(!warning->IsOut() || says(counter->text())) << label->text() << " over " << counter->text();
        }
        EXPECT_FALSE(warning->IsOut()) << "still in view at " << moves;
    }
    // Up again at 5 after a restart, then play ends while it shows: it goes with play.
    level->SetMoveCount(6);
    level->SetMoveCount(5);
    Seconds(1);
    ASSERT_TRUE(warning->IsOut());
    EXPECT_EQ(label->text(), "5 moves left!");
    // The count is still 5 here, so it is the end of play and not a new count that sends the
    // banner away.
    LevelController::LevelFail.Raise();
    Seconds(0.5);
    EXPECT_FALSE(warning->IsOut());
}

// The same drop from 7 to 5 that brings the banner during play, made on the level that is already
// current while the home page shows. The banner must not leave y = 0.
TEST_F(InterfaceTest, TheMovesBannerStaysAwayOutsidePlay) {
    Start(TwoLevels(7));
    ASSERT_EQ(GameManager::CurrentState(), GameState::Home);
    auto* banner = Find(GameState::InGame, "MovesWarning")->GetComponent<RectTransform>();
    LevelManager::CurrentLevelData()->SetMoveCount(5);
    Seconds(1);
    EXPECT_FLOAT_EQ(banner->anchoredPosition().y, 0);
}

TEST_F(InterfaceTest, MoreObjectivesThanSlotsIsOneErrorAndTheSlotsStayAsTheyWere) {
    LevelAssetLoader loader;
    std::string objectives;
    // Five objectives for a panel of four slots, one more than fits. The comma goes before every
    // entry but the first, which keeps the JSON array valid.
    for (int i = 0; i < 5; ++i)
        objectives += std::string(i ? "," : "") + R"({"cardData": {"type": "Default", "value": "Red"}, "targetAmount": 3})";
    auto wide = levels_test::MakeLevel(loader, "Wide", R"({"seed": 5, "boardCardCount": 0, "maxMoveCount": 9,
        "levelEnvironmentTemplate": "Board", "cardSpawnDatas": [{"cardData": {"type": "Default", "value": "Red"}}],
        "objectives": [)" + objectives + "]}");
    // The two-objective levels come first, so the panel starts out filled from one of them, with
    // slots 2 and 3 hidden. That is the state the failed change must leave alone.
    auto catalogue = TwoLevels();
    std::vector<std::shared_ptr<LevelData>> levels{catalogue->LevelDatas().begin(), catalogue->LevelDatas().end()};
    levels.push_back(wide);
    Start(std::make_shared<LevelDataContainer>(levels));
    auto* panel = Find(GameState::InGame, "Safe/Objectives")->GetComponent<ObjectivesUI>();
    // Drops what start-up logged, so that the counts below cover only the wide level.
    log.Clear();
    HomeLevelSelector::ClickedPlayButton.Raise(wide.get());
    EXPECT_EQ(log.Count(LogLevel::Error, "Not enough objective UIs to display all objectives."), 1);
    EXPECT_FALSE(panel->objectiveUIs[2]->gameObject()->activeSelf());  // still as the first level left it
    // A count on the wide level touches only the slots there are.
    wide->ObjectivesController()->_objectives[4]->SetRemaining(0);
    ObjectivesController::OnUpdate.Raise(wide->ObjectivesController());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(InterfaceTest, TheWinPageNamesTheLevelFromOneAndLightsItsStarsOnTime) {
    struct Case {
        int movesLeft;
        int stars;
    };
    // The counts lie on both sides of each change in stars: none left gives one star, 1 and 2 give
    // two, 3 gives three, and 30 still gives three.
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{30, 3}}) {
        SCOPED_TRACE(c.movesLeft);
        // A fresh player each time: after a win the game would come back on level 2.
        Orbel::Prefs::DeleteAll();
        Start(TwoLevels(40));
        Play();
        // The win follows with no tick in between, so play gets no frame in which to react to a
        // count of 0.
        LevelManager::CurrentLevelData()->SetMoveCount(c.movesLeft);
        LevelController::LevelClearEnd.Raise();
        ASSERT_EQ(GameManager::CurrentState(), GameState::EndWin);
        auto* win = Find(GameState::EndWin, "Safe/Controller")->GetComponent<UIEndWinController>();
        EXPECT_EQ(win->winText->text(), "Level 1 cleared!");
        EXPECT_EQ(win->remainingMovesText->text(), "Moves left: " + std::to_string(c.movesLeft));
        ASSERT_EQ(win->starControllers.size(), 3u);
        // Every star waits at scale 0; star i starts its pop-in at 0.4 + 0.5 i seconds.
        for (UIStar* s : win->starControllers) EXPECT_FLOAT_EQ(s->onImage->transform()->localScale().x, 0);
        // Each star is read at the moment it is due to start and again 0.5 s later, which is when
        // the next one is due. Star 1 is read at 0.9 s, where it must still be under 0.05, and at
        // 1.4 s, where it must be near 1.
        Seconds(0.4);
        for (int i = 0; i < 3; ++i) {
            UIStar* s = win->starControllers[static_cast<size_t>(i)];
            EXPECT_LT(s->onImage->transform()->localScale().x, 0.05f) << "star " << i << " early";
            Seconds(0.5);
            // All three images grow to full scale, earned or not. What sets an unearned star apart
            // is that its image is disabled: with one star won, stars 1 and 2 reach scale 1
            // unseen.
            EXPECT_NEAR(s->onImage->transform()->localScale().x, 1, 0.02) << "star " << i;
            EXPECT_EQ(s->IsActivated(), i < c.stars);
            EXPECT_EQ(s->onImage->enabled(), i < c.stars);
        }
        // The leaderboard popup shows the star total under the win page, small.
        LeaderboardPopup* board = game->leaderboard();
        ASSERT_TRUE(board->IsShown());
        EXPECT_EQ(board->PopupKind(), LeaderboardPopupKind::Small);
        EXPECT_TRUE(board->popupObject()->transform()->IsChildOf(win->leaderboardParent));
        EXPECT_EQ(board->PlayerStars(), c.stars);  // the win's stars were kept before the page read them
        // Start builds the next game before its assignment frees the old one, so without this
        // reset two games would exist at once. It also ends this game before the next round
        // deletes the prefs.
        game.reset();
    }
}

TEST_F(InterfaceTest, FromTheWinClearOnTheInGameButtonsWaitForTheNextLevel) {
    Start(TwoLevels());
    Play();
    auto* home = Get<Button>(GameState::InGame, "Safe/Home");
    auto* replay = Get<Button>(GameState::InGame, "Safe/Replay");
    EXPECT_TRUE(home->IsInteractable());
    int loads = 0;
    // Subscribed after Play, so only loads from here on are counted. The handle is declared after
    // `loads` and therefore destroyed before it, so the listener never outlives the counter it
    // refers to.
    Subscription counting = LevelManager::OnLoadLevelData.Subscribe([&](LevelData*) { ++loads; });

    LevelController::LevelClearStart.Raise();
    EXPECT_FALSE(home->IsInteractable());
    EXPECT_FALSE(replay->IsInteractable());
    // Clicking the closed buttons directly must have no effect: no level is loaded and the state
    // does not change.
    replay->Click();
    home->Click();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);

    LevelController::LevelClearEnd.Raise();
    Seconds(1);
    Get<Button>(GameState::EndWin, "Safe/Card/Restart")->Click();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
    EXPECT_TRUE(home->interactable());
    EXPECT_TRUE(replay->interactable());

    // The last move spent closes them too, until the loss page's restart loads the level.
    LevelManager::CurrentLevelData()->SetMoveCount(0);
    EXPECT_FALSE(home->interactable());
    LevelController::LevelFail.Raise();
    Seconds(1);
    Get<Button>(GameState::EndLose, "Safe/Card/Restart")->Click();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(home->interactable());
}

TEST_F(InterfaceTest, ContinueGoesOnToTheNextLevelAndHomeAfterTheLastOne) {
    // The test keeps its own reference to the catalogue so that it can compare the current level
    // with the catalogue's entries by pointer.
    auto catalogue = TwoLevels();
    Start(catalogue);
    Play();
    LevelController::LevelClearEnd.Raise();
    auto* next = Get<ButtonWithText>(GameState::EndWin, "Safe/Card/Continue");
    EXPECT_EQ(next->Text()->text(), "Continue");
    Seconds(1);
    next->Click();
    EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
    EXPECT_EQ(LevelManager::CurrentLevelData(), catalogue->GetLevelData(1));

    Seconds(3);
    LevelController::LevelClearEnd.Raise();
    EXPECT_EQ(Get<Text>(GameState::EndWin, "Safe/Card/Title")->text(), "Level 2 cleared!");
    EXPECT_EQ(next->Text()->text(), "Home");
    Seconds(1);
    int loads = 0;
    Subscription counting = LevelManager::OnLoadLevelData.Subscribe([&](LevelData*) { ++loads; });
    // With no level after the second, the same button leads home and loads nothing, unlike the
    // first time, when it moved on to the level at index 1.
    next->Click();
    EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
    EXPECT_EQ(loads, 0);
    Seconds(1);
    EXPECT_TRUE(TakesInput(PageFor(GameState::Home)));
    EXPECT_FALSE(PageFor(GameState::EndWin)->canvas()->enabled());
    // The home page's strip follows the player's progress: two levels won, the third marked.
    auto* strip = Find(GameState::Home, "Safe/Tabs/LevelsTab/Progress/Steps")->GetComponent<ProgressionUI>();
    // Progress may point past the catalogue: with both of its two levels won, the strip still
    // marks a third step.
    EXPECT_EQ(strip->arrowParent->transform()->parent(), strip->elements()[2]->transform());
    EXPECT_EQ(strip->elements()[2]->text->text(), "3");
    // The in-game label names the level played, here the first one again.
    HomeLevelSelector::ClickedPlayButton.Raise(catalogue->GetLevelData(0));
    EXPECT_EQ(Get<Text>(GameState::InGame, "Safe/Objectives/LevelTab/Label")->text(), "Level 1");
}

// A value of None on a Default card means no particular colour. It must come out as plain white
// and not as a failed colour lookup that logs an error.
TEST_F(InterfaceTest, AnObjectiveOnCardsOfAnyColourShowsTheUntintedPictureWithoutComplaint) {
    LevelAssetLoader loader;
    auto any = levels_test::MakeLevel(loader, "Any", R"({"seed": 5, "boardCardCount": 0, "maxMoveCount": 9,
        "levelEnvironmentTemplate": "Board", "cardSpawnDatas": [{"cardData": {"type": "Default", "value": "Red"}}],
        "objectives": [{"cardData": {"type": "Default", "value": "None"}, "targetAmount": 30}]})");
    Start(std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{any}));
    log.Clear();
    HomeLevelSelector::ClickedPlayButton.Raise(any.get());
    auto* panel = Find(GameState::InGame, "Safe/Objectives")->GetComponent<ObjectivesUI>();
    EXPECT_EQ(panel->objectiveUIs[0]->image->color(), Color::White());
    EXPECT_EQ(panel->objectiveUIs[0]->image->sprite(), "card_default");
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << (log.Texts(LogLevel::Error).empty() ? "" : log.Texts(LogLevel::Error)[0]);
}

}  // namespace
