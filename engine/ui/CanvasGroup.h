#pragma once
// Alpha and input flags applied to a whole interface subtree.
#include "engine/core/Component.h"

namespace Orbel::UI {

class CanvasGroup : public Component {
public:
    float alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable() const { return _interactable; }
    void SetInteractable(bool v) { _interactable = v; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { _blocksRaycasts = v; }

    bool WantsFrameCallbacks() const override { return false; }

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
};

}  // namespace Orbel::UI
