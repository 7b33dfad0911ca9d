#pragma once
// Alpha and input flags applied to a whole interface subtree. Groups combine down the tree:
// the alpha of an element is the product of the alphas of the groups above it, and it is
// interactable (or catches pointer hits) only when every group above it says so. A group that
// ignores its parent groups starts the combination afresh.
#include "engine/core/Component.h"

namespace Orbel {
class GameObject;
}

namespace Orbel::UI {

class CanvasGroup : public Component {
public:
    // This group's own alpha, clamped to 0..1 (see effective for the combined one).
    float alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = a < 0 ? 0 : (a > 1 ? 1 : a); }
    // False: buttons below are not interactable (they still catch presses).
    bool interactable() const { return _interactable; }
    void SetInteractable(bool v) {
        _interactable = v;
        ++_changeCount;
    }
    // False: nothing below catches pointer hits; touches go through to what is behind.
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { _blocksRaycasts = v; }
    // True: the groups above it have no effect on it or below.
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool v) {
        _ignoreParentGroups = v;
        ++_changeCount;
    }

    // The combined effect of every enabled group on `object` and above it (up to and including
    // the first that ignores its parents).
    struct Combined {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Combined Combine(const GameObject* object);
    // This group's combined values (itself and the groups above it).
    Combined effective() const;
    float effectiveAlpha() const { return effective().alpha; }

    // Grows with every change that can change what any group says about interactability (a
    // group's interactable or ignore-parents flag, a group starting or stopping to count):
    // buttons cache their combination until it moves or they get other parents.
    static uint64_t InteractableChangeCount() { return _changeCount; }

    void OnEnable() override { ++_changeCount; }
    void OnDisable() override { ++_changeCount; }
    void OnDestroy() override { ++_changeCount; }
    bool WantsFrameCallbacks() const override { return false; }

private:
    static inline thread_local uint64_t _changeCount = 0;  // of this thread's scenes
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

}  // namespace Orbel::UI
