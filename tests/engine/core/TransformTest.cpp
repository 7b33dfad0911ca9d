// Transform math against the engine's convention: left-handed, x right, y up, z forward;
// Euler degrees applied z, then x, then y; look rotations turn +z onto the forward direction.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace Orbel;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
}  // namespace

TEST(Transform, EulerTurnsAndOrder) {
    struct Case {
        Vector3 euler, in, out;
    };
    const std::vector<Case> cases = {
        {{0, 90, 0}, Z, X},                        // yaw right: forward becomes right
        {{0, 90, 0}, X, -Z},  {{90, 0, 0}, Y, Z},  // pitch: up tips forward
        {{90, 0, 0}, Z, -Y},                       // forward looks down
        {{0, 0, 90}, X, Y},                        // roll
        {{0, 90, 90}, X, Y},                       // z first (x to y), then y leaves y alone
        {{90, 0, 90}, X, Z},                       // z first (x to y), then x (y to z)
        {{90, 90, 0}, Z, -Y},                      // x first (z to -y), then y leaves -y alone
        {{0, -90, 0}, Z, -X}, {{0, 180, 0}, Z, -Z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectNear(Math::Euler(c.euler) * c.in, c.out);
    }
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    const std::vector<Case> cases = {
        {{10, 20, 30}, {10, 20, 30}}, {{-10, 0, 0}, {350, 0, 0}},      {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, 0}, {0, 0, 0}},       {{45, 400, -30}, {45, 40, 330}}, {{80, 200, 10}, {80, 200, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        ExpectNear(Math::ToEuler(Math::Euler(c.in)), c.out, 1e-2f);
    }
    // At straight up or down the angles are not unique; the rotation still comes back.
    for (Vector3 e : {Vector3(90, 30, 20), Vector3(270, 10, 50)}) {
        Quaternion q = Math::Euler(e);
        EXPECT_LT(Math::Angle(q, Math::Euler(Math::ToEuler(q))), 0.05f);
    }
}

TEST(Transform, LookRotationTurnsForwardOntoTheDirection) {
    struct Case {
        Vector3 forward;
        Vector3 expectedUp;
    };
    const std::vector<Case> cases = {
        {X, Y},
        {-Z, Y},
        {{1, 0, 1}, Y},
        {{0, 1, 1}, Math::Normalized(Vector3(0, 1, -1))},
        {{3, -4, 0}, {0.8f, 0.6f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        Quaternion q = Math::LookRotation(c.forward);
        ExpectNear(q * Z, Math::Normalized(c.forward));
        ExpectNear(q * Y, c.expectedUp);
        ExpectNear(q * X, glm::cross(q * Y, q * Z));  // stays a proper rotation
    }
    EXPECT_LT(Math::Angle(Math::LookRotation(X), Math::Euler(0, 90, 0)), 1e-3f);
    EXPECT_LT(Math::Angle(Math::LookRotation(Vector3(0)), Math::Identity()), 1e-3f);
    ExpectNear(Math::LookRotation(Y) * Z, Y);  // forward along up still faces it
}

TEST(Transform, WorldAndLocalWithAParent) {
    Scene scene;
    Transform* parent = scene.CreateGameObject("Parent")->transform();
    parent->SetLocalPosition({1, 2, 3});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale(Vector3(2));
    Transform* child = scene.CreateGameObject("Child", parent)->transform();
    uint64_t before = child->version();
    child->SetLocalPosition({1, 0, 0});
    child->SetLocalEulerAngles({90, 0, 0});

    ExpectNear(child->position(), {1, 2, 1});  // (1,0,0) scaled by 2, turned onto -z
    ExpectNear(child->forward(), -Y);          // pitched down, then the parent's yaw
    ExpectNear(child->up(), X);
    ExpectNear(child->lossyScale(), Vector3(2));
    ExpectNear(child->eulerAngles(), {90, 90, 0}, 1e-2f);
    ExpectNear(parent->TransformPoint({0, 0, 1}), {3, 2, 3});
    ExpectNear(parent->InverseTransformPoint({3, 2, 3}), Z);
    ExpectNear(parent->TransformDirection(Z), X);
    ExpectNear(parent->InverseTransformDirection(X), Z);
    ExpectNear(parent->TransformVector(Z), {2, 0, 0});
    ExpectNear(Vector3(child->localToWorldMatrix() * Vector4(0, 0, 0, 1)), child->position());
    ExpectNear(Vector3(child->worldToLocalMatrix() * Vector4(child->position(), 1)), Vector3(0));

    child->SetPosition({5, 2, 3});
    ExpectNear(child->localPosition(), {0, 0, 2});
    ExpectNear(child->position(), {5, 2, 3});
    child->SetRotation(Math::Identity());
    ExpectNear(child->forward(), Z);
    ExpectNear(child->localEulerAngles(), {0, 270, 0}, 1e-2f);
    child->SetPositionAndRotation({1, 2, 3}, Math::Euler(0, 90, 0));
    ExpectNear(child->localPosition(), Vector3(0));
    EXPECT_LT(Math::Angle(child->localRotation(), Math::Identity()), 1e-3f);

    uint64_t moved = child->version();
    EXPECT_GT(moved, before);
    parent->SetLocalPosition({0, 0, 0});  // moving the parent moves the child
    EXPECT_GT(child->version(), moved);
}

TEST(Transform, SetParentKeepsWorldOrLocalPlacement) {
    Scene scene;
    Transform* parent = scene.CreateGameObject("Parent")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    parent->SetLocalScale(Vector3(2));

    Transform* keep = scene.CreateGameObject("Keep")->transform();
    keep->SetLocalPosition({4, 1, 0});
    keep->SetLocalEulerAngles({0, 90, 0});
    keep->SetParent(parent, true);
    ExpectNear(keep->position(), {4, 1, 0});
    ExpectNear(keep->forward(), X);
    ExpectNear(keep->lossyScale(), Vector3(1));
    ExpectNear(keep->localScale(), Vector3(0.5f));
    ExpectNear(keep->localEulerAngles(), Vector3(0), 1e-2f);
    EXPECT_EQ(keep->parent(), parent);
    EXPECT_EQ(parent->childCount(), 1);
    EXPECT_EQ(scene.RootTransforms().size(), 1u);

    Transform* local = scene.CreateGameObject("Local")->transform();
    local->SetLocalPosition({0, 0, 1});
    local->SetParent(parent, false);
    ExpectNear(local->localPosition(), Z);
    ExpectNear(local->position(), {12, 0, 0});
    EXPECT_EQ(local->GetSiblingIndex(), 1);
    local->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), local);

    keep->SetParent(nullptr, true);  // back to the root, still where it was
    ExpectNear(keep->position(), {4, 1, 0});
    ExpectNear(keep->localScale(), Vector3(1));
    EXPECT_EQ(scene.RootTransforms().size(), 2u);

    parent->SetParent(local);  // would make a loop: refused
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_TRUE(local->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(local));
    EXPECT_EQ(parent->Find("Local"), local);
    EXPECT_EQ(parent->Find("Keep"), nullptr);
}

TEST(Transform, VersionGrowsThroughReparentingForTheTransformAndItsChildren) {
    Scene scene;
    Transform* busy = scene.CreateGameObject("Busy")->transform();
    for (int i = 0; i < 50; ++i) busy->SetLocalPosition({float(i), 0, 0});  // a parent with a high version
    Transform* quiet = scene.CreateGameObject("Quiet")->transform();
    Transform* card = scene.CreateGameObject("Card", busy)->transform();
    Transform* model = scene.CreateGameObject("Model", card)->transform();
    uint64_t cardBefore = card->version(), modelBefore = model->version();
    card->SetParent(quiet);  // onto a parent with a far lower version
    EXPECT_GT(card->version(), cardBefore);
    EXPECT_GT(model->version(), modelBefore);
}
