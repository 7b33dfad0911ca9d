/*
 * Folds the flags of a chain of groups into one result, walking from an object up to the root.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace Orbel::UI {

CanvasGroup::Combined CanvasGroup::Combine(const GameObject* object) {
    Combined c;
    for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        auto* g = t->gameObject()->GetComponent<CanvasGroup>();
        if (!g || !g->isActiveAndEnabled()) continue;
        c.alpha *= g->_alpha;
        c.interactable = c.interactable && g->_interactable;
        c.blocksRaycasts = c.blocksRaycasts && g->_blocksRaycasts;
        // Tested after the group's own values are folded in, so a group that ignores its parents
        // still counts.
        if (g->_ignoreParentGroups) break;
    }
    return c;
}

CanvasGroup::Combined CanvasGroup::effective() const {
    return Combine(gameObject());
}

}  // namespace Orbel::UI
