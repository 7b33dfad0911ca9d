#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

Canvas::Canvas() {
    _all.push_back(this);
}

Canvas::~Canvas() {
    std::erase(_all, this);
    std::erase(_enabled, this);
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
            return Math::Exp2(Math::Log2(rx) * (1 - m) + Math::Log2(ry) * m);
        }
    }
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root != this) return root->scaleFactor();
    RectTransform::FlushLayout();
    return _scale;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* found = const_cast<Canvas*>(this);
    if (!gameObject()) return found;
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
    float s = ScaleFor(Screen::size());
    auto* rect = gameObject()->GetComponent<RectTransform>();
    if (rect && !rect->parentRect() && (s != _scale || _screenVersionSeen != Screen::version()))
        rect->MarkDirty();
    _scale = s;
    _screenVersionSeen = Screen::version();
}

void InterfaceLayoutSystem::OnEndFrame() {
    RectTransform::FlushLayout();
}

void Canvas::Awake() {
    scene().GetOrAddSystem<InterfaceLayoutSystem>();
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    SyncRoot();
}

void Canvas::OnEnable() {
    _enableSerial = ++_serial;
    _enabled.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(_enabled, this);
}

}  // namespace Orbel::UI
