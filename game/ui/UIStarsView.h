#pragma once
// The row of stars on a level cell: the first `starCount` stars lit, the rest showing only
// their empty outline; hidden altogether on a locked level.
#include <vector>

#include "engine/core/Component.h"

class UIStar;

class UIStarsView : public Orbel::Component {
public:
    // In display order, left to right.
    std::vector<UIStar*> starControllers;

    void UpdateStars(int starCount);
    void Hide();
    bool WantsFrameCallbacks() const override { return false; }
};
