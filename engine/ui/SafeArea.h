#pragma once
// Fits its element to the screen's safe area: put it right under a root canvas and place the
// page's controls inside it, so that no notch or rounded corner covers them, while backgrounds
// outside it still reach the screen's edges. Follows resizes and inset changes (the layout
// flush re-applies every safe area when the screen changed).
#include <vector>

#include "engine/core/Component.h"

namespace Orbel::UI {

class InterfaceLayoutSystem;

class SafeArea : public Component {
public:
    // Joins and leaves its scene's list of safe areas (re-applied when the screen changes).
    ~SafeArea() override;
    void Awake() override;
    // Anchors the element to the screen's safe area now (it needs a RectTransform).
    void Apply();
    bool WantsFrameCallbacks() const override { return false; }

private:
    InterfaceLayoutSystem* _layout = nullptr;  // the scene's, from Awake on
};

}  // namespace Orbel::UI
