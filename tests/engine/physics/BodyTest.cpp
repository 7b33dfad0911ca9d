/*
 * Runs bodies on a flat board in the xz plane and checks how they move, collide, follow their
 * transforms, fall asleep and wake. Tests that need exact numbers switch gravity off first; the
 * others let the default pull along −z press cards against a front wall. Changes are made between
 * steps, then read back through the body, the transform or an overlap query, because the three
 * must agree. Distances follow from the radii: two cards of radius 0.5 touch when their centres
 * are 1 apart. The determinism test builds whole scenes of its own instead of using the fixture.
 */
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"

namespace PhysicsTests {

// Dropping y leaves (12, 0, 16) with length 20. Taking 5 off along the direction (0.6, 0, 0.8)
// gives (9, 0, 12) with length 15, so x / z stays 0.75.
TEST_F(Board, CappedBodyKeepsItsDirection) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    Rigidbody* rb = Body(card);
    // Without this, drag would slow the card and the distance of 12 * 5 * 0.02 = 1.2 along z would
    // not hold.
    rb->SetDrag(0);
    rb->SetVelocity({12, 3, 16});  // y is not a board direction
    Vector3 v = rb->velocity();
    EXPECT_EQ(v.y, 0);
    float speed = glm::length(v);
    ASSERT_FLOAT_EQ(speed, 20);
    rb->AddVelocityChange(-(speed - 15) * (v / speed));
    EXPECT_NEAR(rb->velocity().x, 9, 1e-5);
    EXPECT_NEAR(rb->velocity().z, 12, 1e-5);

    Steps(5);
    Vector3 p = card->transform()->position();
    EXPECT_NEAR(glm::length(rb->velocity()), 15, 1e-4);
    EXPECT_NEAR(p.x / p.z, 0.75, 1e-4);  // moved along the same direction
    EXPECT_NEAR(p.z, 12 * 5 * 0.02, 1e-4);
    EXPECT_EQ(p.y, 0);
}

TEST_F(Board, KinematicBodyIgnoresForcesAndKeepsItsPlace) {
    GameObject* wall = Card({0, 0, 0}, kCards, 0.5f, true);
    Rigidbody* k = Body(wall);
    k->AddVelocityChange({5, 0, 5});
    k->AddForce({100, 0, 100});
    k->SetVelocity({3, 0, 3});
    GameObject* thrown = Card({0, 0, 3});
    // The radii add up to 1, so the card should stop near z = 1; the 0.9 below leaves room for
    // slight overlap. Unhindered, 60 steps of 0.02 s at this speed would carry it about 12 units.
    Body(thrown)->SetVelocity({0, 0, -10});
    Steps(60);
    EXPECT_EQ(wall->transform()->position(), Vector3(0, 0, 0));
    EXPECT_EQ(k->velocity(), Vector3(0));
    // The dynamic card hit it and could not pass (gravity pulls it along −z onto it).
    EXPECT_GT(thrown->transform()->position().z, 0.9f);
}

TEST_F(Board, LayerSevenPassesThroughEverything) {
    // The near face is at z = −1 + 0.5 = −0.5, so a card of radius 0.5 rests with its centre at z
    // = 0.
    Wall({0, 0, -1}, {20, 2, 1}, kFrontWall);
    Wall({-3, 0, 0}, {1, 2, 30}, 0);
    GameObject* resting = Card({0, 0, 0});
    Steps(50);
    ASSERT_NEAR(resting->transform()->position().z, 0, 0.05);  // a card rests on the front wall

    GameObject* ghost = Card({0, 0, 3}, kNoCollision);
    Body(ghost)->SetVelocity({-20, 0, 0});  // also runs through the side wall
    Steps(100);
    Vector3 p = ghost->transform()->position();
    EXPECT_LT(p.z, -5);
    EXPECT_LT(p.x, -5);
    EXPECT_NEAR(resting->transform()->position().z, 0, 0.05);  // never touched
}

TEST_F(Board, LayerChangeTakesEffectAtOnce) {
    Settings(Vector3(0));
    GameObject* a = Card({0, 0, 0});
    // The centres are 0.2 apart where contact needs 1, so any collision between the two would show
    // at once.
    GameObject* b = Card({0.2f, 0, 0}, kNoCollision);
    Collider* buffer[4];
    Steps(5);
    EXPECT_NEAR(b->transform()->position().x, 0.2f, 1e-6) << "layer 7 is not pushed";
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.2f, 0, 0}, 0.1f, buffer, 4, kMaskCards), 1);

    b->SetLayer(kCards);
    // No step lies between the layer change and this query, so the query must already use the new
    // layer.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.2f, 0, 0}, 0.1f, buffer, 4, kMaskCards), 2);
    Steps(30);
    float gap = glm::length(b->transform()->position() - a->transform()->position());
    EXPECT_GT(gap, 0.95f) << "the cards pushed each other apart";

    // A card resting on the front wall that leaves the colliding layer falls through at once,
    // even asleep.
    Settings(Vector3(0, 0, -10));
    Wall({0, 0, -1}, {20, 2, 1}, kFrontWall);
    GameObject* c = Card({6, 0, 0});
    Steps(150);
    ASSERT_TRUE(Body(c)->IsSleeping());
    c->SetLayer(kNoCollision);
    // This is half a second. Free fall at 10 covers about 1.25 units in that time, so a card that
    // woke late would not get past z = −1.
    Steps(25);
    EXPECT_LT(c->transform()->position().z, -1);
}

TEST_F(Board, TransformMovedOutsideTheStepReachesItsBody) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    Steps(1);
    card->transform()->SetPosition({5, 0, 7});
    card->transform()->SetRotation(Math::Euler(0, 90, 0));
    Steps(1);
    EXPECT_NEAR(Body(card)->position().x, 5, 1e-5);
    EXPECT_NEAR(Body(card)->position().z, 7, 1e-5);
    EXPECT_NEAR(Math::Angle(Body(card)->rotation(), Math::Euler(0, 90, 0)), 0, 0.01);

    // Re-parenting under a moved parent moves the body too.
    GameObject* holder = scene.CreateGameObject("holder");
    holder->transform()->SetPosition({-4, 0, 0});
    // With false the local position is kept, not the world one: local x = 5 under a holder at −4
    // gives world x = 1. Moving the holder to −2 then gives 3.
    card->transform()->SetParent(holder->transform(), false);
    Steps(1);
    EXPECT_NEAR(Body(card)->position().x, 1, 1e-5);
    holder->transform()->SetPosition({-2, 0, 0});
    Steps(1);
    EXPECT_NEAR(Body(card)->position().x, 3, 1e-5);
    EXPECT_NEAR(card->transform()->position().x, 3, 1e-5);
}

TEST_F(Board, MovesAskedOfABodyHappenInTheNextStep) {
    Settings(Vector3(0));
    GameObject* mover = Card({0, 0, 0}, kCards, 0.5f, true);
    GameObject* card = Card({0, 0, 0.9f});
    // Half a unit in one step of 0.02 s is a speed of 25, which the card in its way must feel as a
    // push and not merely as an overlap.
    Body(mover)->MovePosition({0, 0, 0.5f});
    EXPECT_EQ(Body(mover)->position(), Vector3(0)) << "not before the step";
    Steps(1);
    EXPECT_EQ(mover->transform()->position(), Vector3(0, 0, 0.5f));
    EXPECT_GT(Body(card)->velocity().z, 1) << "the sweep pushed the card";

    // Unlike MovePosition, this takes effect without a step.
    Body(card)->SetPosition({4, 0, 4});  // a teleport, seen by queries at once
    Collider* buffer[2];
    ASSERT_EQ(Physics::OverlapSphereNonAlloc({4, 0, 4}, 0.1f, buffer, 2), 1);
    EXPECT_EQ(buffer[0], Shape(card));
    Steps(1);
    EXPECT_NEAR(card->transform()->position().x, 4, 0.1f);
}

TEST_F(Board, ColliderOnAChildMovesWithItsBody) {
    Settings(Vector3(0));
    GameObject* card = scene.CreateGameObject("card");
    card->SetLayer(kCards);
    Rigidbody* rb = card->AddComponent<Rigidbody>();
    GameObject* model = scene.CreateGameObject("model", card->transform());
    model->SetLayer(kCards);
    model->transform()->SetLocalPosition({1, 0, 0});
    Collider* shape = model->AddComponent<CapsuleCollider>();
    rb->SetVelocity({0, 0, 5});
    Steps(10);  // one unit along +z
    // The body sits on the parent and the shape on the child, so a hit names the child as its
    // object and the parent's body as its rigidbody.
    EXPECT_EQ(shape->attachedRigidbody(), rb);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 1}, {0, -1, 0}, 100, kMaskCards, hit));
    EXPECT_EQ(hit.collider->gameObject(), model);
    EXPECT_EQ(hit.rigidbody(), rb);
}

TEST_F(Board, TurnsOnlyAboutYAndWritesTurnsBack) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    Rigidbody* rb = Body(card);
    // With no angular drag the rate stays at 2, and 10 steps of 0.02 s turn the card by 0.4
    // radians, about 22.9 degrees.
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity({5, 2, 5});
    EXPECT_EQ(rb->angularVelocity(), Vector3(0, 2, 0));
    Steps(10);
    // A positive turn rate about y turns +z towards +x.
    EXPECT_NEAR(card->transform()->eulerAngles().y, 0.4f * Math::Rad2Deg, 0.01);

    rb->SetAngularVelocity({0, 0, 0});
    // The tilts about x and z must be dropped as well when a turn is requested, leaving only the
    // 45 degrees about y.
    rb->MoveRotation(Math::Euler(30, 45, 10));
    Steps(1);
    EXPECT_NEAR(Math::Angle(card->transform()->rotation(), Math::Euler(0, 45, 0)), 0, 0.01);
}

TEST_F(Board, KinematicMovedLikeATweenPushesWhatIsInItsWay) {
    Settings(Vector3(0));
    // Each layer gets its own lane, at z = 60 and z = 70, so the two runs never meet.
    for (int layer : {kCards, kNoCollision}) {
        GameObject* pusher = Card({-3, 0, 10.0f * layer}, layer, 0.5f, true);
        GameObject* card = Card({0, 0, 10.0f * layer});
        Collider* buffer[4];
        // 3 units a second along +x, one frame at a time, with a query in between the steps.
        for (int frame = 1; frame <= 100; ++frame) {
            pusher->transform()->SetPosition({-3 + 0.06f * frame, 0, 10.0f * layer});
            // The result is ignored. The query sees the moved transform before the step does, and
            // the step must still treat the move as a push.
            Physics::OverlapSphereNonAlloc({0, 0, 10.0f * layer}, 0.1f, buffer, 4);
            Steps(1);
        }
        EXPECT_NEAR(pusher->transform()->position().x, 3, 1e-4);
        float cardX = card->transform()->position().x;
        if (layer == kCards) {
            // The pusher ends at x = 3 and contact needs 1 unit, so the card should be near 4.
            EXPECT_GT(cardX, 3.9f) << "pushed ahead of the pusher";
        } else {
            EXPECT_EQ(cardX, 0) << "a kinematic body without collisions pushes nothing";
        }
    }
}

TEST_F(Board, DeactivatedBodyNeitherCollidesNorIsFound) {
    Wall({0, 0, -1}, {20, 2, 1}, kFrontWall);
    GameObject* low = Card({0, 0, 0});
    GameObject* high = Card({0, 0, 1.05f});
    Steps(200);
    ASSERT_TRUE(Body(high)->IsSleeping());
    ASSERT_NEAR(high->transform()->position().z, 1, 0.05);

    // Taking the support away wakes what rested on it.
    low->SetActive(false);
    Collider* buffer[4];
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.2f, buffer, 4), 0);
    Steps(60);
    EXPECT_NEAR(high->transform()->position().z, 0, 0.05);

    // The card is moved while inactive; once active again it must be found at the new place
    // without a step.
    low->transform()->SetPosition({3, 0, 0});
    low->SetActive(true);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({3, 0, 0}, 0.2f, buffer, 4), 1);
    EXPECT_EQ(buffer[0], Shape(low));
    scene.Destroy(low);
    scene.Tick(0.02f);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({3, 0, 0}, 0.2f, buffer, 4), 0);
    // Only the upper card is left. The wall has a collider but no Rigidbody, so it is not counted.
    EXPECT_EQ(world.BodyCount(), 1);
}

// A rejected set logs exactly one error and leaves the board constraints in force. The accepted
// set freezes y and the turns about x and z; freezing the turn about y as well is refused.
TEST_F(Board, OnlyBoardConstraintsAreAccepted) {
    Rigidbody* rb = Body(Card({0, 0, 0}));
    using C = RigidbodyConstraints;
    for (C c : {C::None, C::FreezeAll, C::FreezeRotation, C::FreezePositionY | C::FreezeRotationX,
                Rigidbody::BoardConstraints | C::FreezeRotationY}) {
        // The capture accumulates, so each case starts from an empty log.
        log.Clear();
        rb->SetConstraints(c);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << static_cast<int>(c);
        EXPECT_EQ(rb->constraints(), Rigidbody::BoardConstraints);
    }
    log.Clear();
    rb->SetConstraints(C::FreezePositionY | C::FreezeRotationX | C::FreezeRotationZ);
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(Board, ColliderScalesWithItsTransform) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    Collider* buffer[4];
    // The query reaches in to x = 0.8. The card's edge is at 0.5, and at 1 once the scale is
    // doubled.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.9f, 0, 0}, 0.1f, buffer, 4), 0);
    card->transform()->SetLocalScale({2, 2, 2});
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0.9f, 0, 0}, 0.1f, buffer, 4), 1);
    // The bigger disc pushes a neighbour that the small one did not reach.
    GameObject* neighbour = Card({1.3f, 0, 0});
    Steps(30);
    // Radii of 1 and 0.5 need 1.5 between centres, while the neighbour starts at 1.3.
    EXPECT_GT(neighbour->transform()->position().x - card->transform()->position().x, 1.45f);
}

namespace {
std::vector<Vector3> RunPile(int seedOffset) {
    Scene scene;
    scene.GetOrAddSystem<PhysicsWorld>();
    auto wall = [&](Vector3 p, Vector3 s, int layer) {
        GameObject* w = scene.CreateGameObject("wall");
        w->SetLayer(layer);
        w->transform()->SetPosition(p);
        w->AddComponent<BoxCollider>()->SetSize(s);
    };
    wall({0, 0, -0.5f}, {12, 2, 1}, kFrontWall);
    wall({-6.5f, 0, 10}, {1, 2, 22}, 0);
    wall({6.5f, 0, 10}, {1, 2, 22}, 0);
    std::vector<GameObject*> cards;
    for (int i = 0; i < 60; ++i) {
        GameObject* go = scene.CreateGameObject("card");
        go->SetLayer(kCards);
        go->transform()->SetPosition(
            {-5 + (i % 10) * 1.1f + 0.01f * ((i * 7 + seedOffset) % 5), 0, 1 + (i / 10) * 1.2f});
        go->AddComponent<Rigidbody>();
        go->AddComponent<CapsuleCollider>()->SetRadius(0.45f);
        cards.push_back(go);
    }
    for (int i = 0; i < 200; ++i) scene.Tick(0.02f);
    std::vector<Vector3> out;
    for (GameObject* c : cards) out.push_back(c->transform()->position());
    return out;
}
}  // namespace

TEST(BoardRuns, SameBodiesAndInputsGiveTheSameResults) {
    std::vector<Vector3> first = RunPile(0);
    std::vector<Vector3> second = RunPile(0);
    ASSERT_EQ(first.size(), second.size());
    // Exact comparison is intended: a tolerance would hide a result that depends on anything but
    // the inputs.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;  // bit for bit
    EXPECT_NE(RunPile(1), first);                                                   // inputs do matter
}

TEST_F(Board, DefaultBoardIsLivelyAndComesToRest) {
    Wall({0, 0, -0.5f}, {12, 2, 1}, kFrontWall);
    Wall({-6.5f, 0, 15}, {1, 2, 32}, 0);
    Wall({6.5f, 0, 15}, {1, 2, 32}, 0);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 150; ++i)
        bodies.push_back(Body(Card({-5.4f + (i % 10) * 1.2f, 0, 1 + (i / 10) * 1.5f}, kCards, 0.45f)));
    float fastest = 0;
    for (int i = 0; i < 50; ++i) {
        // One step at a time, so that a short peak in speed is not missed.
        Steps(1);
        for (Rigidbody* rb : bodies) fastest = std::max(fastest, glm::length(rb->velocity()));
    }
    EXPECT_GT(fastest, 5) << "cards run down the board";
    Steps(500);  // ten more seconds
    int awake = 0;
    for (Rigidbody* rb : bodies) awake += rb->IsSleeping() ? 0 : 1;
    EXPECT_EQ(awake, 0);
    for (Rigidbody* rb : bodies) {
        // The wall's face is at z = 0 and the radius is 0.45, so a resting card cannot sit much
        // lower than 0.45.
        EXPECT_GT(rb->position().z, 0.4f);  // all still on the board
        // The step in which a body fell asleep still moved it: its transform shows that move.
        EXPECT_EQ(rb->transform()->position(), rb->position());
    }
}

TEST_F(Board, CardsSteeringTheirTurnEveryStepStillFallAsleep) {
    // Cards turn towards their resting orientation every step, converging without ever quite
    // reaching it; a turn of a round body must not keep the settled pile awake.
    Wall({0, 0, -0.5f}, {12, 2, 1}, kFrontWall);
    Wall({-6.5f, 0, 15}, {1, 2, 32}, 0);
    Wall({6.5f, 0, 15}, {1, 2, 32}, 0);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 60; ++i)
        bodies.push_back(Body(Card({-5.4f + (i % 10) * 1.2f, 0, 1 + (i / 10) * 1.5f}, kCards, 0.45f)));
    // Each step closes 12% of the remaining angle. After 50 steps a half turn is down to about 0.3
    // degrees, yet a turn is still requested in all 600.
    for (int i = 0; i < 600; ++i) {
        for (Rigidbody* rb : bodies)
            rb->MoveRotation(Math::Slerp(rb->rotation(), Math::Euler(0, 180, 0), 0.12f));
        Steps(1);
    }
    int awake = 0;
    for (Rigidbody* rb : bodies) awake += rb->IsSleeping() ? 0 : 1;
    EXPECT_EQ(awake, 0);
}

}  // namespace PhysicsTests
