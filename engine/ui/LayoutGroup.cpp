/*
 * Arranges a group's children in a row or a column, and queues that work until it is due. Enabling
 * a group or calling MarkLayoutDirty only adds it to the scene's InterfaceLayoutSystem. Rebuild
 * collects the children that take part in a local array, totals their sizes, shares out spare room
 * and writes anchors, sizes and positions to their RectTransforms. The queue pointer comes from
 * OnAttached, so marking a group earlier does nothing, and the destructor withdraws the group from
 * the system.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/InterfaceLayoutSystem.h"
#include "engine/ui/RectTransform.h"

namespace Orbel::UI {

LayoutGroup::~LayoutGroup() {
    if (_layout) _layout->RemoveGroup(this);
}

void LayoutGroup::OnAttached() {
    _layout = &InterfaceLayoutSystem::Of(scene());
}

void LayoutGroup::MarkLayoutDirty() {
    if (_layout) _layout->AddDirty(this);
}

void LayoutGroup::OnEnable() {
    MarkLayoutDirty();
}

void LayoutGroup::OnDisable() {}

void LayoutGroup::Rebuild() {
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    _rebuilding = true;
    const Rect r = rt->_rect;
    const int along = _vertical ? 1 : 0;
    const int across = 1 - along;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const Vector2 inner(r.width - padding.left - padding.right, r.height - padding.top - padding.bottom);

    struct Item {
        RectTransform* rect;
        Vector2 size;
        float flexible;
    };
    // A group has few children; a small fixed buffer keeps rebuilding free of allocations.
    constexpr int MaxItems = 64;
    Item items[MaxItems];
    int n = 0;
    for (Transform* child : transform()->children()) {
        GameObject* go = child->gameObject();
        if (!go->activeInHierarchy() || n == MaxItems) continue;
        auto* cr = go->GetComponent<RectTransform>();
        if (!cr) continue;
        auto* le = go->GetComponent<LayoutElement>();
        if (le && le->isActiveAndEnabled() && le->ignoreLayout) continue;
        Vector2 size = cr->_rect.size();
        float flexible = 1;
        if (le && le->isActiveAndEnabled()) {
            // A child's preferred size counts only along the axes the group sizes; elsewhere the
            // child keeps its own size (an element that grows when selected, say).
            if (le->preferredWidth >= 0 && control[0]) size.x = le->preferredWidth;
            if (le->preferredHeight >= 0 && control[1]) size.y = le->preferredHeight;
            float f = _vertical ? le->flexibleHeight : le->flexibleWidth;
            if (f >= 0) flexible = f;
        }
        items[n++] = {cr, size, flexible};
    }
    // Reverses the local array only; the child order in the hierarchy stays as it is.
    if (reverseArrangement) std::reverse(items, items + n);

    float total = 0;
    float flexTotal = 0;
    for (int i = 0; i < n; ++i) {
        total += items[i].size[along];
        flexTotal += items[i].flexible;
    }
    total += spacing * static_cast<float>(std::max(n - 1, 0));
    // Sizes grow here but do not shrink. With 300 inside, children of 50 and 100, spacing 10 and
    // flexible shares 1 and 3, the total is 160 and the spare room 140: they gain 35 and 105,
    // ending at 85 and 205. A flexTotal of 0 would divide by zero.
    if (control[along] && expand[along] && total < inner[along] && flexTotal > 0) {
        float spare = inner[along] - total;
        for (int i = 0; i < n; ++i) items[i].size[along] += spare * items[i].flexible / flexTotal;
        total = inner[along];
    }
    for (int i = 0; i < n; ++i)
        if (control[across] && expand[across]) items[i].size[across] = inner[across];

    // The fraction's y counts upward while the cursor runs down from the top, hence 1 - y. An
    // inner height of 200, a total of 120 and a y of 0.5 leave 40 above the column.
    const Vector2 frac = AnchorFraction(childAlignment);
    // Distances from the group's left and top edges.
    float cursor = _vertical ? padding.top + (inner.y - total) * (1 - frac.y)
                             : padding.left + (inner.x - total) * frac.x;
    for (int i = 0; i < n; ++i) {
        Item& it = items[i];
        float left, top;
        if (_vertical) {
            top = cursor;
            left = padding.left + (inner.x - it.size.x) * frac.x;
            cursor += it.size.y + spacing;
        } else {
            left = cursor;
            top = padding.top + (inner.y - it.size.y) * (1 - frac.y);
            cursor += it.size.x + spacing;
        }
        RectTransform* c = it.rect;
        Vector2 pivot = c->pivot();
        c->SetAnchors({0, 1}, {0, 1});
        c->SetSizeDelta(it.size);
        // Both anchors sit on the parent's top-left corner, so y goes negative downward, and the
        // position is that of the pivot. Left 10, top 5, size 40 by 20 and a centred pivot give
        // (30, -15).
        c->SetAnchoredPosition({left + pivot.x * it.size.x, -(top + (1 - pivot.y) * it.size.y)});
    }
    _rebuilding = false;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root || !root->gameObject()) return;
    std::vector<LayoutGroup*> groups;
    root->gameObject()->GetComponentsInChildren<LayoutGroup>(groups);
    for (LayoutGroup* g : groups) g->MarkLayoutDirty();
    InterfaceLayoutSystem::Of(root->scene()).Flush();
}

}  // namespace Orbel::UI
