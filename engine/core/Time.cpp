// The static Time accessors, which read the current scene's clock.
#include "engine/core/Scene.h"

namespace Orbel {

float Time::deltaTime() {
    Scene* s = Scene::Current();
    if (!s) return 0;
    return s->time().inFixedStep ? s->time().fixedDeltaTime : s->time().deltaTime;
}
float Time::fixedDeltaTime() {
    // Without a scene this equals the default step in TimeState, so dividing by it stays finite.
    return Scene::Current() ? Scene::Current()->time().fixedDeltaTime : 0.02f;
}
double Time::time() {
    Scene* s = Scene::Current();
    if (!s) return 0;
    return s->time().inFixedStep ? s->time().fixedTime : s->time().time;
}
double Time::fixedTime() {
    return Scene::Current() ? Scene::Current()->time().fixedTime : 0;
}
int Time::frameCount() {
    return Scene::Current() ? Scene::Current()->time().frameCount : 0;
}

}  // namespace Orbel
