#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

using namespace Orbel;

TEST(TweenBuild, ScaleReachesEnd) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("a");
    Tween t = Tween::LocalScale(go->transform(), 2.0f, 0.5f);
    scene.Advance(0.25);
    EXPECT_GT(go->transform()->localScale().x, 1.0f);
    scene.Advance(0.3);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2.0f);
    EXPECT_FALSE(t.IsActive());
}
