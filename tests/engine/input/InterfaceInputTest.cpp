// Real pointer events reach the interface before the board: the interface answers the tap
// input's "over the interface" query, and the interface camera shows interface world space 1:1.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InterfaceCamera.h"
#include "engine/input/TapInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

using namespace Orbel;
using namespace Orbel::UI;

namespace {

// Builds a canvas with one button near the bottom of a 720 by 1280 screen and a bare full-size
// region, and records both button clicks and finger taps. Tests queue pointer events with Press
// and let Frame deliver them, then compare the two records.
class InterfaceInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::SetScreenSize({720, 1280});
        scene.GetOrAddSystem<InputSystem>();
        _subscriptions += TapInput::OnFingerTap(scene).Subscribe([this](const Finger& f) { taps.push_back(f); });
        GameObject* ui = scene.CreateGameObject("Interface");
        ui->AddComponent<Canvas>();
        GameObject* b = scene.CreateGameObject("Play", ui->transform());
        auto* rect = b->AddComponent<RectTransform>();
        // Both anchors sit at the middle of the bottom edge, so the offset of (0, 100) puts the
        // button's centre at pixel (360, 100).
        rect->SetAnchors({0.5f, 0}, {0.5f, 0});
        rect->SetAnchoredPosition({0, 100});
        rect->SetSizeDelta({300, 100});
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        _subscriptions += button->onClick.Subscribe([this] { ++clicks; });
        // A page region that blocks nothing: no graphic catches hits.
        GameObject* page = scene.CreateGameObject("Page", ui->transform());
        page->AddComponent<RectTransform>()->Stretch();
    }
    void TearDown() override {
        // The handlers capture this fixture, so they are dropped while it and the scene are still
        // whole.
        _subscriptions.Clear();
        // The screen size is static and one test changes it, so it is put back for the next.
        Camera::SetScreenSize({720, 1280});
    }
    // Only queues the event; nothing reacts until the next Frame. The default id is the same for
    // press, move and release, which makes them one finger's gesture.
    void Press(Vector2 p, PointerPhase phase, int64_t id = 3) { Input::QueueEvent({id, phase, p, 0}); }
    void Frame() { scene.Tick(1.0f / 60); }

    Scene scene;
    Button* button = nullptr;
    std::vector<Finger> taps;
    int clicks = 0;

private:
    Subscriptions _subscriptions;
};

}  // namespace

TEST_F(InterfaceInputTest, ATapOnAButtonClicksItAndIsMarkedOverTheInterface) {
    Press({360, 100}, PointerPhase::Began);
    Frame();
    Press({360, 100}, PointerPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 1);
    // The tap is still reported although the button took the click. Listeners tell the two apart
    // by the flags, so the list is checked for size before it is indexed.
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_TRUE(taps[0].startedOverGui);
    EXPECT_TRUE(taps[0].isOverGui);

    // Over a page region that blocks nothing, the tap is the board's.
    Press({360, 700}, PointerPhase::Began);
    Frame();
    Press({360, 700}, PointerPhase::Ended);
    Frame();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_FALSE(taps[1].startedOverGui);
    EXPECT_FALSE(taps[1].isOverGui);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InterfaceInputTest, TheScreenAndTapDistanceFollowTheViewport) {
    Camera::SetScreenSize({1080, 1920});
    Frame();
    EXPECT_EQ(Screen::Of(scene).size(), Vector2Int(1080, 1920));
    // The interface and the tap input must agree on the distance, or one movement could count as a
    // click for one and as a drag for the other.
    EXPECT_FLOAT_EQ(EventSystem::dragThreshold(&scene), TapInput::MaxTapDistancePixels());
    // The button moved with the scale: its centre is now 150 pixels up.
    Press({540, 150}, PointerPhase::Began);
    Frame();
    // Goes 5 pixels past the threshold and comes back to the start before release, all within one
    // frame. The distance at release is zero, so the press is cancelled only if the move in
    // between is taken into account.
    Press({540, 150 + EventSystem::dragThreshold(&scene) + 5}, PointerPhase::Moved);
    Press({540, 150}, PointerPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 0) << "a drag past the tap distance cancels the press";
    EXPECT_TRUE(taps.empty());
}

TEST_F(InterfaceInputTest, TheInterfaceCameraShowsInterfaceWorldSpaceOneToOne) {
    GameObject* cam = scene.CreateGameObject("InterfaceCamera");
    auto* camera = cam->AddComponent<Camera>();
    cam->AddComponent<InterfaceCamera>();
    Frame();
    auto* rect = button->gameObject()->GetComponent<RectTransform>();
    // The button's world position doubles as its pixel position, so projecting it through the
    // interface camera should give (360, 100) again.
    Vector3 screen = camera->WorldToScreenPoint(button->transform()->position());
    EXPECT_NEAR(screen.x, 360, 1e-2f);
    EXPECT_NEAR(screen.y, 100, 1e-2f);
    EXPECT_NEAR(screen.z, 100, 1e-2f) << "the interface plane's depth";
    // A world point seen by a board camera places an element over it.
    GameObject* boardCam = scene.CreateGameObject("Board");
    auto* board = boardCam->AddComponent<Camera>();
    boardCam->transform()->SetPosition({0, 0, -10});
    // The board camera sits at z -10 and looks along +z, so the world origin lies on its axis and
    // lands at the screen's centre, half of 720 by 1280. The button has to move from y 100 to 640
    // for this to hold.
    ASSERT_TRUE(InterfaceCamera::PlaceOverWorldPoint(rect, board, {0, 0, 0}));
    EXPECT_NEAR(rect->screenCenter().x, 360, 1e-2f);
    EXPECT_NEAR(rect->screenCenter().y, 640, 1e-2f);
    // z -20 is 10 units behind the camera, where a point has no place on the screen, so the call
    // reports false.
    EXPECT_FALSE(InterfaceCamera::PlaceOverWorldPoint(rect, board, {0, 0, -20})) << "behind the camera";
}
