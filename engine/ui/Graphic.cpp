/*
 * Works out the colour a graphic is finally drawn with and whether it shows at all, from its own
 * state and from the groups and canvas above it.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

Color Graphic::DrawColor() const {
    float groupAlpha = CanvasGroup::Combine(gameObject()).alpha;
    return {_color.r * _stateTint.r, _color.g * _stateTint.g, _color.b * _stateTint.b,
            _color.a * _stateTint.a * groupAlpha};
}

RectTransform* Graphic::rectTransform() const {
    // An empty weak reference is looked up again on the next call, so a RectTransform added later
    // is still found.
    if (!_rect) _rect = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
    return _rect.Get();
}

Canvas* Graphic::canvas() const {
    return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr;
}

bool Graphic::IsVisible() const {
    if (!gameObject() || !isActiveAndEnabled()) return false;
    Canvas* c = canvas();
    if (!c || !c->IsDrawn()) return false;
    return DrawColor().a > 0.001f;
}

}  // namespace Orbel::UI
