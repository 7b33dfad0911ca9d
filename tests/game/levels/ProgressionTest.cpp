#include <gtest/gtest.h>

#include "LevelsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"

using namespace levels_test;
using Orbel::LogCapture;
using Orbel::LogLevel;

namespace {
class ProgressionTest : public DataFolderTest {
protected:
    Orbel::Subscriptions listening;
    void SetUp() override {
        DataFolderTest::SetUp();
        catalogue = MakeCatalogue(6);
    }
    void TearDown() override {
        listening.Clear();
        scene.reset();
        DataFolderTest::TearDown();
    }

    // Builds the manager and runs the first frame (its start-up load).
    LevelManager* Start() {
        scene = std::make_unique<Orbel::Scene>();
        listening += LevelManager::OnLoadLevelData.In(*scene).Subscribe(
            [this](LevelData* level) { loads.push_back(level); });
        manager = scene->CreateGameObject("LevelManager")->AddComponent<LevelManager>(catalogue);
        scene->Tick(1.0f / 60);
        return manager;
    }
    LevelData* Level(int i) const { return catalogue->GetLevelData(i); }

    std::shared_ptr<LevelDataContainer> catalogue;
    std::unique_ptr<Orbel::Scene> scene;
    LevelManager* manager = nullptr;
    std::vector<LevelData*> loads;
};
}  // namespace

TEST_F(ProgressionTest, FirstStartUnlocksAndLoadsTheFirstLevel) {
    LogCapture log;
    Start();
    EXPECT_TRUE(Level(0)->Unlocked());
    EXPECT_FALSE(Level(1)->Unlocked());
    EXPECT_EQ(LevelManager::CurrentLevelData(), Level(0));
    EXPECT_EQ(loads, std::vector<LevelData*>{Level(0)});
    EXPECT_TRUE(Orbel::Prefs::HasKey("LastLoadedLevelIndex"));
    EXPECT_EQ(Orbel::Prefs::GetInt("LastLoadedLevelIndex", -9), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "Orbel: Loading level L0"), 1);
    // The load rebuilt the level's state before announcing it.
    EXPECT_EQ(Level(0)->RemainingMoveCount(), 20);
    EXPECT_EQ(Level(0)->ObjectivesController()->_objectives[0]->Remaining(), 5);
}

TEST_F(ProgressionTest, StartUpLoadsTheLastLoadedLevel) {
    for (int i = 0; i < 6; ++i) Level(i)->SetUnlocked(true);
    Orbel::Prefs::SetInt("LastLoadedLevelIndex", 3);
    Start();
    EXPECT_EQ(LevelManager::CurrentLevelData(), Level(3));

    // A catalogue that has since become shorter (or a save from elsewhere): the nearest level
    // there is, with one warning, so the game never stands without a level.
    const struct {
        int saved;
        int loaded;
    } outside[] = {{9, 5}, {-1, 0}, {2147483647, 5}, {-2147483647 - 1, 0}};
    for (const auto& c : outside) {
        SCOPED_TRACE(c.saved);
        scene.reset();
        Orbel::Prefs::SetInt("LastLoadedLevelIndex", c.saved);
        LogCapture log;
        Start();
        EXPECT_EQ(LevelManager::CurrentLevelData(), Level(c.loaded));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_EQ(Orbel::Prefs::GetInt("LastLoadedLevelIndex"), c.loaded);
    }

    // A saved level that is still locked: the nearest unlocked one, the earlier at equal
    // distance, with one warning.
    const struct {
        int saved;
        std::vector<int> unlocked;
        int loaded;
    } locked[] = {{4, {0, 1}, 1}, {99, {0}, 0}, {3, {0, 2, 4}, 2}, {2, {0, 3}, 3}};
    for (const auto& c : locked) {
        SCOPED_TRACE(c.saved);
        scene.reset();
        for (int i = 0; i < 6; ++i) Level(i)->SetUnlocked(false);
        for (int i : c.unlocked) Level(i)->SetUnlocked(true);
        Orbel::Prefs::SetInt("LastLoadedLevelIndex", c.saved);
        LogCapture log;
        Start();
        EXPECT_EQ(LevelManager::CurrentLevelData(), Level(c.loaded));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_EQ(Orbel::Prefs::GetInt("LastLoadedLevelIndex"), c.loaded);
    }
}

TEST_F(ProgressionTest, WinsRecordStarsUnlocksAndTheCounter) {
    Start();
    auto win = [&](int index) {
        manager->LoadLevel(Level(index));
        manager->RecordWin(LevelManager::CurrentLevelData());
    };
    Orbel::Prefs::SetInt("GlobalLevelIndex", 4);
    win(4);
    EXPECT_EQ(Level(4)->StarCount(), 3);
    EXPECT_TRUE(Level(5)->Unlocked());
    EXPECT_EQ(LevelManager::GlobalLevelIndex(), 5);

    // An earlier level again: its stars and the next unlock, the counter stays.
    Level(3)->SetUnlocked(false);
    win(2);
    EXPECT_EQ(Level(2)->StarCount(), 3);
    EXPECT_TRUE(Level(3)->Unlocked());
    EXPECT_EQ(LevelManager::GlobalLevelIndex(), 5);

    // The last level: stars and counter, nothing to unlock.
    manager->LoadLevel(Level(5));
    auto expected = Orbel::Prefs::All();
    manager->RecordWin(LevelManager::CurrentLevelData());
    expected["ProgressionData_L5__StarCount"] = 3;
    expected["GlobalLevelIndex"] = 6;
    expected["LastLoadedLevelCleared"] = 1;
    EXPECT_EQ(Orbel::Prefs::All(), expected);

    // A stored count above 3 is kept.
    Level(1)->SetStarCount(4);
    win(1);
    EXPECT_EQ(Level(1)->StarCount(), 4);
}

TEST_F(ProgressionTest, StarTotalAndCatalogueLookups) {
    Start();
    for (int i = 0; i < 5; ++i) Level(i)->SetStarCount(3);
    EXPECT_EQ(manager->GetPlayerStarAmount(), 15);
    EXPECT_EQ(catalogue->GetLevelData(-1), nullptr);
    EXPECT_EQ(catalogue->GetLevelData(catalogue->Count()), nullptr);
    EXPECT_EQ(catalogue->GetIndex(Level(2)), 2);
    LevelData outsider("Outsider");
    EXPECT_EQ(manager->GetIndex(&outsider), -1);
    Level(3)->SetUnlocked(true);
    EXPECT_EQ(catalogue->GetLastUnlockedIndex(), 3);
    manager->UnlockTutorialLevels();
    EXPECT_EQ(catalogue->GetLastUnlockedIndex(), 5);
}

TEST_F(ProgressionTest, ButtonsLoadTheChosenTheSameOrTheNextLevel) {
    Start();
    // The presses reach the level manager through the game state machine.
    scene->CreateGameObject("GameManager")->AddComponent<GameManager>();
    scene->Tick(1.0f / 60);
    loads.clear();
    manager->OnClickedPlayButton(Level(2));
    Level(2)->DecrementMoveCount();
    GameManager::InGameRestartClicked.Raise();
    // A restart starts the level again from its authored values.
    EXPECT_EQ(Level(2)->RemainingMoveCount(), 20);
    GameManager::EndGameRestartClicked.Raise();
    GameManager::EndGameContinueClicked.Raise();
    EXPECT_EQ(loads, (std::vector<LevelData*>{Level(2), Level(2), Level(2), Level(3)}));
    EXPECT_EQ(LevelManager::LastLoadedLevelIndex(), 3);

    // After the last level, continue (from the win page) loads nothing and says nothing.
    manager->LoadLevel(Level(5));
    GameManager::Instance()->SetGameState(GameState::EndWin);
    loads.clear();
    LogCapture log;
    GameManager::EndGameContinueClicked.Raise();
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(LevelManager::CurrentLevelData(), Level(5));

    // A level outside the catalogue is stored as -1.
    LevelData outsider("Outsider");
    manager->LoadLevel(&outsider);
    EXPECT_EQ(LevelManager::LastLoadedLevelIndex(), -1);
    EXPECT_EQ(LevelManager::CurrentLevelData(), &outsider);
    LevelManager::SetCurrentLevelData(nullptr);
}

TEST_F(ProgressionTest, ContinueWithoutALevelUsesTheCounter) {
    Start();
    LevelManager::SetCurrentLevelData(nullptr);
    Orbel::Prefs::SetInt("GlobalLevelIndex", 4);
    manager->EndGameContinueButtonClicked();
    EXPECT_EQ(LevelManager::CurrentLevelData(), Level(4));
}

TEST_F(ProgressionTest, CurrentLevelOutlivesTheCatalogueHandle) {
    Start();
    std::weak_ptr<LevelData> first = catalogue->LevelDatas()[0];
    catalogue.reset();
    manager->uniqueLevels.reset();
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(LevelManager::CurrentLevelData()->name(), "L0");
    // The manager's end lets the level go.
    scene.reset();
    EXPECT_EQ(LevelManager::CurrentLevelData(), nullptr);
    EXPECT_TRUE(first.expired());
}
