// Cleaners and bombs: growing in, the explosion wait, merges and the groups they clear.
#include <algorithm>
#include <set>

#include "CardTestScene.h"
#include "cards/CardExplosive.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"

namespace {

using Orbel::LogLevel;
using Orbel::Vector3;

// Adds a record of the two static CardExplosive events to the card scene, so tests can check which
// cards reported, in what order and how often.
class Explosive : public CardTestScene {
protected:
    Orbel::Subscriptions listening;
    void SetUp() override {
        CardTestScene::SetUp();
        listening += CardExplosive::ReadyToExplode.Subscribe([this](CardExplosive* card) { ready.push_back(card); });
        // Both lists grow together, so the same index in merges and mergeTimes refers to the same
        // merge.
        listening += CardExplosive::FinishedMergingMovement.Subscribe([this](CardExplosive* a, CardExplosive* b) {
            merges.push_back({a, b});
            mergeTimes.push_back(scene.time().time);
        });
    }
    void TearDown() override {
        // The events are static and their handlers capture this fixture, so they must be dropped
        // while the lists still exist. Left to destruction, listening would outlive the lists,
        // because members are destroyed in reverse order of declaration.
        listening.Clear();
        CardTestScene::TearDown();
    }
    // A type whose template is not a CardExplosive fails the check inside Place and comes back as
    // null.
    CardExplosive* Spawn(CardType type, Vector3 at) {
        return Place<CardExplosive>(type, CardValue::Special, at);
    }
    // Lets a freshly spawned explosive finish growing in.
    void GrowIn() { scene.Advance(0.4, 0.02f); }

    std::vector<CardExplosive*> ready;
    std::vector<std::pair<CardExplosive*, CardExplosive*>> merges;
    std::vector<double> mergeTimes;
};

TEST_F(Explosive, GrowsInThenBecomesTappable) {
    CardExplosive* cleaner = Spawn(CardType::HorizontalCleaner, {0, 0, 0});
    // No tick has run since the spawn, so this is the state the card starts in: scale zero, not
    // tappable, with its bubble already showing.
    EXPECT_EQ(cleaner->transform()->localScale(), Vector3(0));
    EXPECT_FALSE(cleaner->IsInteractable());
    EXPECT_FALSE(cleaner->IsFullySpawned());
    ASSERT_NE(cleaner->bubble, nullptr);
    EXPECT_TRUE(cleaner->bubble->activeSelf());
    GrowIn();
    EXPECT_NEAR(cleaner->transform()->localScale().x, 1, 1e-5f);
    EXPECT_TRUE(cleaner->IsInteractable());
    EXPECT_TRUE(cleaner->IsFullySpawned());
}

TEST_F(Explosive, QueuedCardIsReadyOnceItHasWaitedAndRests) {
    CardExplosive* still = Spawn(CardType::Bomb, {0, 0, 0});
    CardExplosive* moving = Spawn(CardType::Bomb, {20, 0, 0});
    GrowIn();
    still->PrepareToExplode();
    moving->PrepareToExplode();
    EXPECT_TRUE(still->GetAnimator()->GetBool("ReadyToExplode"));
    EXPECT_FALSE(still->GetAnimator()->GetBool("Running"));
    // Without drag the bomb keeps its speed of 2, so it never counts as resting, however long it
    // has waited.
    moving->rigidbody()->SetDrag(0);
    moving->rigidbody()->SetVelocity({2, 0, 0});

    Steps(49);
    EXPECT_TRUE(ready.empty()) << "0.98 s waited";
    Steps(1);
    EXPECT_EQ(ready, std::vector<CardExplosive*>{still}) << "ready in the step that reaches 1.0 s";
    // Both entries now come from the still bomb. The moving one has waited just as long but is
    // held back by its speed.
    Steps(1);
    EXPECT_EQ(ready.size(), 2u) << "and in every later step while queued";

    // Queuing again restarts the wait from zero.
    ready.clear();
    // Only this bomb's wait restarts. After 49 more steps it is at 0.98 s, while the other is at
    // 2.0 s but still moving. The next step brings the first to 1.0 s just as the second has
    // stopped, so both report together.
    still->PrepareToExplode();
    Steps(49);
    EXPECT_TRUE(ready.empty());
    moving->rigidbody()->SetVelocity({0, 0, 0});
    Steps(1);
    EXPECT_EQ(ready.size(), 2u) << "the moving bomb goes once it has slowed down";
}

TEST_F(Explosive, TwoTouchingHorizontalCleanersMergeExactlyOnce) {
    CardExplosive* a = Spawn(CardType::HorizontalCleaner, {0, 0, 0});
    // The centres are about 1.26 apart, close enough for the two cleaners to touch at full size.
    CardExplosive* b = Spawn(CardType::HorizontalCleaner, {1.2f, 0, 0.4f});
    // Neither may merge while growing in; the merge starts in the first step after that.
    Steps(5);
    EXPECT_FALSE(a->IsMerging());
    // The count limits the loop to 50 steps, so a merge that never starts fails the checks below
    // instead of hanging the test.
    int steps = 0;
    while (!a->IsMerging() && steps++ < 50) Steps(1);
    EXPECT_NEAR(scene.time().time, 0.36, 0.03);
    ASSERT_TRUE(a->IsMerging());
    ASSERT_TRUE(b->IsMerging());
    EXPECT_EQ(a->PhysicsState(), CardPhysicsState::KinematicWithCollisions);
    EXPECT_FALSE(a->IsInteractable());
    EXPECT_FALSE(a->bubble->activeSelf());
    const double started = scene.time().time;
    // Runs well past the 0.35 s a merge takes, so a second report of the same merge would show up
    // in the count.
    scene.Advance(0.6, 0.02f);
    ASSERT_EQ(merges.size(), 1u);
    // The cleaner that runs its physics step first starts the merge.
    EXPECT_EQ(merges[0].first, a);
    EXPECT_EQ(merges[0].second, b);
    // The tolerance is one 0.02 s frame plus a small margin, since the end of the movement is only
    // noticed on a frame.
    EXPECT_NEAR(mergeTimes[0] - started, 0.35, 0.021);
    // Halfway between the two spawn points: (0 + 1.2) / 2 = 0.6 and (0 + 0.4) / 2 = 0.2.
    const Vector3 middle(0.6f, 0, 0.2f);
    EXPECT_LT(glm::length(a->transform()->position() - middle), 1e-3f);
    EXPECT_LT(glm::length(b->transform()->position() - middle), 1e-3f);
}

TEST_F(Explosive, BombsAndMixedKindsNeverMerge) {
    Spawn(CardType::Bomb, {0, 0, 0});
    Spawn(CardType::Bomb, {1.2f, 0, 0});
    // The second pair is 10 units away from the bombs, so the only contacts are bomb with bomb and
    // one cleaner kind with the other.
    Spawn(CardType::HorizontalCleaner, {0, 0, 10});
    Spawn(CardType::PlusCleaner, {1.2f, 0, 10});
    GrowIn();
    // With GrowIn this makes 0.9 s, longer than two matching cleaners need to grow, merge and
    // report.
    scene.Advance(0.5, 0.02f);
    EXPECT_TRUE(merges.empty());
    for (CardExplosive* card : scene.FindObjectsOfType<CardExplosive>()) EXPECT_FALSE(card->IsMerging());
}

TEST_F(Explosive, LineCrossAndDiscGroups) {
    CardExplosive* cleaner = Spawn(CardType::HorizontalCleaner, {0, 0, 0});
    cleaner->SetPhysicsState(CardPhysicsState::KinematicWithCollisions);  // keep the board still
    CardBase* right = Blue(3);
    CardBase* left = Blue(-6);
    // Lies half a unit off the line and must still be caught, so the sweep has width.
    CardBase* hard = Place(CardType::HardBox, CardValue::None, {9, 0, 0.5f});
    CardBase* lock = Place(CardType::Lock, CardValue::Special, {-9, 0, 0});
    CardBase* above = Blue(0, 3);
    CardBase* far = Blue(40);
    (void)lock;
    (void)far;

    // The order is compared exactly: left at -6, right at 3, hard at 9, although right was created
    // before left. The lock at -9 is in range and is left out for its kind.
    EXPECT_EQ(cleaner->CreateMatchGroup(), (std::vector<CardBase*>{cleaner, left, right, hard}))
        << "the cleaner first, then the line in sweep order; no lock; nothing beyond 35 units";

    CardExplosive* plus = Spawn(CardType::PlusCleaner, {0, 0, -20});
    CardBase* crossH = Blue(2, -20);
    CardBase* crossV = Blue(0, -17);
    const std::vector<CardBase*> cross = plus->CreateMatchGroup();
    // The cleaner sits on both lines of its cross, so simply joining the two sweeps would list it
    // twice.
    EXPECT_EQ(std::set<CardBase*>(cross.begin(), cross.end()).size(), cross.size()) << "no card twice";
    EXPECT_EQ(cross.front(), plus);
    EXPECT_EQ(std::count(cross.begin(), cross.end(), crossH), 1);
    EXPECT_EQ(std::count(cross.begin(), cross.end(), crossV), 1);
    // The cross reaches the cards that sit on its vertical line across the board.
    EXPECT_EQ(std::count(cross.begin(), cross.end(), above), 1);
    EXPECT_EQ(std::count(cross.begin(), cross.end(), right), 0);

    CardExplosive* bomb = Spawn(CardType::Bomb, {0, 0, 30});
    CardBase* near = Blue(4, 30);
    // With a card radius of 0.5 its near edge is 4.9 from the bomb, while the card at 6 starts at
    // 5.5. The blast radius must lie between the two.
    CardBase* rim = Blue(0, 35.4f);  // its capsule reaches into the disc
    CardBase* outside = Blue(6, 30);
    CardBase* key = Place(CardType::Key, CardValue::Special, {0, 0, 27});
    GrowIn();
    const std::vector<CardBase*> disc = bomb->CreateMatchGroup();
    EXPECT_EQ(std::count(disc.begin(), disc.end(), bomb), 1) << "the bomb belongs to its own blast";
    EXPECT_EQ(std::count(disc.begin(), disc.end(), near), 1);
    EXPECT_EQ(std::count(disc.begin(), disc.end(), rim), 1);
    EXPECT_EQ(std::count(disc.begin(), disc.end(), outside), 0);
    EXPECT_EQ(std::count(disc.begin(), disc.end(), key), 0);
}

TEST_F(Explosive, MatchAnimationOnlyWaitsAndLogsTheTimer) {
    CardExplosive* bomb = Spawn(CardType::Bomb, {0, 0, 0});
    GrowIn();
    bomb->PrepareToExplode();
    Steps(10);
    // Drops whatever was logged while growing and queuing, so the single Info line counted below
    // comes from the match animation.
    log.Clear();
    Orbel::Tween wait = bomb->DoMatchAnimationAndDespawn();
    EXPECT_FLOAT_EQ(wait.Duration(), 0.25f);
    ASSERT_EQ(log.Count(LogLevel::Info), 1);
    const std::string line = log.Texts(LogLevel::Info)[0];
    const std::string prefix = "Starting explosion at timer: ";
    // Stops unless the line starts with the prefix, because substr or stof would throw on a
    // different text. The number after it is the time since queuing: 10 steps of 0.02 s, or 0.2.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_NEAR(std::stof(line.substr(prefix.size())), 0.2f, 1e-4f);
}

}  // namespace
