// The coin flight: how many coins, when they start, the bent path, each arrival bumping the
// counter and raising the event once before the coin goes back to the pool, and the wallet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/TrailRenderer.h"
#include "levels/GameManager.h"
#include "presentation/Coins.h"
#include "presentation/EffectPool.h"
#include "presentation/EffectTemplates.h"

using namespace Orbel;

namespace {

// A scene with a main camera, the built coin reward and two counters: bumps rises when the coin UI
// starts its shake, arrivals when a coin reports landing. Comparing them shows the order of the
// two events.
class CoinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        GameObject* cam = scene.CreateGameObject("Camera");
        cam->SetTag(Camera::MainCameraTag);
        cam->transform()->SetPosition({0, 27, -3.5f});
        cam->transform()->SetRotation(Math::LookRotation(Vector3(0, 0, 10) - Vector3(0, 27, -3.5f)));
        cam->AddComponent<Camera>();
        reward = CoinSetup::Build(scene, nullptr, templates);
        spawner = reward->spawner;
        subscriptions += spawner->CoinArrivedToUI.Subscribe([this](Coin* c) {
            ++arrivals;
            EXPECT_TRUE(EffectPool::Of(scene).IsSpawned(c->gameObject()))
                << "raised before the coin goes back";
            // Records how many shakes had started by this arrival; a bump that came after the
            // event would show here as a count one too low.
            bumpsAtArrival.push_back(bumps);
        });
        subscriptions += spawner->coinUI->OnShakeStart.Subscribe([this] { ++bumps; });
        // Equal ends fix the random amount at 4, so tests can expect exact totals.
        settings.minCoinAmount = settings.maxCoinAmount = 4;
    }
    int Spawned() const {
        return EffectPool::Of(const_cast<Scene&>(scene)).SpawnedCount(*spawner->coinTemplate);
    }

    Scene scene;
    EffectTemplates templates;
    CoinReward* reward = nullptr;
    CoinSpawner* spawner = nullptr;
    CoinSpawnSettings settings;
    int arrivals = 0, bumps = 0;
    std::vector<int> bumpsAtArrival;
    // Declared last and so destroyed first, which ends the callbacks before the counters and the
    // scene they use go away.
    Subscriptions subscriptions;
};

}  // namespace

TEST_F(CoinsTest, CountsComeFromTheInclusiveRange) {
    settings.minCoinAmount = 3;
    settings.maxCoinAmount = 5;
    std::set<int> seen;
    // Sixty amounts from three possible values give both ends ample chance to turn up. The scene
    // is not advanced between rounds, so earlier coins are still waiting when the next are
    // spawned.
    for (int i = 0; i < 60; ++i) seen.insert(spawner->SpawnCoins({0, 0, 10}, settings));
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
    settings.minCoinAmount = settings.maxCoinAmount = 7;
    EXPECT_EQ(spawner->SpawnCoins({0, 0, 10}, settings), 7);
    settings.minCoinAmount = settings.maxCoinAmount = 0;
    EXPECT_EQ(spawner->SpawnCoins({0, 0, 10}, settings), 0);
}

TEST_F(CoinsTest, AllStartTogetherAfterTheDelayEachArrivesOnceAndGoesBack) {
    ASSERT_EQ(spawner->SpawnCoins({0, 0, 10}, settings), 4);
    auto coins = scene.FindObjectsOfType<Coin>();
    ASSERT_EQ(coins.size(), 4u);
    // The steps put the scene at 0.2, 0.3, 0.7 and 1.7 seconds after the spawn: hidden at first,
    // visible at 0.3, trailing at 0.7, all landed by 1.7. Changing the spawner's delay or flight
    // times moves these marks.
    scene.Advance(0.2);
    for (Coin* c : coins) EXPECT_EQ(c->transform()->localScale(), Vector3(0)) << "still waiting";
    scene.Advance(0.1);
    for (Coin* c : coins) EXPECT_GT(c->transform()->localScale().x, 0) << "all out together";
    EXPECT_FALSE(coins[0]->TrailRenderer()->enabled()) << "no streak from the burst";
    scene.Advance(0.4);
    EXPECT_TRUE(coins[0]->TrailRenderer()->enabled()) << "the trail follows the flight";
    scene.Advance(1.0);
    EXPECT_EQ(arrivals, 4);
    EXPECT_EQ(bumps, 4);
    EXPECT_EQ(bumpsAtArrival, (std::vector<int>{1, 2, 3, 4})) << "each arrival bumps first, once";
    EXPECT_EQ(Spawned(), 0);
    // The coins are despawned rather than destroyed, which is why their pointers can still be read
    // below.
    EXPECT_EQ(EffectPool::Of(scene).DespawnedCount(*spawner->coinTemplate), 4);
    EXPECT_FALSE(coins[0]->TrailRenderer()->enabled());
    EXPECT_EQ(spawner->InFlight(), 0);
}

TEST_F(CoinsTest, TheCurveBendsSidewaysExceptStraightUp) {
    auto bent = CoinSpawner::CurvedPathPoints({0, 0, 0}, {0, 0, 10});
    ASSERT_EQ(bent.size(), 6u);
    // The distance is 10, so the side step is 1, taken beside the midpoint at z = 5.
    EXPECT_NEAR(bent[0].x, -1, 1e-5f) << "a tenth of the distance to one side";
    EXPECT_NEAR(bent[0].z, 5, 1e-5f);
    EXPECT_EQ(bent[3], Vector3(0, 0, 10));
    EXPECT_EQ(bent[5], Vector3(0, 0, 10));
    // Start and target differ in height alone, so the bend has no sideways direction and stays at
    // the midpoint, y = 5 / 2 = 2.5.
    auto straight = CoinSpawner::CurvedPathPoints({2, 0, 3}, {2, 5, 3});
    EXPECT_EQ(straight[0], Vector3(2, 2.5f, 3)) << "no side to bend to: through the midpoint";

    // A coin whose burst point is the target still completes.
    GameObject* go = scene.CreateGameObject("still");
    go->transform()->SetPosition({1, 1, 1});
    bool done = false;
    // A path of no length must still complete, because a coin is counted and returned to the pool
    // on arrival.
    CoinSpawner::DoCurvedPath(go->transform(), {1, 1, 1}, 0.2f).OnComplete([&] { done = true; });
    scene.Advance(0.3);
    EXPECT_TRUE(done);
    EXPECT_EQ(go->transform()->position(), Vector3(1, 1, 1));
}

TEST_F(CoinsTest, NoCounterNoCoins) {
    LogCapture log;
    spawner->coinUI = nullptr;
    EXPECT_EQ(spawner->SpawnCoins({0, 0, 0}, settings), 0);
    EXPECT_TRUE(log.Contains("Cannot tween to null coin UI."));
    // The counter is checked before a coin is taken out, so none is left behind in the scene.
    EXPECT_TRUE(scene.FindObjectsOfType<Coin>().empty());
}

TEST_F(CoinsTest, AWinKeepsItsCoinsAtOnceAndTheFlightCountsUpToThem) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("huddle_coins_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Prefs::Open(folder.string());
    // Replaces the reward's own range with the fixed 4 that the totals below rely on.
    reward->settings = settings;
    GameManager::GameStateChanged.Raise(GameState::EndWin);
    EXPECT_TRUE(reward->counter->activeSelf());
    // The label starts from the old total, 0, while the store already holds 4; it has caught up
    // once the coins have landed.
    EXPECT_EQ(reward->counterLabel->text, "0");
    EXPECT_EQ(Prefs::GetInt("Coins"), 4) << "kept with the win, before any coin lands";
    scene.Advance(2);
    EXPECT_EQ(CoinWallet::Coins(), 4);
    EXPECT_EQ(Prefs::GetInt("Coins"), 4);
    EXPECT_EQ(reward->counterLabel->text, "4");
    GameManager::GameStateChanged.Raise(GameState::Home);
    EXPECT_FALSE(reward->counter->activeSelf());
    std::filesystem::remove_all(folder);
}
