// Scene time: the frame (variable step, then fixed physics steps caught up from an accumulator,
// then the per-frame callbacks) and the static Time accessors that read the current scene's clock.
#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"

namespace Orbel {

void Scene::Tick(float frameSeconds) {
    MakeCurrent();
    float dt = std::min(std::max(frameSeconds, 0.0f), _time.maximumDeltaTime);
    _time.deltaTime = dt;
    _time.time += dt;
    _time.frameCount += 1;
    Application::AdvanceClock(dt);

    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnBeginFrame(dt);
    RunPendingStarts();

    _time.accumulator += dt;
    int steps = 0;
    const double fixed = _time.fixedDeltaTime;
    // A small tolerance keeps 0.02 s steps from drifting a frame late on float error.
    while (_time.accumulator + 1e-9 >= fixed) {
        if (steps >= _maxFixedSteps) {
            // A long frame drops the whole steps it cannot catch up and keeps the fraction.
            _time.accumulator = std::fmod(_time.accumulator, fixed);
            break;
        }
        _time.accumulator -= fixed;
        _time.fixedTime += fixed;
        _time.inFixedStep = true;
        RunPendingStarts();
        ForEachBehaviour(0, &Component::FixedUpdate);
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnFixedStep(static_cast<float>(fixed));
        _time.inFixedStep = false;
        ++steps;
    }

    RunPendingStarts();
    ForEachBehaviour(1, &Component::Update);
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnAfterUpdate(dt);
    RunRoutines();
    ForEachBehaviour(2, &Component::LateUpdate);
    FlushDestroyed();
    CompactBehaviours();  // only the walks that are more than half holes
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnEndFrame();
}

void Scene::Advance(double seconds, float frameSeconds) {
    double end = _time.time + seconds - 1e-9;
    while (_time.time < end) Tick(frameSeconds);
}

float Time::deltaTime() {
    Scene* s = Scene::Current();
    if (!s) return 0;
    return s->time().inFixedStep ? s->time().fixedDeltaTime : s->time().deltaTime;
}
float Time::fixedDeltaTime() {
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
