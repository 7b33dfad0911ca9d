#include <gtest/gtest.h>

#include "engine/core/Scene.h"

TEST(Smoke, SceneTicks) {
    Orbel::Scene scene;
    scene.Tick(1.0f / 60);
    EXPECT_EQ(scene.time().frameCount, 1);
}
