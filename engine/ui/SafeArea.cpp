#include "engine/ui/SafeArea.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Orbel::UI {

SafeArea::~SafeArea() {
    std::erase(_all, this);
}

void SafeArea::Awake() {
    _all.push_back(this);
    Apply();
}

void SafeArea::Apply() {
    auto* rect = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    Vector2 screen(Screen::size());
    Rect safe = Screen::safeArea();
    rect->SetAnchors(safe.min() / screen, safe.max() / screen);
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
}

void SafeArea::ApplyAll() {
    for (SafeArea* s : _all) s->Apply();
}

}  // namespace Orbel::UI
