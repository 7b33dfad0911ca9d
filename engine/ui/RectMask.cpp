/*
 * Takes the clip from the RectTransform on the same object, or a default Rect without one.
 */
#include "engine/ui/RectMask.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

Rect RectMask::clipRect() const {
    auto* r = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
    return r ? r->screenRect() : Rect{};
}

}  // namespace Orbel::UI
