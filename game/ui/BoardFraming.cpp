#include "ui/BoardFraming.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "play/LevelController.h"
#include "ui/ObjectivesUI.h"

using namespace Orbel;

bool BoardFraming::FieldOnScreen(const Camera& camera, Vector2& lo, Vector2& hi) {
    LevelController* level = LevelController::Instance();
    GameObject* environment = level ? level->LevelEnvironmentInstance() : nullptr;
    if (!environment) {
        _floor = nullptr;
        return false;
    }
    if (environment != _environment.Get()) {
        _environment = environment;
        _floor = nullptr;
        _wallTop = 0;
        for (Transform* child : environment->transform()->children())
            if (child->gameObject()->name() == "Floor") _floor = child;
        bool walls = false;
        for (BoxCollider* box : environment->GetComponentsInChildren<BoxCollider>()) {
            const float top = box->transform()->TransformPoint(box->center() + box->size() * 0.5f).y;
            _wallTop = walls ? std::max(_wallTop, top) : top;
            walls = true;
        }
    }
    if (!_floor) return false;
    lo = Vector2(1e9f);
    hi = Vector2(-1e9f);
    // The floor's corners, on the floor and at the height of the walls' tops: where the cards
    // run and the walls' inner edges that hold them.
    const float floorTop = _floor->TransformPoint(Vector3(0, 0.5f, 0)).y;
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
            Vector3 corner = _floor->TransformPoint(Vector3(x, 0.5f, z));
            for (float y : {floorTop, std::max(floorTop, _wallTop)}) {
                corner.y = y;
                const Vector3 screen = camera.WorldToScreenPoint(corner);
                lo = glm::min(lo, Vector2(screen));
                hi = glm::max(hi, Vector2(screen));
            }
        }
    return true;
}

void BoardFraming::Sync() {
    Camera* camera = gameObject()->GetComponent<Camera>();
    if (!camera) return;
    const UI::Screen& screen = UI::Screen::Of(gameObject()->scene());
    const Vector2 size = glm::max(Vector2(screen.size()), Vector2(1));
    const UI::Rect safe = screen.safeArea();
    Vector2 min = safe.min() / size, extent = safe.size() / size;
    camera->SetFramedArea(min, extent);

    // The free band between the interface's bottom buttons and its top panel, in pixels.
    float bottom = safe.yMin(), top = safe.yMin() + safe.height;
    if (panel) {
        top = std::min(top, panel->RestingScreenRect().yMin());
        for (const UI::Image* button : {panel->homeButton, panel->replayButton})
            if (button && button->isActiveAndEnabled())
                if (auto* rect = button->gameObject()->GetComponent<UI::RectTransform>())
                    bottom = std::max(bottom, rect->screenRect().yMax());
    }
    const float room = margin * size.y;
    bottom += room;
    top -= room;
    Vector2 lo, hi;
    if (top <= bottom || !FieldOnScreen(*camera, lo, hi) || (lo.y >= bottom && hi.y <= top)) return;
    // Each point sits at a fixed share of the framed height while the field of view holds,
    // so two equations place the framing; a few rounds settle a field of view that changes as
    // the framed shape does.
    for (int round = 0; round < 4; ++round) {
        min = camera->framedMin();
        extent = camera->framedSize();
        const float y0 = min.y * size.y, h = extent.y * size.y;
        const float low = (lo.y - y0) / h, high = (hi.y - y0) / h;
        if (high - low < 1e-4f) return;
        const float height = std::min(h, (top - bottom) / (high - low));
        min.y = (bottom - low * height) / size.y;
        extent.y = height / size.y;
        camera->SetFramedArea(min, extent);
        if (!FieldOnScreen(*camera, lo, hi)) return;
    }
}
