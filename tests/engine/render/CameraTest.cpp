// Camera maths the taps and the floating texts depend on: which camera is the main one, the
// ray through a pixel and the round trips between world and screen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

using namespace Orbel;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Camera::SetScreenSize({720, 1280}); }
    void TearDown() override { Camera::SetScreenSize({720, 1280}); }

    // A camera above the board looking down at it and forward, as the game frames the board.
    Camera* BoardCamera(Scene& scene) {
        auto* go = scene.CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 20, -4});
        go->transform()->SetEulerAngles({65, 0, 0});
        return go->AddComponent<Camera>();
    }
};

void ExpectNear(Vector3 a, Vector3 b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    Scene scene;
    EXPECT_EQ(Camera::Main(), nullptr);
    auto* ui = scene.CreateGameObject("UI Camera")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr);  // untagged cameras are never the main one
    Camera* main = BoardCamera(scene);
    EXPECT_EQ(Camera::Main(), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    main->SetEnabled(true);
    main->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    main->gameObject()->SetActive(true);
    scene.Destroy(main->gameObject());
    EXPECT_EQ(Camera::Main(), nullptr);  // a destroyed camera counts as none at once
    (void)ui;
}

TEST_F(CameraTest, CentrePixelLooksAlongForwardAndYGrowsUpwards) {
    Scene scene;
    Camera* cam = BoardCamera(scene);
    Ray centre = cam->ScreenPointToRay({360, 640});
    ExpectNear(centre.origin, cam->transform()->position(), 1e-4f);
    ExpectNear(centre.direction, cam->transform()->forward(), 1e-4f);
    // Origin bottom-left: a point further up the board (larger z) shows higher on screen and a
    // point to the right shows to the right.
    Vector3 near = cam->WorldToScreenPoint({0, 0, 5});
    Vector3 far = cam->WorldToScreenPoint({0, 0, 15});
    Vector3 right = cam->WorldToScreenPoint({3, 0, 5});
    EXPECT_GT(far.y, near.y);
    EXPECT_GT(right.x, near.x);
    EXPECT_NEAR(near.x, 360, 1e-2f);
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    for (Vector2Int size : {Vector2Int(720, 1280), Vector2Int(1080, 1920), Vector2Int(1280, 720)}) {
        Camera::SetScreenSize(size);
        for (bool ortho : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << size.x << "x" << size.y << (ortho ? " ortho" : " perspective"));
            Scene scene;
            Camera* cam = BoardCamera(scene);
            cam->SetOrthographic(ortho);
            cam->SetOrthographicSize(12);
            for (Vector3 world :
                 {Vector3(0, 0, 11), Vector3(-4, 0, 3), Vector3(5, 1, 18), Vector3(2, 0.5f, 8)}) {
                Vector3 screen = cam->WorldToScreenPoint(world);
                ExpectNear(cam->ScreenToWorldPoint(screen), world, 2e-3f);
                // The ray through that pixel passes through the world point.
                Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
                Vector3 toPoint = world - ray.origin;
                float along = glm::dot(toPoint, ray.direction);
                ExpectNear(ray.GetPoint(along), world, 2e-3f);
                EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
            }
        }
    }
}

TEST_F(CameraTest, FieldOfViewIsVerticalAndAspectFollowsTheScreen) {
    Scene scene;
    auto* go = scene.CreateGameObject("cam");
    auto* cam = go->AddComponent<Camera>();  // at the origin looking along +z
    cam->SetFieldOfView(90);
    EXPECT_NEAR(cam->aspect(), 720.0f / 1280.0f, 1e-6f);
    // With a 90 degree vertical view, the top edge at distance 10 is 10 units up.
    Vector3 top = cam->WorldToScreenPoint({0, 10, 10});
    EXPECT_NEAR(top.y, 1280, 1e-2f);
    EXPECT_NEAR(top.z, 10, 1e-4f);
    Vector3 rightEdge = cam->WorldToScreenPoint({10 * 720.0f / 1280.0f, 0, 10});
    EXPECT_NEAR(rightEdge.x, 720, 1e-2f);
    // A point behind the camera has a negative depth, so callers can tell it is not on screen.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0);
}

TEST_F(CameraTest, ATallerScreenThanTheFramedOneKeepsTheSidesInView) {
    Scene scene;
    Camera* camera = BoardCamera(scene);
    camera->SetFieldOfView(40);
    camera->SetFitWidthAspect(720.0f / 1280.0f);
    const float tanHalfWidth = std::tan(20.0f * Math::Deg2Rad) * 720.0f / 1280.0f;
    struct Case {
        Vector2Int screen;
        bool widened;
    };
    for (Case c : {Case{{720, 1280}, false}, Case{{1536, 2048}, false}, Case{{1080, 2340}, true}}) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        Camera::SetScreenSize(c.screen);
        if (!c.widened) {
            EXPECT_FLOAT_EQ(camera->effectiveFieldOfView(), 40.0f);
            continue;
        }
        EXPECT_GT(camera->effectiveFieldOfView(), 40.0f);
        // The same horizontal half-angle as on the framed screen, in the projection and in the
        // rays that taps cast alike.
        EXPECT_NEAR(std::tan(camera->effectiveFieldOfView() * Math::Deg2Rad * 0.5f) * camera->aspect(),
                    tanHalfWidth, 1e-5f);
        Vector3 edge = camera->ViewportToWorldPoint({1, 0.5f, 10});
        Vector3 local =
            glm::inverse(camera->transform()->rotation()) * (edge - camera->transform()->position());
        EXPECT_NEAR(local.x / local.z, tanHalfWidth, 1e-4f);
        Vector3 back = camera->WorldToViewportPoint(edge);
        EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    }
}

TEST_F(CameraTest, AFramedAreaShowsWhatTheWholeScreenShowedInsideItAndRaysAgree) {
    Camera::SetScreenSize({1080, 2340});
    Scene scene;
    Camera* camera = BoardCamera(scene);
    camera->SetFieldOfView(40);
    camera->SetFitWidthAspect(720.0f / 1280.0f);
    // A notch and a home bar: 141 pixels off the top, 102 off the bottom.
    const Vector2 min(0, 102.0f / 2340), size(1, (2340.0f - 141 - 102) / 2340);
    std::vector<Vector3> before;
    const std::vector<Vector3> points{{0, 0, 11}, {-4, 0, 3}, {5, 0, 18}, {3, 1, 8}};
    // Framed for a 1080 x 2097 screen: where each point would sit on that screen.
    Camera::SetScreenSize({1080, 2097});
    for (Vector3 p : points) before.push_back(camera->WorldToViewportPoint(p));
    Camera::SetScreenSize({1080, 2340});
    for (bool ortho : {false, true}) {
        camera->SetOrthographic(ortho);
        camera->SetOrthographicSize(12);
        camera->SetFramedArea(min, size);
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (ortho ? "ortho " : "perspective ") << i);
            const Vector3 viewport = camera->WorldToViewportPoint(points[i]);
            if (!ortho) {
                EXPECT_NEAR(viewport.x, before[i].x, 1e-4f);
                EXPECT_NEAR(viewport.y, min.y + before[i].y * size.y, 1e-4f);
            }
            ExpectNear(camera->ViewportToWorldPoint(viewport), points[i], 2e-3f);
            const Vector3 screen = camera->WorldToScreenPoint(points[i]);
            const Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
            ExpectNear(ray.GetPoint(glm::dot(points[i] - ray.origin, ray.direction)), points[i], 2e-3f);
        }
    }
    // Never empty.
    camera->SetFramedArea({0.9f, -1}, {0.5f, 0});
    EXPECT_GT(camera->framedSize().y, 0);
}
