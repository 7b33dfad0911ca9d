#pragma once
// A camera looking along its transform's forward (+z), x to the right and y up on screen.
//
// Screen points are in pixels of the viewport with the origin at the BOTTOM-LEFT corner, x to
// the right and y up (the platform flips window coordinates, whose origin is top-left). The
// viewport size is the drawable size of the window, set by the platform on every resize (or by
// a test); its default is the portrait 720 × 1280 of the game's window.
//
// WorldToScreenPoint gives (x pixels, y pixels, z), z being the distance in world units in
// front of the camera along its forward; ScreenToWorldPoint takes the same z back.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace Orbel {

class Camera : public Component {
public:
    // Leaves the enabled list.
    ~Camera() override;

    // The enabled camera of the current scene whose object is tagged "MainCamera" (the first
    // enabled one when several are); none when there is no such camera.
    static Camera* Main();
    static constexpr const char* MainCameraTag = "MainCamera";

    // Viewport size in pixels shared by every camera (the window's drawable size).
    static Vector2Int ScreenSize() { return _screenSize; }
    // The platform calls it on every resize; sizes below 1 pixel count as 1.
    static void SetScreenSize(Vector2Int pixels);

    // Vertical field of view in degrees (perspective).
    float fieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    // The narrowest width over height for which fieldOfView was chosen. On a narrower (taller)
    // screen the view opens up vertically instead, so the sides of what it frames stay on
    // screen; 0, the default, keeps the vertical field of view whatever the screen.
    float fitWidthAspect() const { return _fitWidthAspect; }
    void SetFitWidthAspect(float aspect) { _fitWidthAspect = aspect; }
    // The vertical field of view in use on the current screen, in degrees.
    float effectiveFieldOfView() const;
    // Nearest and furthest drawn depth, world units in front of the camera.
    float nearClipPlane() const { return _near; }
    void SetNearClipPlane(float d) { _near = d; }
    float farClipPlane() const { return _far; }
    void SetFarClipPlane(float d) { _far = d; }
    // An orthographic camera shows orthographicSize world units from the centre to the top edge.
    bool orthographic() const { return _orthographic; }
    void SetOrthographic(bool v) { _orthographic = v; }
    float orthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float s) { _orthographicSize = s; }

    // Colour the frame is cleared to before the world is drawn (the top of the backdrop).
    Color backgroundColor() const { return _background; }
    void SetBackgroundColor(Color c) { _background = c; }

    // Width over height of the viewport.
    float aspect() const;
    // The shared viewport size.
    int pixelWidth() const { return _screenSize.x; }
    int pixelHeight() const { return _screenSize.y; }

    // Camera space: x right, y up, z forward (depth in front of the camera is positive z).
    Matrix4 worldToCameraMatrix() const;
    // Camera space to clip space; depth maps to [-1, 1] between the near and far planes.
    Matrix4 projectionMatrix() const;

    // Ray from the camera through a screen pixel (for a perspective camera it starts at the
    // camera's position; for an orthographic one on the near plane).
    Ray ScreenPointToRay(Vector2 pixel) const;
    // World point to (pixel x, pixel y, depth) and back (see above).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport points: (0, 0) bottom-left to (1, 1) top-right, z as for screen points.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    // Join and leave the list Main() picks from.
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    static inline thread_local Vector2Int _screenSize{720, 1280};  // of this thread's window or run
    static std::vector<Camera*>& Enabled();

    float _fieldOfView = 60;
    float _near = 0.3f;
    float _far = 1000;
    bool _orthographic = false;
    float _orthographicSize = 5;
    float _fitWidthAspect = 0;
    Color _background{0.58f, 0.80f, 0.93f, 1};
};

}  // namespace Orbel
