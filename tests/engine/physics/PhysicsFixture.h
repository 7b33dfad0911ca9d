/*
 * Builds a scene with a physics world and gives tests short ways to place cards and walls, change
 * gravity and advance time. Objects belong to the scene, and the helpers return plain pointers for
 * tests to inspect. Time moves only through Steps or a direct tick of the scene.
 */
#pragma once
// A small headless board for the physics tests: cards are upright capsules with bodies, walls
// are fixed boxes.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace PhysicsTests {

using namespace Orbel;

constexpr int kCards = 6, kNoCollision = 7, kFrontWall = 8;
constexpr int kMaskCards = 1 << kCards;

// The world reference is initialised from scene, so scene must stay declared before it.
struct Board : ::testing::Test {
    Scene scene;
    PhysicsWorld& world = scene.GetOrAddSystem<PhysicsWorld>();
    LogCapture log;

    void Settings(Vector3 gravity) {
        // Starts from default settings, so whatever an earlier call set is replaced as well.
        PhysicsSettings s;
        s.gravity = gravity;
        world.SetSettings(s);
    }

    GameObject* Card(Vector3 position, int layer = kCards, float radius = 0.5f, bool kinematic = false,
                     Transform* parent = nullptr) {
        GameObject* go = scene.CreateGameObject("card", parent);
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(kinematic);
        go->AddComponent<CapsuleCollider>()->SetRadius(radius);
        return go;
    }
    static Rigidbody* Body(GameObject* go) { return go->GetComponent<Rigidbody>(); }
    static Collider* Shape(GameObject* go) { return go->GetComponent<Collider>(); }

    // Has no Rigidbody, which is what keeps it fixed.
    GameObject* Wall(Vector3 position, Vector3 size, int layer = 0, float yawDegrees = 0) {
        GameObject* go = scene.CreateGameObject("wall");
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(Math::Euler(0, yawDegrees, 0));
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }

    void Steps(int n) {
        // Ticking by exactly the fixed interval makes one tick one physics step.
        for (int i = 0; i < n; ++i) scene.Tick(scene.time().fixedDeltaTime);
    }
};

}  // namespace PhysicsTests
