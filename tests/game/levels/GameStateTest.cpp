/*
 * Runs the game's state machine in a bare scene, with a level manager and a statistics listener
 * beside it and no interface. Tests raise the events that buttons and level outcomes send, then
 * compare the recorded list of state changes with the expected one. Start has to come first,
 * because it creates the managers and runs the frame in which the initial state is entered. The
 * later tests check what else hangs on those events: the level loaded, the progress kept and the
 * play time measured.
 */
#include <gtest/gtest.h>

#include "LevelsTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "levels/GameDataListener.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"

using namespace levels_test;
using Orbel::LogCapture;
using Orbel::LogLevel;

namespace {
// Keeps raw pointers to components that the scene owns, so they are valid only until `scene` is
// reset or replaced.
class GameStateTest : public DataFolderTest {
protected:
    Orbel::Subscriptions listening;
    // The scene's state changes, from its first.
    void Listen(Orbel::Scene& to) {
        // Tied to one scene, so a test that makes a second scene has to call this again for it.
        listening +=
            GameManager::GameStateChanged.In(to).Subscribe([this](GameState s) { changes.push_back(s); });
    }
    void TearDown() override {
        // The subscriptions are dropped while the scene they were made in still exists; only then
        // is the scene destroyed, and the base fixture is torn down last.
        listening.Clear();
        scene.reset();
        DataFolderTest::TearDown();
    }
    // The managers as the game assembles them, after the first frame.
    void Start() {
        scene = std::make_unique<Orbel::Scene>();
        // Must come before the managers are added and the first tick runs, or the entry into the
        // initial state would be missed.
        Listen(*scene);
        Orbel::GameObject* managers = scene->CreateGameObject("Managers");
        game = managers->AddComponent<GameManager>();
        // Three levels of seven moves each; the tests rely on indices 0 to 2 and on 7 moves left
        // after a load.
        levels = managers->AddComponent<LevelManager>(MakeCatalogue(3, 7));
        statistics = managers->AddComponent<GameDataListener>();
        scene->Tick(1.0f / 60);
    }

    std::unique_ptr<Orbel::Scene> scene;
    GameManager* game = nullptr;
    LevelManager* levels = nullptr;
    GameDataListener* statistics = nullptr;
    std::vector<GameState> changes;
};
}  // namespace

TEST_F(GameStateTest, StartUpEntersHomeOnce) {
    // Set to something other than 60 first, so that reading 60 below proves that start-up changed
    // it.
    Orbel::Application::SetTargetFrameRate(30);
    EXPECT_EQ(GameManager::CurrentState(), GameState::None);
    Start();
    EXPECT_EQ(changes, std::vector<GameState>{GameState::Home});
    EXPECT_EQ(GameManager::CurrentState(), GameState::Home);
    EXPECT_EQ(Orbel::Application::TargetFrameRate(), 60);
    auto& tweens = scene->GetOrAddSystem<Orbel::TweenManager>();
    EXPECT_EQ(tweens.TweenCapacity(), 1024);
    EXPECT_EQ(tweens.SequenceCapacity(), 256);
    scene->Advance(1.0);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(GameStateTest, TransitionsFollowButtonsAndOutcomes) {
    Start();
    struct Step {
        std::function<void()> trigger;
        GameState expected;
    };
    // The order matters, because each step starts in the state the one before it left.
    const Step steps[] = {
        {[&] { GameManager::ClickedPlayButton.Raise(levels->uniqueLevels->GetLevelData(1)); },
         GameState::InGame},
        {[&] { GameManager::GoHomeClicked.Raise(); }, GameState::Home},
        {[&] { GameManager::EndGameContinueClicked.Raise(); }, GameState::InGame},
        {[&] { GameManager::LevelFail.Raise(); }, GameState::EndLose},
        {[&] { GameManager::EndGameRestartClicked.Raise(); }, GameState::InGame},
        {[&] { GameManager::LevelClearEnd.Raise(); }, GameState::EndWin},
        {[&] { GameManager::EndGameContinueClicked.Raise(); }, GameState::InGame},
    };
    for (const Step& step : steps) {
        // Clearing before each trigger makes the comparison demand exactly one change per step,
        // with no state passed through on the way.
        changes.clear();
        step.trigger();
        EXPECT_EQ(changes, std::vector<GameState>{step.expected});
        EXPECT_EQ(GameManager::CurrentState(), step.expected);
    }
    // The play button also loaded the chosen level, and continue the next one.
    EXPECT_EQ(LevelManager::CurrentLevelData(), levels->uniqueLevels->GetLevelData(2));
    // The in-game restart reloads the level without a change of state.
    changes.clear();
    GameManager::InGameRestartClicked.Raise();
    EXPECT_TRUE(changes.empty());
}

TEST_F(GameStateTest, TheCurrentStateIsRefusedWithAWarning) {
    Start();
    // Created after Start, so only the refused call can add to the count.
    LogCapture log;
    game->SetGameState(GameState::Home);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(
        log.Count(LogLevel::Warning, "Cannot set GameState to 'Home', it is already the current state."), 1);
}

TEST_F(GameStateTest, AnotherInitialStateAndANewSceneStartAgain) {
    Start();
    scene.reset();
    // The state does not outlive its scene: once that is gone, it reads None again.
    EXPECT_EQ(GameManager::CurrentState(), GameState::None);
    changes.clear();
    scene = std::make_unique<Orbel::Scene>();
    Listen(*scene);
    // The initial state is set before the first tick, which is when it is entered, so Home does
    // not appear in the list at all.
    scene->CreateGameObject("Game")->AddComponent<GameManager>()->SetInitialGameState(GameState::InGame);
    scene->Tick(1.0f / 60);
    EXPECT_EQ(changes, std::vector<GameState>{GameState::InGame});
}

TEST_F(GameStateTest, WinningThroughTheStateMachineRecordsProgress) {
    Start();
    LevelData* first = levels->uniqueLevels->GetLevelData(0);
    GameManager::ClickedPlayButton.Raise(first);
    GameManager::LevelClearEnd.Raise();
    EXPECT_EQ(first->StarCount(), 3);
    EXPECT_TRUE(levels->uniqueLevels->GetLevelData(1)->Unlocked());
    EXPECT_EQ(LevelManager::GlobalLevelIndex(), 1);
}

TEST_F(GameStateTest, StatisticsMeasureThePlayFromItsLoad) {
    Start();
    LevelData* level = LevelManager::CurrentLevelData();
    struct Case {
        double seconds;
        std::vector<std::pair<std::string, int>> pairs;
    };
    // The duration pair is reported up to and including 300 s and left out at 301 s, although the
    // LevelDurationSeconds field still holds 301.
    const Case cases[] = {
        {42, {{"MovesLeft", 7}, {"LevelDurationSeconds", 42}}},
        {125, {{"MovesLeft", 7}, {"LevelDurationSeconds", 125}}},
        {300, {{"MovesLeft", 7}, {"LevelDurationSeconds", 300}}},
        {301, {{"MovesLeft", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Every load (a restart here) starts the clock again.
        GameManager::InGameRestartClicked.Raise();
        scene->Advance(c.seconds);
        GameData data = statistics->GetGameData();
        EXPECT_EQ(data.LevelDurationSeconds, static_cast<int>(c.seconds));
        EXPECT_EQ(data.MovesLeft, 7);
        EXPECT_EQ(data.GetDataKeyValues(), c.pairs);
    }
    // The listener reads the moves at the time of the call, so the count is 6 with no tick or
    // event in between.
    level->DecrementMoveCount();
    EXPECT_EQ(statistics->GetGameData().MovesLeft, 6);
    statistics->ResetData();
    EXPECT_EQ(statistics->GetGameData().LevelDurationSeconds, 0);
}
