/*
 * Turns a scene's canvases into one flat list of draw items, back to front. Collect brings the
 * layout up to date, sorts the canvases that are drawn on their own, and runs one Walk over the
 * hierarchy of each. The Walk hands its State down by value, so what a group or mask changes
 * reaches its own descendants and never leaks to siblings.
 */
#include "engine/ui/DrawList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

struct DrawList::Walk {
    DrawList& list;
    Canvas* canvas;

    struct State {
        float alpha;
        bool blocks;
        bool interactable;
        bool clipped;
        Rect clip;
        int maskDepth;
    };

    void Visit(GameObject* go, State s) {
        if (!go->activeInHierarchy()) return;
        Graphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
        RectMask* mask = nullptr;
        for (auto& owned : go->components()) {
            Component* c = owned.get();
            if (c->IsDestroyed()) continue;
            if (auto* nested = dynamic_cast<Canvas*>(c); nested && nested != canvas) {
                // A disabled nested canvas hides its whole subtree. One that overrides sorting is
                // left out here because Collect starts a separate Walk for it; visiting it here
                // too would list its graphics twice.
                if (!nested->isActiveAndEnabled() || nested->overrideSorting) return;
            } else if (auto* g = dynamic_cast<Graphic*>(c)) {
                // With several graphics on one object the first counts, whereas for groups and
                // masks the last one found does.
                if (!graphic) graphic = g;
            } else if (auto* cg = dynamic_cast<CanvasGroup*>(c)) {
                group = cg;
            } else if (auto* m = dynamic_cast<RectMask*>(c)) {
                mask = m;
            }
        }
        if (group && group->isActiveAndEnabled()) {
            // Dropping the inherited values must come before the group's own are applied: under a
            // parent alpha of 0.5, a group alpha of 0.8 gives 0.4, but 0.8 when parent groups are
            // ignored.
            if (group->ignoreParentGroups()) s.alpha = 1, s.blocks = true, s.interactable = true;
            s.alpha *= group->alpha();
            s.blocks = s.blocks && group->blocksRaycasts();
            s.interactable = s.interactable && group->interactable();
        }
        if (graphic && graphic->isActiveAndEnabled()) {
            DrawItem item;
            item.graphic = graphic;
            item.canvas = canvas;
            item.groupAlpha = s.alpha;
            item.blocksRaycasts = s.blocks;
            item.interactable = s.interactable;
            item.clipped = s.clipped;
            item.clip = s.clip;
            item.maskDepth = s.maskDepth;
            // The three alphas multiply: 0.05 * 0.01 * 1 = 0.0005 is under the limit, so such a
            // graphic is culled.
            bool transparent = s.alpha * graphic->color().a * graphic->stateTint().a <= 0.001f;
            bool outside = false;
            if (s.clipped) {
                if (RectTransform* r = graphic->rectTransform()) outside = !s.clip.Overlaps(r->screenRect());
                // Nested masks that do not meet leave an empty clip, which hides the graphic even
                // if it has no rectangle to test.
                outside = outside || s.clip.width <= 0 || s.clip.height <= 0;
            }
            item.culled = transparent || outside;
            list._items.push_back(item);
        }
        // Applied after the object's own graphic is listed, so a mask clips its children but not
        // the graphic beside it.
        if (mask && mask->isActiveAndEnabled()) {
            Rect r = mask->clipRect();
            s.clip = s.clipped ? s.clip.Intersect(r) : r;
            s.clipped = true;
            ++s.maskDepth;
        }
        for (Transform* child : go->transform()->children()) Visit(child->gameObject(), s);
    }
};

void DrawList::Collect(Scene* scene) {
    if (!scene) scene = Scene::Current();
    _items.clear();
    _canvases.clear();
    _sorted.clear();
    if (!scene) return;
    InterfaceLayoutSystem& layout = InterfaceLayoutSystem::Of(*scene);
    // Has to run before the walk, which compares screen rectangles with clips.
    layout.Flush();
    for (Canvas* c : layout.enabledCanvases()) {
        if (!c->gameObject()) continue;
        // An ordinary nested canvas is skipped here, since the Walk of the canvas around it lists
        // its graphics.
        if (!(c->overrideSorting || c->isRootCanvas()) || !c->IsDrawn()) continue;
        // Insertion keeps equal sort orders in the order they were switched on, without the
        // buffer a stable sort would allocate.
        auto before = [](const Canvas* a, const Canvas* b) {
            return a->sortingOrder() != b->sortingOrder() ? a->sortingOrder() < b->sortingOrder()
                                                          : a->enableSerial() < b->enableSerial();
        };
        _sorted.push_back(c);
        // With orders 0 and 5 in place, a new canvas of order 2 swaps once with the 5 and stops at
        // the 0.
        for (size_t i = _sorted.size() - 1; i > 0 && before(_sorted[i], _sorted[i - 1]); --i)
            std::swap(_sorted[i], _sorted[i - 1]);
    }
    for (Canvas* c : _sorted) {
        _canvases.push_back(c);
        Walk walk{*this, c};
        Walk::State s{1, true, true, false, {}, 0};
        // The walk starts at the canvas itself, so groups further up must be combined beforehand.
        // Starting from the parent keeps a group on the canvas's own object from counting twice,
        // as Visit applies that one.
        if (Transform* p = c->transform()->parent()) {
            CanvasGroup::Combined above = CanvasGroup::Combine(p->gameObject());
            s.alpha = above.alpha;
            s.blocks = above.blocksRaycasts;
            s.interactable = above.interactable;
        }
        walk.Visit(c->gameObject(), s);
    }
}

}  // namespace Orbel::UI
