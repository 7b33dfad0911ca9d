/*
 * Turns a share of the screen into a pixel position and a height-based scale, writing each to the
 * transform when it differs.
 */
#include "presentation/ScreenAnchor.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

using namespace Orbel;

void ScreenAnchor::Place() {
    const Vector2Int screen = Camera::ScreenSize();
    const Vector3 at(screenPoint.x * static_cast<float>(screen.x),
                     screenPoint.y * static_cast<float>(screen.y), 0);
    // At referenceHeight 1280, a 640-pixel-tall screen gives 0.5; zero or less leaves the scale at
    // 1.
    const float scale = referenceHeight > 0 ? static_cast<float>(screen.y) / referenceHeight : 1.0f;
    Transform* t = transform();
    if (t->localPosition() != at) t->SetLocalPosition(at);
    if (t->localScale().x != scale) t->SetLocalScale(Vector3(scale));
}
