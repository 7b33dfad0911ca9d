/*
 * Works out how many screen pixels a canvas unit takes and keeps canvases in their scene's lists.
 * OnAttached has to come first, as it fetches the layout system that enabling and SyncRoot rely
 * on. SyncRoot stores the scale and marks a root rectangle dirty when needed.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

Canvas::~Canvas() {
    // A canvas that was never attached is in no list.
    if (!_layout) return;
    std::erase(_layout->_allCanvases, this);
    std::erase(_layout->_enabledCanvases, this);
}

void Canvas::OnAttached() {
    _layout = &InterfaceLayoutSystem::Of(scene());
    _layout->_allCanvases.push_back(this);
}

void Canvas::SetSortingOrder(int order) {
    _sortingOrder = order;
}

void Canvas::SetConstantScaleFactor(float f) {
    _constantScale = f > 0 ? f : 1;
    SyncRoot();
}

float Canvas::ScaleFor(Vector2Int pixels) const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return _constantScale;
    Vector2 ref = glm::max(referenceResolution, Vector2(1, 1));
    float rx = static_cast<float>(std::max(pixels.x, 1)) / ref.x;
    float ry = static_cast<float>(std::max(pixels.y, 1)) / ref.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(rx, ry);
        case ScreenMatchMode::Shrink:
            return std::max(rx, ry);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // Blending logarithms makes opposite ratios cancel: with rx 2, ry 0.5 and m 0.5 the
            // scale is 1, where a plain average would give 1.25.
            return Math::Exp2(Math::Log2(rx) * (1 - m) + Math::Log2(ry) * m);
        }
    }
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root != this) return root->scaleFactor();
    if (_layout) _layout->Flush();
    return _scale;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* found = const_cast<Canvas*>(this);
    if (!gameObject()) return found;
    // Goes on past the first canvas found, so the last one kept is the top-most.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::IsDrawn() const {
    if (!gameObject() || !isActiveAndEnabled()) return false;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && !c->isActiveAndEnabled()) return false;
    return true;
}

void Canvas::SyncRoot() {
    if (!gameObject()) return;
    const Screen& screen = _layout->screen();
    float s = ScaleFor(screen.size());
    auto* rect = gameObject()->GetComponent<RectTransform>();
    // The version is compared too because a resize can keep the scale: with Expand, going from 720
    // × 1280 to 900 × 1280 leaves it at 1 though the canvas gets wider.
    if (rect && !rect->parentRect() && (s != _scale || _screenVersionSeen != screen.version()))
        rect->MarkDirty();
    _scale = s;
    _screenVersionSeen = screen.version();
}

void Canvas::Awake() {
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    SyncRoot();
}

void Canvas::OnEnable() {
    // Enabling again takes a higher serial, which moves the canvas behind those already on.
    _enableSerial = ++_layout->_canvasSerial;
    _layout->_enabledCanvases.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(_layout->_enabledCanvases, this);
}

}  // namespace Orbel::UI
