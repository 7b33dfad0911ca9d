/*
 * Ticks an empty scene once, then checks that destroying an object empties a weak reference to its
 * transform without waiting for a tick.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"

TEST(Smoke, SceneTicks) {
    Orbel::Scene scene;
    scene.Tick(1.0f / 60);
    EXPECT_EQ(scene.time().frameCount, 1);
}

TEST(Destruction, ObjectsTransformReadsAsNoneAtOnce) {
    Orbel::Scene scene;
    Orbel::GameObject* go = scene.CreateGameObject("a");
    Orbel::WeakRef<Orbel::Transform> t(go->transform());
    scene.Destroy(go);
    EXPECT_FALSE(t);
}
