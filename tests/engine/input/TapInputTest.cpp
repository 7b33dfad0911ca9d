// Taps from injected points and from real pointer events, the interface flags and the pointer
// state a frame sees.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"

using namespace Orbel;

namespace {

// Queued events wait until Frame ticks the scene, while an injected tap reaches the list at once,
// so tests with InjectTap never call Frame.
class TapInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points in these tests are pixels of this 720 x 1280 screen, so {360, 640} is its centre.
        Camera::SetScreenSize({720, 1280});
        _handle = TapInput::OnFingerTap(scene).Subscribe([this](const Finger& f) { taps.push_back(f); });
        scene.GetOrAddSystem<InputSystem>();
    }
    void TearDown() override {
        // The callback captures this and writes to taps, so it is dropped while the fixture is
        // still whole.
        _handle.Reset();
    }
    void Queue(int64_t id, PointerPhase phase, Vector2 p) { Input::QueueEvent({id, phase, p, 0}); }
    void Frame() { scene.Tick(1.0f / 60); }

    Scene scene;
    std::vector<Finger> taps;

private:
    Subscription _handle;
};

}  // namespace

TEST_F(TapInputTest, InjectedTapCarriesItsPointAndTheInterfaceFlags) {
    TapInput::InjectTap({100, 200});
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].screenPosition, Vector2(100, 200));
    EXPECT_FALSE(taps[0].startedOverGui);  // no interface yet: never over it
    EXPECT_FALSE(taps[0].isOverGui);

    // The interface covers the top strip of the screen.
    TapInput::SetOverInterfaceQuery([](Vector2 p) { return p.y > 1100; });
    // An injected tap starts and ends at one point. Here 1200 > 1100, so both flags come out true.
    TapInput::InjectTap({100, 1200});
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_TRUE(taps[1].startedOverGui);
    EXPECT_TRUE(taps[1].isOverGui);
}

TEST_F(TapInputTest, PressOnTheInterfaceReleasedOverTheBoardKeepsStartedOverGui) {
    TapInput::SetOverInterfaceQuery([](Vector2 p) { return p.y > 1100; });
    // The slide from y = 1150 to y = 1000 is 150 pixels, and the default limit already rejects the
    // 100-pixel drag in the table of the next test.
    TapInput::State::Of(scene).maxTapTravel = 1.0f;  // let the finger slide off the button and still tap
    Queue(Input::MouseId, PointerPhase::Began, {300, 1150});
    Frame();
    Queue(Input::MouseId, PointerPhase::Ended, {300, 1000});
    Frame();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_TRUE(taps[0].startedOverGui);
    EXPECT_FALSE(taps[0].isOverGui);
    EXPECT_EQ(taps[0].startScreenPosition, Vector2(300, 1150));
}

// Runs with the default limits, which the table straddles: 40 frames at 1/60 s are about 0.67 s,
// over the 0.5 s limit, while 5 frames are about 0.08 s. The jitter case strays at most 10 pixels
// from its start. The last case ends exactly where it began, so it is rejected only if travel is
// judged along the whole path and not from press to release.
TEST_F(TapInputTest, OnlyShortAndStillPressesAreTaps) {
    struct Case {
        const char* what;
        int framesHeld;
        std::vector<Vector2> path;  // moves between press at path[0] and release at path.back()
        bool taps;
    } cases[] = {
        {"quick click", 3, {{360, 640}, {360, 640}}, true},
        {"press and release in one frame", 0, {{360, 640}, {360, 640}}, true},
        {"small jitter", 5, {{360, 640}, {368, 646}, {365, 642}}, true},
        {"held too long", 40, {{360, 640}, {360, 640}}, false},
        {"dragged away", 5, {{360, 640}, {460, 640}}, false},
        {"dragged away and back", 5, {{360, 640}, {460, 640}, {360, 640}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        taps.clear();
        Queue(Input::MouseId, PointerPhase::Began, c.path.front());
        // With framesHeld at 0 the press is still queued when the release joins it, and one tick
        // handles both.
        for (int f = 0; f < c.framesHeld; ++f) Frame();
        // Only the points between first and last become moves, so a path of two points queues
        // none. The moves share a frame with the release, so they must be handled one by one and
        // not merged into the last position.
        for (size_t i = 1; i + 1 < c.path.size(); ++i) Queue(Input::MouseId, PointerPhase::Moved, c.path[i]);
        Queue(Input::MouseId, PointerPhase::Ended, c.path.back());
        Frame();
        ASSERT_EQ(taps.size(), c.taps ? 1u : 0u);
        if (c.taps) {
            EXPECT_EQ(taps[0].screenPosition, c.path.back());
            EXPECT_EQ(taps[0].index, Input::MouseId);
        }
    }
}

TEST_F(TapInputTest, CancelledOrUnpairedPointersNeverTap) {
    // Pointer 7 is cancelled in the frame it was pressed, so nothing may stay held afterwards.
    Queue(7, PointerPhase::Began, {100, 100});
    Queue(7, PointerPhase::Canceled, {100, 100});
    Queue(8, PointerPhase::Ended, {200, 200});  // release without a press
    Frame();
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(TapInputTest, TwoFingersTapIndependently) {
    Queue(1, PointerPhase::Began, {100, 100});
    Queue(2, PointerPhase::Began, {600, 900});
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    // GetTouch takes a place in the list, not a pointer id: place 1 is the second finger pressed.
    EXPECT_EQ(Input::GetTouch(1).id, 2);
    // The fingers lift in the opposite order to their presses, and taps follow the order of
    // release.
    Queue(2, PointerPhase::Ended, {600, 900});
    // No move precedes this release, so the tap must take its point from the release event itself.
    Queue(1, PointerPhase::Ended, {102, 101});
    Frame();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].index, 2);
    EXPECT_EQ(taps[1].index, 1);
    EXPECT_EQ(taps[1].screenPosition, Vector2(102, 101));
}

TEST_F(TapInputTest, PointerStateIsReadableEachFrameAndTouchCountsAsButtonZero) {
    Queue(Input::MouseId, PointerPhase::Moved, {50, 60});
    Frame();
    EXPECT_EQ(Input::mousePosition(), Vector2(50, 60));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Queue(5, PointerPhase::Began, {200, 300});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(200, 300));
    // A frame with no events clears the down edge but keeps the button held.
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));  // the edge lasts one frame
    EXPECT_TRUE(Input::GetMouseButton(0));
    Queue(5, PointerPhase::Moved, {210, 320});
    Queue(5, PointerPhase::Ended, {210, 320});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(210, 320));

    // The right button is tracked but never taps.
    taps.clear();
    // The last field is the button. Press and release fall in one frame, so both edges must show
    // in it.
    Input::QueueEvent({Input::MouseId, PointerPhase::Began, {10, 10}, 1});
    Input::QueueEvent({Input::MouseId, PointerPhase::Ended, {10, 10}, 1});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_EQ(taps.size(), 0u);
}

TEST_F(TapInputTest, FingerRayComesFromTheMainCamera) {
    Finger finger;
    finger.screenPosition = {360, 640};
    Ray ray;
    EXPECT_FALSE(finger.TryGetRay(ray));  // no main camera yet

    auto* go = scene.CreateGameObject("Main Camera");
    go->SetTag("MainCamera");
    go->transform()->SetPosition({0, 10, 0});
    go->transform()->SetEulerAngles({90, 0, 0});  // straight down
    go->AddComponent<Camera>();
    // The camera is tilted to look straight down and the finger is at the screen centre, so the
    // ray follows the view axis: direction y is −1, starting at the camera's height of 10.
    ASSERT_TRUE(finger.TryGetRay(ray));
    EXPECT_NEAR(ray.direction.y, -1, 1e-5f);
    EXPECT_NEAR(ray.origin.y, 10, 1e-5f);
}
