/*
 * Checks when the callbacks of the Iterator routines arrive, on a scene whose time moves only when
 * a test ticks it. A test starts a routine on the fixture's scene, steps it with Frames or a bare
 * Tick, and compares what the callbacks recorded: indices, frame counts or times. The frame length
 * is passed in by hand, so expected counts follow from dividing a wait by 1/60 s.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "toolkit/Iterator.h"

namespace {

using namespace Orbel;

class IteratorAt60 : public ::testing::Test {
protected:
    // The target frame rate is static and would outlive the test, so the old value is kept for
    // TearDown to put back.
    void SetUp() override {
        _previousRate = Application::TargetFrameRate();
        Application::SetTargetFrameRate(60);
        scene.MakeCurrent();
    }
    void TearDown() override { Application::SetTargetFrameRate(_previousRate); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(1.0f / 60.0f);
    }

    Scene scene;
    int _previousRate = -1;
};

TEST_F(IteratorAt60, WaitLongerThanAFrameRunsOneCallbackEveryFewFrames) {
    std::vector<int> frames;
    std::vector<int> indices;
    double endedAt = -1;
    Frames(1);
    const double startedAt = Time::time();
    scene.StartRoutine(Iterator::IterateCount(
        10, IteratorSettings(0.05f, 0, 0),
        [&](int i) {
            indices.push_back(i);
            frames.push_back(Time::frameCount());
        },
        [&] { endedAt = Time::time(); }));
    // One second of frames, twice the 0.5 s that ten waits of 0.05 s take.
    Frames(60);

    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (size_t i = 1; i < frames.size(); ++i) {
        // 0.05 s is three frames of 1/60 s. A gap of two is accepted as well; one or four fails.
        const int gap = frames[i] - frames[i - 1];
        EXPECT_TRUE(gap == 2 || gap == 3) << "gap " << gap << " before callback " << i;
    }
    // Nine gaps of three frames make 27, and the tolerance leaves room for two short gaps.
    EXPECT_NEAR(frames.back() - frames.front(), 27, 2) << "about every third frame";
    // endedAt starts at -1, so this proves the end callback ran before the difference is used.
    ASSERT_GE(endedAt, 0);
    EXPECT_NEAR(endedAt - startedAt, 0.5, 0.06);
}

TEST_F(IteratorAt60, WaitShorterThanAFrameRunsSeveralCallbacksPerFrame) {
    std::map<int, int> perFrame;
    Frames(1);
    scene.StartRoutine(
        Iterator::IterateCount(40, IteratorSettings(0.005f), [&](int) { ++perFrame[Time::frameCount()]; }));
    Frames(30);
    int total = 0;
    for (auto [frame, count] : perFrame) {
        // 1/60 s holds 3.33 waits of 0.005 s, so a frame gets three callbacks or, with the
        // remainder carried over, four.
        EXPECT_TRUE(count == 3 || count == 4) << count << " callbacks in frame " << frame;
        total += count;
    }
    EXPECT_EQ(total, 40);
}

TEST_F(IteratorAt60, ZeroCountCallsOnlyOnEndAfterItsDelay) {
    int calls = 0;
    double endedAt = -1;
    Frames(1);
    const double startedAt = Time::time();
    scene.StartRoutine(Iterator::IterateCount(
        0, IteratorSettings(0.1f, 0, 0.25f), [&](int) { ++calls; }, [&] { endedAt = Time::time(); }));
    // Ten frames are about 0.167 s, short of the 0.25 s end delay; ten more reach 0.333 s, past
    // it.
    Frames(10);
    EXPECT_EQ(endedAt, -1) << "still waiting DelayOnEnd";
    Frames(10);
    EXPECT_EQ(calls, 0);
    // The end can only be noticed on a tick, hence a tolerance of one frame.
    EXPECT_NEAR(endedAt - startedAt, 0.25, 1.0 / 60 + 1e-6);
}

TEST_F(IteratorAt60, ItemsWithIndexAfterAStartDelay) {
    std::vector<std::pair<std::string, int>> seen;
    bool ended = false;
    std::vector<std::string> names = {"a", "b", "c"};
    Frames(1);
    scene.StartRoutine(Iterator::IterateOn(
        &names, IteratorSettings(0, 0.1f, 0), [&](const std::string& s, int i) { seen.emplace_back(s, i); },
        [&] { ended = true; }));
    // Three frames are 0.05 s, half the start delay. The next five reach 0.133 s, and with a wait
    // of 0 the three items and the end fit in what is left.
    Frames(3);
    EXPECT_TRUE(seen.empty()) << "waits DelayBeforeStart";
    Frames(5);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"b", 1}, {"c", 2}}));
    EXPECT_TRUE(ended);
}

TEST_F(IteratorAt60, MissingListOrCallbackLogsAndSkipsOnEnd) {
    LogCapture log;
    bool ended = false;
    const std::vector<int>* none = nullptr;
    scene.StartRoutine(Iterator::IterateOn(
        none, 0.1f, [](const int&) {}, [&] { ended = true; }));
    // The list has items here, so only the check for an empty callback can stop this routine.
    scene.StartRoutine(Iterator::IterateOn(std::vector<int>{1, 2}, 0.1f,
                                           Iterator::OnIteration<std::vector<int>>{}, [&] { ended = true; }));
    Frames(5);
    EXPECT_FALSE(ended);
    // The whole list is compared, so an extra error or another order fails too.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Cannot iterate over null IEnumerable",
                  "onIteration parameter is null. No point of iterating without a callback."}));
}

TEST_F(IteratorAt60, FramesOfNoDurationDoNotStallTheRoutine) {
    std::vector<int> got;
    Frames(1);
    scene.StartRoutine(Iterator::IterateCount(3, IteratorSettings(0.03f), [&](int i) { got.push_back(i); }));
    // Five frames pass while the clock stands still; the ten after them give 0.167 s for three
    // waits of 0.03 s.
    for (int i = 0; i < 5; ++i) scene.Tick(0);
    Frames(10);
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
}

}  // namespace
