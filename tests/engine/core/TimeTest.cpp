// The frame loop's clock: fixed physics steps from an accumulator, bounded per frame.
#include <gtest/gtest.h>

#include <vector>

#include "Recorder.h"

using namespace Orbel;

namespace {
using huddle_test::kFrame;

// Counts physics steps per frame and samples Time inside each callback.
class StepCounter : public Component {
public:
    void FixedUpdate() override {
        ++stepsThisFrame;
        fixedDelta = Time::deltaTime();
        fixedClock = Time::time();
    }
    void Update() override {
        perFrame.push_back(stepsThisFrame);
        stepsThisFrame = 0;
        frameDelta = Time::deltaTime();
    }
    int stepsThisFrame = 0;
    std::vector<int> perFrame;
    float fixedDelta = 0, frameDelta = 0;
    double fixedClock = 0;
};

int Total(const std::vector<int>& v) {
    int n = 0;
    for (int x : v) n += x;
    return n;
}
}  // namespace

TEST(FixedStep, FiftyStepsOfTwentyMillisecondsInSixtyFrames) {
    Scene scene;
    auto* counter = scene.CreateGameObject("Clock")->AddComponent<StepCounter>();
    for (int i = 0; i < 60; ++i) scene.Tick(kFrame);
    ASSERT_EQ(counter->perFrame.size(), 60u);
    // Five steps in every six frames, the first frame too short for one.
    EXPECT_EQ(std::vector<int>(counter->perFrame.begin(), counter->perFrame.begin() + 12),
              (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Total(counter->perFrame), 50);
    EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
    EXPECT_FLOAT_EQ(counter->frameDelta, kFrame);
    EXPECT_NEAR(scene.time().fixedTime, 1.0, 1e-6);
    EXPECT_NEAR(counter->fixedClock, 1.0, 1e-6);  // Time::time reads physics time inside a step
    EXPECT_NEAR(scene.time().time, 1.0, 1e-5);
    EXPECT_EQ(scene.time().frameCount, 60);

    // Over a long run the count does not drift.
    for (int i = 0; i < 60 * 59; ++i) scene.Tick(kFrame);
    EXPECT_EQ(Total(counter->perFrame), 3000);
}

TEST(FixedStep, LongFramesAreBoundedAndDropTheBacklog) {
    Scene scene;
    auto* counter = scene.CreateGameObject("Clock")->AddComponent<StepCounter>();
    scene.SetMaxFixedStepsPerFrame(3);
    scene.Tick(0.2f);  // ten steps owed, three run
    scene.Tick(kFrame);
    EXPECT_EQ(counter->perFrame, (std::vector<int>{3, 0}));  // the dropped steps are not owed later

    scene.SetMaxFixedStepsPerFrame(100);
    scene.Tick(10.0f);  // a stall is cut to a third of a second
    EXPECT_FLOAT_EQ(scene.time().deltaTime, 1.0f / 3.0f);
    EXPECT_EQ(counter->perFrame.back(), 17);  // the third of a second plus the 1/60 s left over
    scene.Tick(-1.0f);                        // a clock going backwards is a zero frame
    EXPECT_FLOAT_EQ(scene.time().deltaTime, 0.0f);
    EXPECT_EQ(counter->perFrame.back(), 0);
}

TEST(FixedStep, CustomStepAndAdvance) {
    Scene scene;
    auto* counter = scene.CreateGameObject("Clock")->AddComponent<StepCounter>();
    scene.SetFixedDeltaTime(0.05f);
    scene.Advance(1.0);
    EXPECT_EQ(scene.time().frameCount, 60);
    EXPECT_EQ(Total(counter->perFrame), 20);
    scene.Advance(0.5, 0.1f);
    EXPECT_EQ(scene.time().frameCount, 65);
    EXPECT_EQ(Total(counter->perFrame), 30);
}
