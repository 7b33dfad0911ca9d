// Locks taking keys, and boxes.
#include "CardTestScene.h"
#include "cards/CardBox.h"
#include "cards/CardLockKey.h"
#include "engine/core/GameObject.h"

namespace {

using Orbel::Vector3;

// Records what the two class-wide matching events report. A pair and its scene time are pushed in
// the same callback, so started[i] and startTimes[i] describe one event, and likewise for the
// finished lists.
class LockKey : public CardTestScene {
protected:
    Orbel::Subscriptions listening;
    // The base fixture is set up before anything listens, because the callbacks read the scene's
    // clock.
    void SetUp() override {
        CardTestScene::SetUp();
        listening += CardLockKey::StartedMatching.Subscribe([this](CardLockKey* lock, CardLockKey* key) {
            started.push_back({lock, key});
            startTimes.push_back(scene.time().time);
        });
        listening += CardLockKey::FinishedMatching.Subscribe([this](CardLockKey* lock, CardLockKey* key) {
            finished.push_back({lock, key});
            finishTimes.push_back(scene.time().time);
        });
    }
    // The events belong to the class, not to one lock, so they outlive the test. Their callbacks
    // hold this fixture's pointer and must be dropped before it goes.
    void TearDown() override {
        listening.Clear();
        CardTestScene::TearDown();
    }
    CardLockKey* Lock(Vector3 at) { return Place<CardLockKey>(CardType::Lock, CardValue::Special, at); }
    CardLockKey* Key(Vector3 at) { return Place<CardLockKey>(CardType::Key, CardValue::Special, at); }

    using Pair = std::pair<CardLockKey*, CardLockKey*>;
    std::vector<Pair> started, finished;
    std::vector<double> startTimes, finishTimes;
};

TEST_F(LockKey, TouchingKeyIsTakenInTheFirstStepAndFinishesAfterTheAnimation) {
    CardLockKey* lock = Lock({0, 0, 0});
    CardLockKey* key = Key({1.3f, 0, 0});
    EXPECT_FALSE(lock->IsInteractable());
    EXPECT_FALSE(key->IsInteractable());
    Steps(1);
    ASSERT_EQ(started, std::vector<Pair>{Pair(lock, key)});
    EXPECT_TRUE(lock->IsMerging());
    EXPECT_TRUE(key->IsMerging());
    EXPECT_EQ(key->PhysicsState(), CardPhysicsState::KinematicWithoutCollisions);
    EXPECT_EQ(key->gameObject()->layer(), CardBase::LAYER_INDEX_CARDS_NO_COLLISION);
    EXPECT_EQ(key->transform()->parent(), lock->transform());
    ASSERT_NE(key->keyBubble, nullptr);
    EXPECT_FALSE(key->keyBubble->activeSelf());

    // The step above starts the match, and these advances add up to 0.45, 1.45 and 1.75 s. The
    // finish is due at 1.6 s, so it has to fall inside the last advance.
    scene.Advance(0.45, 0.02f);
    EXPECT_NEAR(key->transform()->localPosition().y, 2, 1e-3f) << "lifted over the lock";
    scene.Advance(1.0, 0.02f);
    EXPECT_TRUE(finished.empty()) << "still going in at 1.45 s";
    EXPECT_NE(scene.Find("KeyEnterFX"), nullptr) << "the flash where the key enters";
    scene.Advance(0.3, 0.02f);
    ASSERT_EQ(finished, std::vector<Pair>{Pair(lock, key)});
    // The tolerance is one 0.02 s frame plus a little rounding, since the end is noticed on a
    // frame and not at the exact time.
    EXPECT_NEAR(finishTimes[0] - startTimes[0], 1.6, 0.021);
    EXPECT_LT(glm::length(key->transform()->localPosition()), 1e-3f) << "inside the lock";
    EXPECT_EQ(started.size(), 1u) << "a merging lock searches no more";
}

// The shared key lies at x 1.3, midway between locks at 0 and 2.6, so both reach it. The second
// group stands 10 away on z to keep the two contests apart.
TEST_F(LockKey, OneKeyPerLockAndAKeyBeingTakenIsNotTakenAgain) {
    // Two locks touch the same key in one step: the first to search takes it.
    CardLockKey* first = Lock({0, 0, 0});
    CardLockKey* shared = Key({1.3f, 0, 0});
    Lock({2.6f, 0, 0});
    // Two keys touch one lock: it takes one, the other stays on the board for another lock.
    Lock({0, 0, 10});
    CardLockKey* keyA = Key({1.3f, 0, 10});
    CardLockKey* keyB = Key({-1.3f, 0, 10});
    Steps(1);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], Pair(first, shared));
    // Which of the two equally distant keys wins is left open. The test works out the loser and
    // goes on with that one.
    CardLockKey* taken = started[1].second;
    ASSERT_TRUE(taken == keyA || taken == keyB);
    CardLockKey* left = taken == keyA ? keyB : keyA;
    EXPECT_FALSE(left->IsMerging());
    EXPECT_EQ(left->PhysicsState(), CardPhysicsState::Simulated);

    // Doubling x puts the new lock beyond the left-over key, 1.3 from it and 2.6 from the busy
    // lock: a key at -1.3 gives a lock at -2.6.
    CardLockKey* other = Lock({left->transform()->position().x * 2, 0, 10});
    Steps(1);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2], Pair(other, left));
}

TEST_F(LockKey, ReusedKeyComesBackWithBubbleAndUprightModel) {
    CardLockKey* lock = Lock({0, 0, 0});
    CardLockKey* key = Key({1.3f, 0, 0});
    Orbel::Transform* model = key->transform()->GetChild(0);
    // Taken before the match starts, so the later comparison is with the pose the animation had
    // not touched.
    const Orbel::Quaternion upright = model->localRotation();
    Steps(1);
    scene.Advance(1.7, 0.02f);
    ASSERT_EQ(finished.size(), 1u);
    // The key is still a child of the lock here. Despawning the lock first checks that the key can
    // then be returned separately and ends up under the pool.
    CardPool::Despawn(lock);
    CardPool::Despawn(key);
    EXPECT_EQ(key->transform()->parent(), pool->transform()) << "back in the pool on its own";

    CardBase* again = Place(CardType::Key, CardValue::Special, {10, 0, 0});
    // Only the same object proves a reset; a newly built key would pass the checks below without
    // one.
    ASSERT_EQ(again, key);
    EXPECT_FALSE(key->IsMerging());
    EXPECT_TRUE(key->keyBubble->activeSelf());
    EXPECT_LT(Orbel::Math::Angle(model->localRotation(), upright), 1e-3f);
    EXPECT_EQ(key->PhysicsState(), CardPhysicsState::Simulated);
}

using Box = CardTestScene;

TEST_F(Box, EachInitialisationTurnsTheModelAQuarterAboutOneOwnAxis) {
    auto* box = Place<CardBox>(CardType::HardBox, CardValue::None, {0, 0, 0});
    EXPECT_FALSE(box->IsInteractable());
    EXPECT_EQ(box->CreateMatchGroup(), std::vector<CardBase*>{box});
    Orbel::Transform* model = box->ModelParent();
    ASSERT_NE(model, nullptr);
    // Turns pile up on the current rotation, so repeating the call tries them from many
    // orientations, not just the starting one.
    for (int i = 0; i < 12; ++i) {
        const Orbel::Quaternion before = model->localRotation();
        box->Initialize();
        const Orbel::Quaternion after = model->localRotation();
        // Multiplying the turn on the right applies it in the model's own axes. One match among
        // the listed turns is enough, whichever was picked.
        bool oneOfThree = false;
        for (const Vector3& turn : CardBox::_rotations)
            oneOfThree |= Orbel::Math::Angle(after, before * Orbel::Math::Euler(turn)) < 1e-2f;
        EXPECT_TRUE(oneOfThree) << "initialisation " << i;
        EXPECT_NEAR(Orbel::Math::Angle(before, after), 90, 1e-2f);
    }
    Orbel::Tween wait = box->DoMatchAnimationAndDespawn();
    EXPECT_FLOAT_EQ(wait.Duration(), 0.25f);
}

}  // namespace
