#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "PhysicsFixture.h"

namespace PhysicsTests {

// A card is an upright capsule of radius 0.5 and height 2 standing on y = 0: its core segment
// runs from y = −0.5 to y = 0.5.
TEST_F(Board, OverlapSphereMatchesHandComputedGeometry) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    GameObject* wall = Wall({0, 0, -3}, {10, 2, 1});          // front face at z = −2.5
    GameObject* turned = Wall({20, 0, 0}, {4, 2, 1}, 0, 90);  // 4 long along z once turned
    struct Case {
        Vector3 centre;
        float radius;
        GameObject* expected;  // none: nothing found
        const char* what;
    };
    const Case cases[] = {
        {{0, 2, 0}, 1.0f, card, "above the top cap, exactly touching (1.5 − 0.5)"},
        {{0, 2, 0}, 0.99f, nullptr, "above the top cap, just short"},
        {{1.2f, 1.5f, 0}, 1.07f, card, "above and aside: 3D distance 1.562 − 0.5"},
        {{1.2f, 1.5f, 0}, 1.05f, nullptr, "flat footprints would overlap, the shapes do not"},
        {{1, 0, 0}, 0.5f, card, "beside the side, touching"},
        {{1, 0, 0}, 0.49f, nullptr, "beside the side, short"},
        {{0, 0, -1.6f}, 0.9f, wall, "in front of the wall's face"},
        {{5.5f, 0, -1.5f}, 1.1f, nullptr, "off the wall's corner edge (1.118)"},
        {{5.5f, 0, -1.5f}, 1.12f, wall, "on the wall's corner edge"},
        {{20, 0, 2.4f}, 0.45f, turned, "the turned wall reaches z = 2"},
        {{22.4f, 0, 0}, 0.45f, nullptr, "the turned wall is only 0.5 thick along x"},
    };
    Collider* buffer[4];
    for (const Case& c : cases) {
        int n = Physics::OverlapSphereNonAlloc(c.centre, c.radius, buffer, 4);
        ASSERT_EQ(n, c.expected ? 1 : 0) << c.what;
        if (c.expected) {
            EXPECT_EQ(buffer[0]->gameObject(), c.expected) << c.what;
        }
    }
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 2, 0}, 1.0f, buffer, 4, 1 << 3), 0) << "masked out";
}

TEST_F(Board, CrowdedOverlapKeepsTheNearestAndTheCardItself) {
    Settings(Vector3(0));
    GameObject* centre = Card({0, 0, 0}, kCards, 0.5f, true);
    for (int i = 0; i < 20; ++i) {
        float a = i * 2 * 3.14159265f / 20;
        float r = 0.9f + 0.01f * i;
        Card({r * std::sin(a), 0, r * std::cos(a)}, kCards, 0.5f, true);
    }
    std::array<Collider*, 16> buffer{};
    int n = Physics::OverlapSphereNonAlloc({0, 0, 0}, 1.0f, buffer);
    ASSERT_EQ(n, 16);
    EXPECT_EQ(buffer[0], Shape(centre));
    std::set<Collider*> unique(buffer.begin(), buffer.end());
    EXPECT_EQ(unique.size(), 16u);
    float previous = -1;
    for (Collider* c : buffer) {
        float d = glm::length(c->transform()->position());
        EXPECT_GE(d, previous);  // nearest first
        previous = d;
    }
    std::array<Collider*, 16> again{};
    Physics::OverlapSphereNonAlloc({0, 0, 0}, 1.0f, again);
    EXPECT_EQ(again, buffer);
}

// A query right after a step sees every body where the step left it: the moved body itself,
// and a body hanging below it (which moves with its parent's transform, not with its own body).
TEST_F(Board, AQueryRightAfterAStepSeesBodiesWhereTheStepLeftThem) {
    Settings(Vector3(0));
    GameObject* mover = Card({0, 0, 0});
    GameObject* rider = Card({0, 0, 4}, kCards, 0.5f, true, mover->transform());
    GameObject* loner = Card({0, 0, -4});
    Body(mover)->SetVelocity({50, 0, 0});
    Collider* buffer[4];
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 4}, 0.1f, buffer, 4), 1);  // all in place
    Steps(1);
    const float x = mover->transform()->position().x;
    ASSERT_GT(x, 0.5f) << "the mover has moved clear of where it was";
    const struct {
        Vector3 at;
        GameObject* expected;
    } cases[] = {{{x, 0, 0}, mover}, {{x, 0, 4}, rider}, {{0, 0, 4}, nullptr}, {{0, 0, -4}, loner}};
    for (const auto& c : cases) {
        const int n = Physics::OverlapSphereNonAlloc(c.at, 0.1f, buffer, 4);
        ASSERT_EQ(n, c.expected ? 1 : 0) << "at x " << c.at.x << ", z " << c.at.z;
        if (c.expected) {
            EXPECT_EQ(buffer[0]->gameObject(), c.expected);
        }
    }
}

// A query sees a body moved by a change above it: its parent's, or a grandparent's that only
// got a body below it when a subtree was hung under it, and not by a change beside it.
TEST_F(Board, AQuerySeesABodyMovedByAChangeAboveIt) {
    Settings(Vector3(0));
    GameObject* grandparent = scene.CreateGameObject("grandparent");
    GameObject* parent = scene.CreateGameObject("parent", grandparent->transform());
    GameObject* card = Card({0, 0, 0}, kCards, 0.5f, false, parent->transform());
    GameObject* holder = scene.CreateGameObject("holder");
    GameObject* hung = Card({0, 0, 10}, kCards, 0.5f, false);
    GameObject* leaf = scene.CreateGameObject("leaf", card->transform());
    Collider* buffer[4];
    auto found = [&](Vector3 at) {
        const int n = Physics::OverlapSphereNonAlloc(at, 0.1f, buffer, 4);
        return n == 1 ? buffer[0]->gameObject() : nullptr;
    };
    ASSERT_EQ(found({0, 0, 0}), card);
    leaf->transform()->SetLocalPosition({3, 0, 0});
    EXPECT_EQ(found({0, 0, 0}), card) << "a change below the body moves nothing";
    grandparent->transform()->SetPosition({5, 0, 0});
    EXPECT_EQ(found({5, 0, 0}), card);
    EXPECT_EQ(found({0, 0, 0}), nullptr);
    ASSERT_EQ(found({0, 0, 10}), hung);
    hung->transform()->SetParent(holder->transform(), true);
    ASSERT_EQ(found({0, 0, 10}), hung);
    holder->transform()->SetPosition({0, 0, 4});
    EXPECT_EQ(found({0, 0, 14}), hung) << "the holder got a body below it by the re-parenting";
}

TEST_F(Board, SphereCastAllOrdersHitsAlongTheSweep) {
    Settings(Vector3(0));
    GameObject* atStart = Card({-5, 0, 0.3f});
    GameObject* first = Card({-3, 0, 0});
    GameObject* grazed = Card({2, 0, 1.2f});  // 1.2 − 0.5 < 0.75: touched at dx = 0.35
    Card({1, 0, 2});                          // 2 − 0.5 > 0.75: missed
    GameObject* last = Card({6, 0, 0});
    GameObject* box = Wall({9, 0, 1.3f}, {2, 2, 2});  // the sweep only clips its edge
    std::vector<RaycastHit> hits;
    int n = Physics::SphereCastAll({-5, 0, 0}, 0.75f, {1, 0, 0}, 70, Physics::AllLayers, hits);
    ASSERT_EQ(n, 5);
    struct Expected {
        GameObject* who;
        float distance;
    };
    const Expected expected[] = {
        {atStart, 0},          {first, -3 - 1.25f + 5}, {grazed, 2 - 0.35f + 5},
        {last, 6 - 1.25f + 5}, {box, 8 - 0.4f + 5},  // edge at x = 8, z = 0.3: touched at dx = sqrt(0.75² −
                                                     // 0.3²)... see below
    };
    // The box's near edge is at (8, z = 0.3); the sweep's centre line is z = 0, 0.3 away, so the
    // sphere of radius 0.75 first touches it sqrt(0.5625 − 0.09) = 0.687 before x = 8.
    const float boxDistance = 8 - std::sqrt(0.75f * 0.75f - 0.09f) + 5;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(hits[i].collider->gameObject(), expected[i].who) << i;
        EXPECT_NEAR(hits[i].distance, i == 4 ? boxDistance : expected[i].distance, 1e-4) << i;
    }
    EXPECT_EQ(hits[0].normal, Vector3(-1, 0, 0));  // a start overlap faces against the sweep
    EXPECT_NEAR(hits[1].point.x, -3.5f, 1e-4);
    EXPECT_NEAR(hits[1].normal.x, -1, 1e-4);

    // A sweep high above the cards passes over their caps; a lower one clips the caps.
    EXPECT_EQ(Physics::SphereCastAll({-20, 2.0f, -3}, 0.75f, {1, 0, 0}, 70, kMaskCards, hits), 0);
    GameObject* row = Card({0, 0, -3});
    ASSERT_EQ(Physics::SphereCastAll({-20, 1.5f, -3}, 0.75f, {1, 0, 0}, 70, kMaskCards, hits), 1);
    EXPECT_EQ(hits[0].collider->gameObject(), row);
    EXPECT_NEAR(hits[0].distance, 20 - 0.75f, 1e-4);  // 1.0 above the cap centre: dx = sqrt(1.25² − 1²)
    EXPECT_NEAR(hits[0].point.y, 0.5f + 0.5f * (1.0f / 1.25f), 1e-4);

    // Bad input is reported and finds nothing.
    EXPECT_EQ(Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 0}, 10, Physics::AllLayers, hits), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(Board, RaycastFindsTheNearestCardOrWall) {
    Settings(Vector3(0));
    GameObject* card = Card({0, 0, 0});
    GameObject* wall = Wall({0, 0, -5}, {10, 2, 1});  // faces at z = −5.5 and −4.5
    RaycastHit hit;

    // Straight down onto the top cap, 0.3 off its axis.
    ASSERT_TRUE(Physics::Raycast({0.3f, 10, 0}, {0, -1, 0}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject(), card);
    EXPECT_NEAR(hit.distance, 10 - 0.9f, 1e-4);
    EXPECT_NEAR(hit.normal.x, 0.6f, 1e-4);
    EXPECT_NEAR(hit.normal.y, 0.8f, 1e-4);

    // Along the board from the front: the wall stands before the card.
    ASSERT_TRUE(Physics::Raycast({0, 0.2f, -10}, {0, 0, 1}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    ASSERT_TRUE(Physics::Raycast({0, 0.2f, -10}, {0, 0, 1}, 100, kMaskCards, hit));
    EXPECT_EQ(hit.collider->gameObject(), card);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4);
    EXPECT_FALSE(Physics::Raycast({0, 0.2f, -10}, {0, 0, 1}, 9.4f, kMaskCards, hit));

    // A camera-like slanted ray onto the card's side.
    Vector3 from(0, 5, -5.5f), dir = glm::normalize(Vector3(0, -1, 1));
    ASSERT_TRUE(Physics::Raycast(from, dir, 100, kMaskCards, hit));
    EXPECT_EQ(hit.collider->gameObject(), card);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3);  // enters the side at y = 0
    EXPECT_NEAR(hit.point.y, 0, 1e-3);

    // A ray that starts inside the wall meets only what lies beyond it.
    ASSERT_TRUE(Physics::Raycast({0, 0.2f, -5}, {0, 0, 1}, 100, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject(), card);
}

TEST_F(Board, QueriesAllocateNothingOnceWarm) {
    // Capacity of the caller's vector is reused; the world's scratch does not grow for a
    // board this size.
    Settings(Vector3(0));
    for (int i = 0; i < 30; ++i) Card({i * 1.0f, 0, 0});
    std::vector<RaycastHit> hits;
    hits.reserve(64);
    const RaycastHit* data = hits.data();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Physics::SphereCastAll({-35, 0, 0}, 0.75f, {1, 0, 0}, 70, kMaskCards, hits), 30);
        EXPECT_EQ(hits.data(), data);
    }
}

}  // namespace PhysicsTests
