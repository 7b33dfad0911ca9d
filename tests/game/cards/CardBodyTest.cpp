// The card body: speed cap, turning, physics states, neighbour search, wobble, naming.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "CardTestScene.h"
#include "cards/CardDefault.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"

namespace {

using Orbel::Vector3;
using Card = CardTestScene;

// Calls OnPhysicsStep directly instead of ticking the scene, so the physics world does not move or
// damp the body between setting the velocity and reading it back.
TEST_F(Card, SpeedCapTakesAwayOnlyTheExcessAndKeepsTheDirection) {
    struct Case {
        bool useGlobal;
        float ownCap;
        Vector3 velocity;
        float expectedSpeed;
    };
    // The velocity (12, 0, 16) has length 20. Under the cap of 15 it should become (9, 0, 12), and
    // under the card's own cap of 8 it should become (4.8, 0, 6.4).
    const Case cases[] = {
        {true, 15, {20, 0, 0}, 15},         // the settings' cap
        {true, 15, {0, 0, -14.9f}, 14.9f},  // under the cap: untouched
        {true, 3, {12, 0, 16}, 15},         // the card's own cap is ignored when the global one is used
        {false, 8, {12, 0, 16}, 8},         // the card's own cap, whatever the settings say
    };
    // With something drawing the looks (no window in tests, so it is pretended).
    Orbel::Application::SetHeadless(false);
    for (const Case& c : cases) {
        CardBase* card = Blue(0);
        // Blue has already initialised the card through Place. Initialize runs again after both
        // cap fields are set, so a cap worked out during initialisation picks up this case's
        // values.
        card->useGlobalMaxVelocity = c.useGlobal;
        card->maxVelocity = c.ownCap;
        card->Initialize();
        card->rigidbody()->SetVelocity(c.velocity);
        card->OnPhysicsStep();
        const Vector3 after = card->rigidbody()->velocity();
        EXPECT_NEAR(glm::length(after), c.expectedSpeed, 1e-4f) << c.velocity.x << "," << c.velocity.z;
        // The dot product of two unit vectors is 1 only when they point the same way. Clamping
        // each axis to 15 would turn (12, 0, 16) into (12, 0, 15), giving about 0.9995 here, which
        // fails the 1e-5 tolerance.
        EXPECT_NEAR(glm::dot(glm::normalize(after), glm::normalize(c.velocity)), 1.0f, 1e-5f);
        EXPECT_NEAR(card->GetAnimator()->GetFloat(CardBase::AnimatorKey_Velocity), glm::length(c.velocity),
                    1e-4f)
            << "the animator hears the speed before the cap";
        CardPool::Despawn(card);
    }
    // The headless flag is static and outlives the fixture, so it must be put back for the tests
    // that run later. The loop uses only EXPECT checks, so a failed one cannot return early and
    // skip this line.
    Orbel::Application::SetHeadless(true);
}

// The running pace only moves the looks: where nothing draws them, the step leaves it alone.
TEST_F(Card, HeadlessTheAnimatorIsNotToldTheSpeed) {
    ASSERT_TRUE(Orbel::Application::IsHeadless());
    CardBase* card = Blue(0);
    card->Initialize();
    card->rigidbody()->SetVelocity({4, 0, 0});
    card->OnPhysicsStep();
    EXPECT_FALSE(card->GetAnimator()->HasFloat(CardBase::AnimatorKey_Velocity));
    // A speed of 4 is below the cap of 15, so the step must leave it unchanged.
    EXPECT_NEAR(glm::length(card->rigidbody()->velocity()), 4.0f, 1e-5f);
    CardPool::Despawn(card);
}

// Runs one whole tick per case and compares the body with a Slerp from the start turn to the
// target by rate times step length. At the resting rate that is 6 * 0.02 = 0.12 of the way: from
// 45 to 180 degrees is 135, so the card turns 16.2 degrees, to a yaw of 61.2.
TEST_F(Card, TurnsTowardsItsRunAboveTheThresholdAndBackToRestBelowIt) {
    const Orbel::Quaternion rest = Orbel::Math::Euler(0, 180, 0);
    struct Case {
        Vector3 velocity;
        Orbel::Quaternion target;
        float rate;
    };
    // The second case sits exactly on the threshold, so turning towards the run needs a speed
    // strictly above 2.5.
    const Case cases[] = {
        {{3, 0, 0}, Orbel::Math::LookRotation({1, 0, 0}), 3},  // running: faces +x at the moving rate
        {{2.5f, 0, 0}, rest, 6},                               // at the threshold: back to rest
    };
    for (const Case& c : cases) {
        CardBase* card = Blue(0);
        // Without drag the body keeps the case's speed until the step reads it, so damping cannot
        // blur the narrow gap between 3 and 2.5.
        card->rigidbody()->SetDrag(0);
        // Start from a known turn away from both targets.
        const Orbel::Quaternion start = Orbel::Math::Euler(0, 45, 0);
        // Body and transform get the same turn, so they agree when the tick begins, whichever one
        // is synchronised from the other.
        card->rigidbody()->SetRotation(start);
        card->transform()->SetRotation(start);
        card->rigidbody()->SetVelocity(c.velocity);
        const double before = scene.time().fixedTime;
        Steps(1);
        // The expected turn below assumes exactly one fixed step of 0.02 s. A frame that ran none
        // or two would make the comparison meaningless, so the test stops here.
        ASSERT_NEAR(scene.time().fixedTime - before, 0.02, 1e-6);
        const Orbel::Quaternion expected = Orbel::Math::Slerp(start, c.target, c.rate * 0.02f);
        EXPECT_LT(Orbel::Math::Angle(card->rigidbody()->rotation(), expected), 0.5f)
            << "speed " << c.velocity.x << ": turned to "
            << Orbel::Math::ToEuler(card->rigidbody()->rotation()).y;
        // The next case places its card at the origin too, so this one must leave first or the two
        // would overlap during the step.
        CardPool::Despawn(card);
    }
}

TEST_F(Card, PhysicsStatesSetBodyLayerAndRunningAndKinematicCardsSkipTheStep) {
    struct Case {
        CardPhysicsState state;
        bool kinematic;
        int layer;
    };
    // Being kinematic and being on the no-collision layer are separate: KinematicWithCollisions
    // stops the simulation but stays on the same layer as a simulated card.
    const Case cases[] = {
        {CardPhysicsState::Simulated, false, CardBase::LAYER_INDEX_CARDS},
        {CardPhysicsState::KinematicWithCollisions, true, CardBase::LAYER_INDEX_CARDS},
        {CardPhysicsState::KinematicWithoutCollisions, true, CardBase::LAYER_INDEX_CARDS_NO_COLLISION},
    };
    for (const Case& c : cases) {
        CardBase* card = Blue(0);
        Orbel::Animator* animator = card->GetAnimator();
        // Cleared first, so a true value after the Simulated case can only come from
        // SetPhysicsState.
        animator->SetBool("Running", false);
        card->SetPhysicsState(c.state);
        EXPECT_EQ(card->PhysicsState(), c.state);
        EXPECT_EQ(card->rigidbody()->isKinematic(), c.kinematic);
        EXPECT_EQ(card->gameObject()->layer(), c.layer);
        EXPECT_EQ(animator->GetBool("Running"), c.state == CardPhysicsState::Simulated);
        if (c.kinematic) {
            // Turned away from rest: a step that ran would turn it back.
            const Orbel::Quaternion turn = Orbel::Math::Euler(0, 45, 0);
            card->rigidbody()->SetRotation(turn);
            card->transform()->SetRotation(turn);
            animator->SetFloat(CardBase::AnimatorKey_Velocity, -1);
            // The step is tried twice: first called directly, which tests the card's own skip,
            // then through a tick, where the physics world runs as well.
            card->OnPhysicsStep();
            EXPECT_EQ(animator->GetFloat(CardBase::AnimatorKey_Velocity), -1) << "no speed parameter";
            EXPECT_LT(Orbel::Math::Angle(card->rigidbody()->rotation(), turn), 1e-3f) << "no turn";
            Steps(1);
            EXPECT_LT(Orbel::Math::Angle(card->rigidbody()->rotation(), turn), 1e-3f) << "no turn";
        }
        CardPool::Despawn(card);
    }

    CardBase* card = Blue(0);
    card->SetPhysicsState(CardPhysicsState::KinematicWithCollisions);
    // The value 7 names no state. The call must throw before changing anything, so the earlier
    // state and the kinematic body are both checked afterwards.
    EXPECT_THROW(card->SetPhysicsState(static_cast<CardPhysicsState>(7)), std::out_of_range);
    EXPECT_EQ(card->PhysicsState(), CardPhysicsState::KinematicWithCollisions);
    EXPECT_TRUE(card->rigidbody()->isKinematic());
}

TEST_F(Card, NeighbourSearchSeesAtMostFifteenOthersNeverItselfNeverTwice) {
    std::vector<CardBase*> crowd;
    // The cards span only 0.4 units, and the one at index 10 is about 0.2 from the farthest. All
    // 20 others are within reach, so only the result limit can cut the list to 15.
    for (int i = 0; i < 21; ++i)
        crowd.push_back(Blue(0.02f * static_cast<float>(i), 0.01f * static_cast<float>(i % 3)));
    CardBase* centre = crowd[10];
    // A type of -1 has every bit set, so together with CardValue::All the filter turns no card
    // away.
    const std::vector<CardBase*> neighbours =
        centre->GetNeighbours(CardData(CardValue::All, static_cast<CardType>(-1)));
    EXPECT_EQ(neighbours.size(), 15u) << "16 results, one of them its own collider";
    EXPECT_EQ(std::count(neighbours.begin(), neighbours.end(), centre), 0);
    // A set drops repeats, so equal sizes mean that no card was listed twice. Which 15 cards are
    // returned is left open.
    EXPECT_EQ(std::set<CardBase*>(neighbours.begin(), neighbours.end()).size(), neighbours.size());
}

TEST_F(Card, NeighbourSearchKeepsOnlyCardsInsideTheFlagsAndWithinReach) {
    CardBase* centre = Blue(0);
    // The reach adds up to 1.5, so this card at 1.4 is just inside and the next one at 1.6 is just
    // outside.
    CardBase* blue = Blue(1.4f);  // reach 0.5 + 0.5, plus the other's radius 0.5
    Blue(1.6f);                   // out of reach of the centre card
    // The red card and the hidden card both sit 1.2 away, inside the reach, so colour and layer
    // are what exclude them, not distance.
    CardBase* red = Place(CardType::Default, CardValue::Red, {-1.2f, 0, 0});
    CardBase* box = Place(CardType::SimpleBox, CardValue::None, {0, 0, 1.2f});
    CardBase* hidden = Blue(0, -1.2f);
    hidden->SetPhysicsState(CardPhysicsState::KinematicWithoutCollisions);

    // The box carries CardValue::None and is still expected to pass a filter of Blue and Special.
    const CardData blueGroup(CardValue::Blue | CardValue::Special, CardType::Groupable);
    std::vector<CardBase*> found = centre->GetNeighbours(blueGroup);
    // The order of the search results is not part of the check, so both lists are sorted by
    // address before they are compared.
    std::sort(found.begin(), found.end());
    std::vector<CardBase*> expected{blue, box};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << "no red card, nothing beyond reach, nothing on the no-collision layer";
    EXPECT_TRUE(box->GetNeighbours(blueGroup).empty()) << "a box has no neighbours";
    // The red card matches its own query, so an empty result also shows that the searching card is
    // left out.
    EXPECT_EQ(red->GetNeighbours(CardData(CardValue::Red, CardType::Default)).size(), 0u);
}

TEST_F(Card, WobbleIsBuiltOnceAndRestartsWithoutStacking) {
    CardBase* card = Blue(0);
    // Counted after the card is initialised, so a tween the card keeps for its wobble is already
    // included. Building another one on either tap would raise the count.
    const int tweens = Orbel::Tween::ActiveCount();
    card->DoMatchFailAnimation();
    scene.Advance(0.1);
    card->DoMatchFailAnimation();  // a second tap mid-wobble starts it again from the start
    EXPECT_EQ(Orbel::Tween::ActiveCount(), tweens) << "the same kept tween, not a new one";
    scene.Advance(0.1);
    EXPECT_NE(card->transform()->localScale(), Vector3(1)) << "still wobbling 0.1 s after the restart";
    // This brings the time since the restart to 0.3 s, by which the wobble must have ended and the
    // scale must be back to 1.
    scene.Advance(0.2);
    const Vector3 scale = card->transform()->localScale();
    EXPECT_NEAR(scale.x, 1, 1e-5f);
    EXPECT_NEAR(scale.y, 1, 1e-5f);
    EXPECT_NEAR(scale.z, 1, 1e-5f);
}

TEST_F(Card, InitializeNamesSetsFlagsRestAndTransitionOffset) {
    // Each read of CardIndex uses up a number. If this read gives 10, first is 11, the two checks
    // below read 11 and 12, and the card placed next is named 13, which is first + 2. An extra
    // read in between would break the name check.
    const int first = CardPool::CardIndex() + 1;
    EXPECT_EQ(CardPool::CardIndex(), first);
    EXPECT_EQ(CardPool::CardIndex(), first + 1) << "every read takes a new number";

    CardBase* card = Place(CardType::Default, CardValue::Red, {2, 0, 3});
    EXPECT_EQ(card->gameObject()->name(), fmt::format("{0}: Default, Red", first + 2));
    EXPECT_TRUE(card->IsInteractable());
    EXPECT_TRUE(card->IsFullySpawned());
    EXPECT_EQ(card->transform()->position(), Vector3(2, 0, 3));
    EXPECT_LT(Orbel::Math::Angle(card->rigidbody()->rotation(), Orbel::Math::Euler(0, 180, 0)), 1e-3f);
    EXPECT_FLOAT_EQ(card->MaxVelocityInForce(), 15);
    const float offset = card->GetAnimator()->GetFloat(CardBase::AnimatorKey_TransitionOffset);
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset, 1);

    auto* tinted = dynamic_cast<CardDefault*>(card);
    ASSERT_NE(tinted->characterRenderer, nullptr);
    EXPECT_EQ(tinted->characterRenderer->materials()[0].color(), Orbel::Color(1, 0, 0, 1));
    EXPECT_EQ(tinted->characterRenderer->materials()[1].color(), Orbel::Color(1, 0, 0, 1));
    // Tinting a second card blue would also recolour the red one if they shared a material, so the
    // red card is checked again afterwards.
    auto* blue = dynamic_cast<CardDefault*>(Blue(5));
    EXPECT_EQ(blue->characterRenderer->materials()[0].color(), Orbel::Color(0, 0, 1, 1));
    EXPECT_EQ(tinted->characterRenderer->materials()[0].color(), Orbel::Color(1, 0, 0, 1))
        << "own material copies";

    // A card is a one-card sequence of itself.
    std::vector<CardBase*> self(card->begin(), card->end());
    EXPECT_EQ(self, std::vector<CardBase*>{card});
}

}  // namespace
