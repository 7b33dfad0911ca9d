// The object pool: reuse by template, placement reset, notifications, and no allocation once
// warmed up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/pool/ObjectPool.h"

// Every heap allocation of this program is counted.
#include "bench/BenchSupport.h"

using namespace Orbel;

namespace {
constexpr float kFrame = 1.0f / 60.0f;

class Poolable : public Component, public IPoolable {
public:
    explicit Poolable(std::vector<std::string>* journal) : _journal(journal) {}
    void Awake() override { _journal->push_back("Awake"); }
    void OnEnable() override { _journal->push_back("OnEnable"); }
    void OnDisable() override { _journal->push_back("OnDisable"); }
    void OnSpawn() override {
        _journal->push_back("OnSpawn");
        positionAtSpawn = transform()->position();
    }
    void OnDespawn() override { _journal->push_back("OnDespawn"); }
    Vector3 positionAtSpawn{0};

private:
    std::vector<std::string>* _journal;
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetConsole(false); }
    void TearDown() override { Log::SetConsole(true); }

    std::vector<std::string> journal;  // outlives the scene
    Scene scene;
    ObjectPool pool{scene};
    int builds = 0;
    // A card-like template: authored placement on the root, the listener on a child.
    Template card{"Card", [this](Scene& s, Transform* parent) {
                      ++builds;
                      GameObject* root = s.CreateGameObject("Card", parent);
                      root->transform()->SetLocalPosition({1, 2, 3});
                      root->transform()->SetLocalEulerAngles({0, 45, 0});
                      root->transform()->SetLocalScale(Vector3(0.5f));
                      GameObject* body = s.CreateGameObject("Body", root->transform());
                      body->AddComponent<Poolable>(&journal);
                      return root;
                  }};
    Template other{"Other", [](Scene& s, Transform* parent) { return s.CreateGameObject("Other", parent); }};

    static void ExpectPlacement(Transform* t, Vector3 p, Vector3 euler, Vector3 s) {
        EXPECT_NEAR(glm::length(t->localPosition() - p), 0, 1e-5f);
        EXPECT_LT(Math::Angle(t->localRotation(), Math::Euler(euler)), 1e-3f);
        EXPECT_NEAR(glm::length(t->localScale() - s), 0, 1e-5f);
    }
};
}  // namespace

TEST_F(PoolTest, ReusesDespawnedInstancesAndResetsTheirPlacement) {
    GameObject* a = pool.Spawn(card);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(journal, (std::vector<std::string>{"Awake", "OnEnable", "OnSpawn"}));
    ExpectPlacement(a->transform(), {1, 2, 3}, {0, 45, 0}, Vector3(0.5f));
    EXPECT_TRUE(pool.IsSpawned(a));

    a->transform()->SetLocalPosition({9, 9, 9});
    a->transform()->SetLocalEulerAngles({10, 20, 30});
    a->transform()->SetLocalScale(Vector3(3));
    journal.clear();
    pool.Despawn(a);
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDespawn", "OnDisable"}));
    EXPECT_FALSE(a->activeSelf());  // at once, not at the end of the frame
    EXPECT_TRUE(pool.IsPooled(a));
    EXPECT_FALSE(pool.IsSpawned(a));
    EXPECT_EQ(pool.SpawnedCount(card), 0);
    EXPECT_EQ(pool.DespawnedCount(card), 1);

    journal.clear();
    Transform* holder = scene.CreateGameObject("Holder")->transform();
    holder->SetLocalPosition({100, 0, 0});
    GameObject* again = pool.Spawn(card, holder);
    EXPECT_EQ(again, a);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"OnEnable", "OnSpawn"}));
    EXPECT_EQ(again->transform()->parent(), holder);
    ExpectPlacement(again->transform(), {1, 2, 3}, {0, 45, 0}, Vector3(0.5f));  // local to the holder

    GameObject* b = pool.Spawn(card);  // none free: a new one
    EXPECT_NE(b, a);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(b->transform()->parent(), nullptr);
    EXPECT_EQ(pool.SpawnedCount(card), 2);
    EXPECT_EQ(pool.SpawnedCount(other), 0);
    GameObject* o = pool.Spawn(other);  // templates do not share instances
    pool.Despawn(o);
    EXPECT_EQ(pool.DespawnedCount(card), 0);
    EXPECT_EQ(pool.DespawnedCount(other), 1);
}

TEST_F(PoolTest, SpawnAtAWorldPlacementIsInPlaceBeforeTheNotification) {
    Transform* holder = scene.CreateGameObject("Holder")->transform();
    holder->SetLocalPosition({0, 0, 10});
    GameObject* a = pool.Spawn(card, {5, 0, 5}, Math::Euler(0, 90, 0), holder);
    EXPECT_NEAR(glm::length(a->transform()->position() - Vector3(5, 0, 5)), 0, 1e-5f);
    EXPECT_LT(Math::Angle(a->transform()->rotation(), Math::Euler(0, 90, 0)), 1e-3f);
    Poolable* p = a->GetComponentInChildren<Poolable>();
    EXPECT_NEAR(glm::length(p->positionAtSpawn - Vector3(5, 0, 5)), 0, 1e-5f);
    pool.Despawn(a);
    GameObject* b = pool.Spawn(card, holder);  // back to the template's placement
    ExpectPlacement(b->transform(), {1, 2, 3}, {0, 45, 0}, Vector3(0.5f));
}

TEST_F(PoolTest, ForeignAndRepeatedDespawns) {
    GameObject* foreign = scene.CreateGameObject("EnvironmentCard");
    foreign->AddComponent<Poolable>(&journal);
    journal.clear();
    LogCapture log;
    pool.Despawn(foreign);  // not ours: only switched off, and that is fine
    EXPECT_FALSE(foreign->activeSelf());
    EXPECT_FALSE(pool.IsPooled(foreign));
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDisable"}));
    EXPECT_TRUE(log.Lines().empty());

    GameObject* a = pool.Spawn(card);
    pool.Despawn(a);
    journal.clear();
    pool.Despawn(a);  // already despawned: nothing changes, one warning
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{"Cannot despawn 'Card': it is already despawned."}));
    EXPECT_EQ(pool.DespawnedCount(card), 1);
    GameObject* first = pool.Spawn(card);
    GameObject* second = pool.Spawn(card);
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a);  // it was not filed twice
    pool.Despawn(nullptr);
}

TEST_F(PoolTest, PrewarmedInstancesStayQuietUntilSpawned) {
    pool.Prewarm(card, 3);
    EXPECT_EQ(builds, 3);
    EXPECT_TRUE(journal.empty());  // no Awake, OnEnable or OnDisable for an instance not yet used
    EXPECT_EQ(pool.DespawnedCount(card), 3);
    int objects = scene.ObjectCount();
    for (int i = 0; i < 3; ++i) pool.Spawn(card);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(scene.ObjectCount(), objects);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Awake"), 3);
}

TEST_F(PoolTest, DestroyedInstancesAndListenersAreLeftBehind) {
    Transform* holder = scene.CreateGameObject("Holder")->transform();
    GameObject* a = pool.Spawn(card, holder);
    pool.Despawn(a);
    scene.Destroy(holder->gameObject());  // takes the despawned instance with it
    scene.Tick(kFrame);
    EXPECT_EQ(pool.DespawnedCount(card), 0);
    GameObject* b = pool.Spawn(card);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsDestroyed());
    EXPECT_EQ(builds, 2);

    // A listener destroyed on a live instance is not called again.
    scene.Destroy(b->GetComponentInChildren<Poolable>());
    scene.Tick(kFrame);
    journal.clear();
    pool.Despawn(b);
    pool.Spawn(card);
    EXPECT_TRUE(journal.empty());

    // A spawned instance destroyed outright no longer counts as out of the pool.
    GameObject* c = pool.Spawn(card);
    EXPECT_EQ(pool.SpawnedCount(card), 2);
    scene.Destroy(c);
    EXPECT_EQ(pool.SpawnedCount(card), 1);
    pool.Despawn(c);  // destroyed: ignored
}

TEST_F(PoolTest, SteadyStateSpawnAndDespawnAllocateNothing) {
    Transform* holder = scene.CreateGameObject("Holder")->transform();
    std::vector<GameObject*> live;
    auto cycle = [&] {
        for (int i = 0; i < 20; ++i) live.push_back(pool.Spawn(card, holder));
        for (GameObject* go : live) pool.Despawn(go);
        live.clear();
        scene.Tick(kFrame);
        journal.clear();  // the test's own notes keep their storage
    };
    live.reserve(20);
    for (int i = 0; i < 200; ++i) cycle();  // warm up: instances built, lists at full size
    const long long before = g_allocations.load();
    for (int i = 0; i < 200; ++i) cycle();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(builds, 20);
}
