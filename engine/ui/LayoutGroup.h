#pragma once
// Horizontal and vertical layout groups: they place their active children in a row or a
// column (padding, spacing, alignment), skipping inactive children and children that ignore
// layout. A group rebuilds itself when a child is added, removed, switched on or off, or
// resized, or when its own rectangle changes; LayoutRebuilder::ForceRebuildLayoutImmediate
// rebuilds a subtree at once (before animating what was just shown or hidden).
//
// Like the usual retained interfaces, a group drives its children's anchors to its top-left
// corner and sets their anchored positions (and their sizes when it controls them).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIGeometry.h"

namespace Orbel::UI {

class InterfaceLayoutSystem;
class RectTransform;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Per-child settings for a layout group (optional).
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;  // the group leaves this child where it is
    // Used instead of the child's current size when 0 or more.
    float preferredWidth = -1;
    float preferredHeight = -1;
    // Share of the spare room when the group expands its children (0 = none).
    float flexibleWidth = -1;
    float flexibleHeight = -1;
    bool WantsFrameCallbacks() const override { return false; }
};

class LayoutGroup : public Component {
public:
    Padding padding;    // canvas units between the group's edges and the children
    float spacing = 0;  // canvas units between neighbours
    // Where the row or column sits when it is smaller than the group.
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // The group sets the children's width / height (to fill it across, or to share the room
    // along, when forced to expand); otherwise it keeps their own sizes.
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;  // last child first

    // Asks for a rebuild at the next layout flush.
    void MarkLayoutDirty();
    // Places the children now.
    void Rebuild();
    // A column (VerticalLayoutGroup) rather than a row.
    bool isVertical() const { return _vertical; }

    // Switching the group on asks for a rebuild.
    void OnAttached() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

protected:
    explicit LayoutGroup(bool vertical) : _vertical(vertical) {}
    ~LayoutGroup() override;

private:
    friend class InterfaceLayoutSystem;
    bool _vertical;
    bool _inDirtyList = false;
    bool _rebuilding = false;
    InterfaceLayoutSystem* _layout = nullptr;  // the scene's, from OnAttached on
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

struct LayoutRebuilder {
    // Rebuilds every layout group in `root`'s subtree (deepest first) and recomputes the
    // placements, at once.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
};

}  // namespace Orbel::UI
