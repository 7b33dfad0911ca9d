#pragma once
// Sizes a vertical list that fills its parent's height (stretched anchors) to a whole number of
// cells: a list that ends on a sliver of a cell reads as a cell stuck under whatever is above
// it. The list is shortened by the leftover, evenly at both ends, again whenever the screen
// changes size.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Orbel::UI {
class RecyclingList;
class RectTransform;
}  // namespace Orbel::UI

class WholeCellList : public Orbel::Component {
public:
    // Authored: the list, and the length of each of its cells.
    Orbel::UI::RecyclingList* list = nullptr;
    float cellSize = 0;

    // The height the list is given for `available` canvas units: whole cells with their gaps
    // and the list's end padding, at least one cell.
    float FittedHeight(float available) const;

    void Start() override;
    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }

private:
    void Fit();
    Orbel::UI::RectTransform* _rect = nullptr;
    Orbel::UI::RectTransform* _parent = nullptr;
    Orbel::Vector2 _authoredSize{0};
    float _fittedFor = -1;
};
