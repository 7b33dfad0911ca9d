// The render scale chosen from the frame time: it settles on the sharpest step the machine
// keeps up at (never below the last), comes back up once frames are cheap, does not flicker
// between two steps, ignores a lone hitch, and starts afresh at full scale after a still stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/RenderScale.h"

using namespace Orbel;

namespace {

constexpr double kBudget = 1.0 / 60.0;

// A window drawing every frame whose frames cost `cost(scale)` seconds: the next frame starts
// when the display's next refresh finds the last one done, or at once when the drawing ran
// over (a GPU-bound loop runs at the drawing's own pace).
struct Machine {
    RenderScaleChooser chooser{kBudget};
    std::function<double(float)> cost;
    double last = kBudget;
    int changes = 0;
    std::map<float, int> framesAt;

    void Run(double seconds, bool drawn = true) {
        for (double t = 0; t < seconds; t += last) {
            const float before = chooser.scale();
            chooser.FrameStarted(last);
            if (chooser.scale() != before) ++changes;
            chooser.FrameEnded(drawn, chooser.scale());
            ++framesAt[chooser.scale()];
            last = drawn ? std::max(kBudget, cost(chooser.scale())) : kBudget;
        }
    }
    // A frame's cost: a fixed part, and one that grows with the pixels drawn.
    static std::function<double(float)> Costing(double fixedMs, double fullScreenMs) {
        return [=](float s) { return (fixedMs + fullScreenMs * s * s) / 1000.0; };
    }
};

}  // namespace

TEST(RenderScaleChooser, SettlesOnTheSharpestStepThatKeepsUpAndNeverGoesBelowTheLast) {
    struct Case {
        const char* what;
        double fixedMs, fullScreenMs;
        float settles;
    } cases[] = {
        {"cheap frames stay at full scale", 3, 9, 1.0f},
        {"a little too slow at full scale", 3, 17, 0.89f},
        {"a phone's pixels on a software GL", 3, 22, 0.78f},
        {"far too slow: the last step, no lower", 10, 60, 0.67f},
    };
    for (const Case& c : cases) {
        Machine m;
        m.cost = Machine::Costing(c.fixedMs, c.fullScreenMs);
        m.Run(30);
        m.framesAt.clear();
        m.changes = 0;
        m.Run(120);
        EXPECT_FLOAT_EQ(m.chooser.scale(), c.settles) << c.what;
        int frames = 0;
        for (const auto& [scale, n] : m.framesAt) frames += n;
        // The steps above it are tried now and then, each time after a longer wait.
        EXPECT_GE(m.framesAt[c.settles], frames * 95 / 100) << c.what;
        EXPECT_LE(m.changes, 10) << c.what << ": the scale flickers between steps";
        EXPECT_GE(*std::min_element(RenderScaleChooser::kSteps.begin(), RenderScaleChooser::kSteps.end()), 0.67f);
    }
}

TEST(RenderScaleChooser, ComesBackToFullScaleOnceFramesAreCheap) {
    Machine m;
    m.cost = Machine::Costing(10, 60);  // a machine under load
    m.Run(10);
    ASSERT_FLOAT_EQ(m.chooser.scale(), 0.67f);
    m.cost = Machine::Costing(3, 9);  // the load gone
    m.Run(20);
    EXPECT_FLOAT_EQ(m.chooser.scale(), 1.0f);
}

TEST(RenderScaleChooser, ALoneHitchInAWindowDoesNotStepDown) {
    RenderScaleChooser chooser(kBudget);
    for (int window = 0; window < 10; ++window)
        for (int i = 0; i < RenderScaleChooser::kWindowFrames; ++i) {
            chooser.FrameStarted(i == 7 ? 0.25 : kBudget);
            chooser.FrameEnded(true, chooser.scale());
        }
    EXPECT_FLOAT_EQ(chooser.scale(), 1.0f);
}

TEST(RenderScaleChooser, OnlyFramesDrawnAtTheChosenScaleAreMeasured) {
    RenderScaleChooser chooser(kBudget);
    // Slow frames that were not drawn at the chosen scale (a picture drawn at another), or not
    // drawn at all, say nothing about it.
    for (int i = 0; i < 200; ++i) {
        chooser.FrameStarted(0.040);
        chooser.FrameEnded(true, 0.5f);
    }
    EXPECT_FLOAT_EQ(chooser.scale(), 1.0f);
    for (int i = 0; i < 200; ++i) {
        chooser.FrameStarted(0.040);
        chooser.FrameEnded(true, chooser.scale());
    }
    EXPECT_FLOAT_EQ(chooser.scale(), 0.67f);
}

TEST(RenderScaleChooser, AStillStretchOrANewSizeStartsAfreshAtFullScale) {
    Machine m;
    m.cost = Machine::Costing(10, 60);
    m.Run(10);
    ASSERT_FLOAT_EQ(m.chooser.scale(), 0.67f);
    m.Run(0.9, false);  // not yet a still stretch
    EXPECT_FLOAT_EQ(m.chooser.scale(), 0.67f);
    m.Run(0.2, false);
    EXPECT_FLOAT_EQ(m.chooser.scale(), 1.0f);

    // A page hidden for a while: one long gap between two drawn frames.
    m.Run(10);
    ASSERT_FLOAT_EQ(m.chooser.scale(), 0.67f);
    m.chooser.FrameStarted(5.0);
    EXPECT_FLOAT_EQ(m.chooser.scale(), 1.0f);

    m.chooser.StartAt(0.7f);
    EXPECT_FLOAT_EQ(m.chooser.scale(), 0.67f);
    m.chooser.Reset();
    EXPECT_FLOAT_EQ(m.chooser.scale(), 1.0f);
}

TEST(RenderScaleChooser, ASlowWindowStepsDownAsFarAsItsFrameTimeSays) {
    struct Case {
        double frameMs;
        float after;
    } cases[] = {{20, 0.89f}, {25, 0.78f}, {34, 0.67f}, {100, 0.67f}};
    for (const Case& c : cases) {
        RenderScaleChooser chooser(kBudget);
        // A window of frames, and one more: the first frame's start follows no drawn frame.
        for (int i = 0; i < RenderScaleChooser::kWindowFrames + 1; ++i) {
            chooser.FrameStarted(c.frameMs / 1000);
            chooser.FrameEnded(true, chooser.scale());
        }
        EXPECT_FLOAT_EQ(chooser.scale(), c.after) << c.frameMs << " ms frames";
    }
}
