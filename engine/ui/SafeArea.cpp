/*
 * Keeps an element's anchors on the screen's safe area: Awake joins the scene's layout list and
 * applies once, and the destructor leaves that list if Awake ever ran.
 */
#include "engine/ui/SafeArea.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

SafeArea::~SafeArea() {
    if (_layout) std::erase(_layout->_safeAreas, this);
}

void SafeArea::Awake() {
    _layout = &InterfaceLayoutSystem::Of(scene());
    _layout->_safeAreas.push_back(this);
    Apply();
}

void SafeArea::Apply() {
    auto* rect = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    const Screen& onScreen = Screen::Of(scene());
    Vector2 screen(onScreen.size());
    Rect safe = onScreen.safeArea();
    // Anchors are fractions of the screen: 128 pixels off the top of 1280 give 0.9.
    rect->SetAnchors(safe.min() / screen, safe.max() / screen);
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
}

}  // namespace Orbel::UI
