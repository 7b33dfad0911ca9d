/*
 * Drives a small scene of game managers through GameManager's events and checks what ZindleCaller
 * passes to its analytics kit. Start builds the managers around a given kit, and Play raises the
 * play event, spends moves and lets scene time pass; the tests then raise the win, loss, restart
 * or home event themselves. End reports are read straight after the event, while starts are read
 * only after a frame has run. RecordingKit shares ownership with the test, so its lists can be
 * read while the scene still reports into it. With a null kit the reports are read back from a
 * file in the data folder instead.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "game/levels/LevelsTestSupport.h"
#include "levels/CoinWallet.h"
#include "levels/GameDataListener.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "services/ZindleCaller.h"

using namespace levels_test;

namespace {
// Keeps every report it is given.
class RecordingKit : public IAnalyticsKit {
public:
    // Serves both ends and kept plays, so that one comparison style fits both lists.
    struct Finished {
        bool completed;
        float score;
        std::string key;
        AnalyticsProperties properties;
    };
    void LevelStarted(const std::string& levelKey) override { started.push_back(levelKey); }
    void LevelFinished(bool completed, float score, const std::string& levelKey,
                       const AnalyticsProperties& properties) override {
        finished.push_back({completed, score, levelKey, properties});
    }
    void KeptPlaying(const std::string& levelKey, const AnalyticsProperties& properties) override {
        // A kept play has no result or score of its own: true and 0 only fill the record, and just
        // the key and properties carry information.
        kept.push_back({true, 0, levelKey, properties});
    }
    std::vector<std::string> started;
    std::vector<Finished> finished;
    std::vector<Finished> kept;
};

class AnalyticsTest : public DataFolderTest {
protected:
    // A null kit is allowed and selects the default one, which writes analytics.jsonl. The kit is
    // moved into the component, so a test that wants to read it must keep its own shared_ptr.
    void Start(std::shared_ptr<IAnalyticsKit> kit) {
        scene = std::make_unique<Orbel::Scene>();
        Orbel::GameObject* managers = scene->CreateGameObject("Managers");
        game = managers->AddComponent<GameManager>();
        managers->AddComponent<LevelManager>(MakeCatalogue(3, 6));
        managers->AddComponent<GameDataListener>();
        managers->AddComponent<ZindleCaller>(std::move(kit));
        // Runs the start-up frame, so the level behind the home screen is loaded before a test
        // acts. It also puts the scene clock 1/60 s ahead of every later play.
        scene->Tick(1.0f / 60);
    }
    void TearDown() override {
        // The scene goes first, so its components are destroyed before the base fixture takes down
        // what it set up for them.
        scene.reset();
        DataFolderTest::TearDown();
    }
    // Plays the level from the home screen and spends `moves` of its 6 moves.
    void Play(int index, int moves, double seconds) {
        // The event has to load the level before Raise returns, because the next line already
        // spends moves on CurrentLevelData().
        GameManager::ClickedPlayButton.Raise(LevelManager::Instance()->uniqueLevels->GetLevelData(index));
        for (int i = 0; i < moves; ++i) LevelManager::CurrentLevelData()->DecrementMoveCount();
        // This is the play time an end report measures, and its first frame is also the one in
        // which the start is reported.
        scene->Advance(seconds);
    }

    std::unique_ptr<Orbel::Scene> scene;
    GameManager* game = nullptr;
};
}  // namespace

TEST_F(AnalyticsTest, ReportsEveryPlayOnceAndEveryEnd) {
    auto kit = std::make_shared<RecordingKit>();
    Start(kit);
    EXPECT_TRUE(kit->started.empty());  // the load behind the home screen is no play

    Play(1, 2, 42);  // a win with 4 moves left
    // No tick follows: the end must reach the kit within the event itself. The score is the moves
    // left, 6 - 2 = 4.
    GameManager::LevelClearEnd.Raise();
    ASSERT_EQ(kit->finished.size(), 1u);
    EXPECT_TRUE(kit->finished[0].completed);
    EXPECT_FLOAT_EQ(kit->finished[0].score, 4.0f);
    EXPECT_EQ(kit->finished[0].key, "1_L1");
    EXPECT_EQ(kit->finished[0].properties,
              (AnalyticsProperties{{"MovesLeft", 4}, {"LevelDurationSeconds", 42}}));

    // The next level: restarted once (a second start, no end for the dropped attempt), then
    // lost after six minutes.
    GameManager::EndGameContinueClicked.Raise();
    // Gives the new level a frame of its own before the restart, so its first start is reported
    // separately from the second.
    scene->Tick(1.0f / 60);
    GameManager::InGameRestartClicked.Raise();
    for (int i = 0; i < 6; ++i) LevelManager::CurrentLevelData()->DecrementMoveCount();
    scene->Advance(360);
    GameManager::LevelFail.Raise();
    EXPECT_EQ(kit->started, (std::vector<std::string>{"1_L1", "2_L2", "2_L2"}));
    ASSERT_EQ(kit->finished.size(), 2u);
    EXPECT_FALSE(kit->finished[1].completed);
    EXPECT_FLOAT_EQ(kit->finished[1].score, 0.0f);
    EXPECT_EQ(kit->finished[1].key, "2_L2");
    // The whole list is compared, so this also checks that no LevelDurationSeconds comes with this
    // loss after 360 s.
    EXPECT_EQ(kit->finished[1].properties, (AnalyticsProperties{{"MovesLeft", 0}}));

    // Home ends nothing; play from there starts one play.
    GameManager::GoHomeClicked.Raise();
    GameManager::ClickedPlayButton.Raise(LevelManager::CurrentLevelData());
    scene->Tick(1.0f / 60);
    EXPECT_EQ(kit->finished.size(), 2u);
    // Three starts were listed above; playing again from home adds exactly the fourth.
    EXPECT_EQ(kit->started.size(), 4u);
}

TEST_F(AnalyticsTest, APlayIsStartedOnceWhicheverComesFirstOfItsLoadAndPlayState) {
    // The play button's state change before its load: the level loaded at start-up is not
    // reported, the one played is, once.
    auto kit = std::make_shared<RecordingKit>();
    Start(kit);
    // State change and load fall in the same frame, with no tick between them. A start reported at
    // once would name the level loaded at start-up instead of 2_L2.
    game->SetGameState(GameState::InGame);
    LevelManager::Instance()->LoadLevel(LevelManager::Instance()->uniqueLevels->GetLevelData(2));
    scene->Tick(1.0f / 60);
    EXPECT_EQ(kit->started, std::vector<std::string>{"2_L2"});
    // A restart from the lose page, load first: one more start.
    game->SetGameState(GameState::EndLose);
    // Here the load comes while the state is still EndLose, the reverse of the order above, and
    // the pair must still count as one play.
    LevelManager::Instance()->LoadLevel(LevelManager::CurrentLevelData());
    game->SetGameState(GameState::InGame);
    scene->Tick(1.0f / 60);
    EXPECT_EQ(kit->started, (std::vector<std::string>{"2_L2", "2_L2"}));
}

TEST_F(AnalyticsTest, LevelKeyOutsideTheCatalogue) {
    Start(std::make_shared<RecordingKit>());
    // A key is the catalogue index, an underscore and the level's name. This level is in no
    // catalogue slot, so the index part becomes -1.
    LevelData outsider("Forest");
    EXPECT_EQ(ZindleCaller::LevelEventKey(&outsider), "-1_Forest");
}

TEST_F(AnalyticsTest, DefaultKitAppendsOneJsonLinePerReport) {
    Start(nullptr);
    Play(0, 1, 10);
    GameManager::LevelClearEnd.Raise();

    std::ifstream in(dataFolder + "/analytics.jsonl");
    std::vector<nlohmann::ordered_json> lines;
    // Each line has to be a complete JSON document, since parse throws on anything else. The scene
    // is still alive here, so reports must be in the file without waiting for shutdown.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 2u);  // the play's start and its end
    EXPECT_EQ(lines[0]["report"], "LevelStarted");
    EXPECT_EQ(lines[0]["levelKey"], "0_L0");
    // Two frames of 1/60 s have passed, the start-up one and the play's first: 33.3 ms, cut to
    // .033.
    EXPECT_EQ(lines[0]["utc"], "2026-05-01T10:00:00.033Z");  // the end of the play's first frame
    const auto& end = lines[1];
    EXPECT_EQ(end["report"], "LevelFinished");
    EXPECT_EQ(end["levelKey"], "0_L0");
    EXPECT_EQ(end["completed"], true);
    EXPECT_EQ(end["score"], 5.0);
    // ordered_json keeps the keys in the order they were written, which makes comparing the dumped
    // text meaningful.
    EXPECT_EQ(end["properties"].dump(), R"({"MovesLeft":5,"LevelDurationSeconds":10})");
    // Compared to the second only: the start-up frame adds about 17 ms to the 10 s of play.
    EXPECT_EQ(end["utc"].get<std::string>().substr(0, 19), "2026-05-01T10:00:10");
}

TEST_F(AnalyticsTest, KeepingALostLevelGoingSpendsOnceRefusesWhenShortAndItsNextLossIsOrdinary) {
    auto kit = std::make_shared<RecordingKit>();
    Start(kit);
    // Enough for one offer at 20 coins but not for two: 25 - 20 leaves 5.
    Orbel::Prefs::SetInt(CoinWallet::PREFS_KEY, 25);
    LevelManager* levels = LevelManager::Instance();
    ASSERT_EQ(levels->keepPlayingPrice, 20);

    // Outside the lose page the offer is refused and nothing is spent.
    EXPECT_FALSE(levels->KeepPlayingButtonClicked());
    // All 6 moves are gone, yet LevelFail has not been raised, so the state is not EndLose and the
    // offer is still refused.
    Play(1, 6, 10);
    EXPECT_FALSE(levels->KeepPlayingButtonClicked());
    EXPECT_EQ(CoinWallet::Coins(), 25);

    GameManager::LevelFail.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::EndLose);
    // Kept to show that the same level object goes on; a reload could replace it or reset its
    // moves to 6.
    LevelData* level = LevelManager::CurrentLevelData();
    GameManager::KeepPlayingClicked.Raise();
    EXPECT_EQ(GameManager::CurrentState(), GameState::InGame);
    EXPECT_EQ(LevelManager::CurrentLevelData(), level);
    EXPECT_EQ(level->RemainingMoveCount(), 5);
    EXPECT_EQ(CoinWallet::Coins(), 5);
    // A frame passes first, because a wrongly reported start would only show up after one.
    scene->Tick(1.0f / 60);
    EXPECT_EQ(kit->started.size(), 1u) << "the same level goes on: no new play";
    ASSERT_EQ(kit->kept.size(), 1u);
    EXPECT_EQ(kit->kept[0].key, "1_L1");
    EXPECT_EQ(kit->kept[0].properties, (AnalyticsProperties{{"Moves", 5}, {"Coins", 20}}));
    GameManager::KeepPlayingClicked.Raise();  // a second press while playing spends nothing
    EXPECT_EQ(CoinWallet::Coins(), 5);

    // Out of moves again: an ordinary loss, and now the wallet is short.
    for (int i = 0; i < 5; ++i) level->DecrementMoveCount();
    GameManager::LevelFail.Raise();
    ASSERT_EQ(GameManager::CurrentState(), GameState::EndLose);
    // The first record is the loss before the offer was taken, so keeping on playing does not
    // withdraw it.
    ASSERT_EQ(kit->finished.size(), 2u);
    EXPECT_FALSE(kit->finished[1].completed);
    EXPECT_EQ(kit->finished[1].properties.front(), (std::pair<std::string, int>{"MovesLeft", 0}));
    EXPECT_FALSE(levels->CanAffordKeepPlaying());
    // With 5 coins against a price of 20 the press must leave state, coins, moves and reports as
    // they were.
    GameManager::KeepPlayingClicked.Raise();
    EXPECT_EQ(GameManager::CurrentState(), GameState::EndLose);
    EXPECT_EQ(CoinWallet::Coins(), 5);
    EXPECT_EQ(level->RemainingMoveCount(), 0);
    EXPECT_EQ(kit->kept.size(), 1u);
}
