// A restarted physics world steps like a new one: the same bodies made in the same order move
// the same, bit for bit, whatever the world held before. What it held through the restart
// stays, moving as it moved.
#include <vector>

#include "PhysicsFixture.h"

namespace PhysicsTests {

namespace {

// A pile that runs down onto the front wall and jostles: enough contacts that the order the
// world keeps them in shows in where the cards end up.
struct Pile {
    std::vector<Vector3> starts;
    Pile() {
        for (int i = 0; i < 24; ++i)
            starts.push_back({-2.5f + 0.45f * static_cast<float>(i % 12), 0,
                              1.0f + 0.9f * static_cast<float>(i / 12) + 0.07f * static_cast<float>(i % 5)});
    }
};

void Walls(Board& b) {
    b.Wall({0, 0, -1}, {20, 2, 1}, kFrontWall);
    b.Wall({-4, 0, 5}, {1, 2, 14});
    b.Wall({4, 0, 5}, {1, 2, 14});
}

}  // namespace

// A second board beside the test's own.
struct OtherBoard : Board {
    void TestBody() override {}
};

struct RestartedBoard : Board {
    // Where each card of the pile stands after `steps` steps, its cards the given objects.
    static std::vector<Vector3> Run(Board& b, const std::vector<GameObject*>& cards, int steps) {
        b.Steps(steps);
        std::vector<Vector3> out;
        for (GameObject* c : cards) out.push_back(c->transform()->position());
        return out;
    }
};

TEST_F(RestartedBoard, ABoardAfterOtherPlayStepsLikeTheFirst) {
    Settings({0, 0, -9.8f});
    const Pile pile;

    // The first board on a new world.
    std::vector<Vector3> first;
    {
        OtherBoard fresh;
        fresh.Settings({0, 0, -9.8f});
        Walls(fresh);
        std::vector<GameObject*> cards;
        for (Vector3 p : pile.starts) cards.push_back(fresh.Card(p));
        first = Run(fresh, cards, 150);
    }

    // The same board after another one was played on this world and taken off it: its cards
    // recycled in another order and topped up with new ones.
    std::vector<GameObject*> old;
    std::vector<GameObject*> oldWalls = {Wall({0, 0, -2}, {20, 2, 1}, kFrontWall),
                                         Wall({-3, 0, 4}, {1, 2, 9})};
    for (int i = 0; i < 30; ++i)
        old.push_back(
            Card({-2.0f + 0.3f * static_cast<float>(i % 10), 0, 1.0f + static_cast<float>(i / 10)}));
    Steps(77);
    for (GameObject* c : old) c->SetActive(false);
    for (GameObject* w : oldWalls) w->SetActive(false);

    world.Restart();
    Walls(*this);
    std::vector<GameObject*> cards;
    for (size_t i = 0; i < pile.starts.size(); ++i) {
        GameObject* c = i < 16 ? old[29 - i] : Card(pile.starts[i]);
        if (i < 16) {
            c->transform()->SetPosition(pile.starts[i]);
            c->transform()->SetRotation(Quaternion(1, 0, 0, 0));
            Body(c)->SetVelocity(Vector3(0));
            c->SetActive(true);
        }
        cards.push_back(c);
    }
    EXPECT_EQ(Run(*this, cards, 150), first);
}

TEST_F(Board, WhatTheWorldHoldsThroughARestartKeepsMovingAndIsNumberedInSceneOrder) {
    Settings(Vector3(0));
    GameObject* a = Card({0, 0, 0});
    GameObject* b = Card({3, 0, 0});
    Body(b)->SetDrag(0);
    Body(b)->SetVelocity({0, 0, 2});
    b->SetActive(false);
    b->SetActive(true);  // joined again: numbered after a
    Steps(1);
    ASSERT_LT(Shape(a)->id(), Shape(b)->id());
    Body(b)->SetVelocity({0, 0, 2});
    world.Restart();
    EXPECT_EQ(Shape(a)->id(), 1u);
    EXPECT_EQ(Shape(b)->id(), 2u);
    EXPECT_EQ(world.BodyCount(), 2);
    const float z = b->transform()->position().z;
    Steps(10);
    EXPECT_NEAR(b->transform()->position().z, z + 10 * 0.02f * 2, 1e-4);
    Collider* found[4] = {};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.2f, found, 4, kMaskCards), 1);
    EXPECT_EQ(found[0], Shape(a));
}

}  // namespace PhysicsTests
