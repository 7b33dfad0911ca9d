#pragma once
// A scene stepped in frames of 1/8 s, which add up exactly in floating point, so timeline
// positions can be asserted to the frame.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

class TweenSceneTest : public ::testing::Test {
protected:
    static constexpr float Frame = 0.125f;
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(Frame);
    }
    double Now() const { return scene.time().time; }
    Orbel::Transform* MakeTransform(const char* name = "object") {
        return scene.CreateGameObject(name)->transform();
    }

    Orbel::Scene scene;
};
