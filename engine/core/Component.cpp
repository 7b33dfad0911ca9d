// Component: what a component asks of its object and scene (enabling, routines).
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace Orbel {

Transform* Component::transform() const {
    return _gameObject ? _gameObject->transform() : nullptr;
}
Scene& Component::scene() const {
    return _gameObject->scene();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag is stored before the early returns, so a change made off an object, while the
    // object is being built or while it is inactive is still recorded, but no scene call follows
    // from it here.
    _enabled = enabled;
    if (!_gameObject || IsDestroyed()) return;
    Scene& s = _gameObject->scene();
    if (_gameObject->_building || !_gameObject->activeInHierarchy()) return;
    if (enabled)
        s.ActivateComponent(this);
    else
        s.DisableComponent(this);
}

uint64_t Component::StartRoutine(Routine routine) {
    // Passing this component as the owner is what lets StopAllRoutines pick out its routines
    // later.
    return scene().StartRoutine(std::move(routine), this);
}
void Component::StopRoutine(uint64_t handle) {
    scene().StopRoutine(handle);
}
void Component::StopAllRoutines() {
    scene().StopRoutinesOf(this);
}

}  // namespace Orbel
