// The scene's routines: started by components, stepped once a frame after Update, stopped with
// their owner.
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Orbel {

uint64_t Scene::StartRoutine(Routine routine, Component* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    // Allowed from Awake too (before OnEnable), as long as the owner is enabled on an active
    // object; a disabled or inactive owner could never run it.
    if (owner && (owner->IsDestroyed() || !owner->enabled() || !owner->gameObject()->activeInHierarchy())) {
        Log::Error("Cannot start a routine on '{0}': it is not active.", owner->gameObject()->name());
        h.destroy();
        return 0;
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = _nextRoutineId++;
    entry->handle = h;
    entry->owner = WeakRef<Component>(owner);
    entry->ownerPtr = owner;
    entry->hasOwner = owner != nullptr;
    RoutineEntry* e = entry.get();
    _routines.push_back(std::move(entry));
    uint64_t id = e->id;
    StepAndSettle(*e);
    return IsRoutineRunning(id) ? id : 0;
}

void Scene::StepAndSettle(RoutineEntry& e) {
    e.running = true;
    bool alive = StepRoutine(e);
    e.running = false;
    if (!alive || e.stopRequested) DestroyRoutine(e);
}

bool Scene::StepRoutine(RoutineEntry& e) {
    // Resume the innermost routine; descend into children it starts, climb back when one ends.
    for (;;) {
        e.handle.resume();
        auto& p = e.handle.promise();
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& ex) {
                Log::Error("A routine failed: {0}", ex.what());
            } catch (...) {
                Log::Error("A routine failed.");
            }
            return false;
        }
        if (e.stopRequested) return false;
        if (e.handle.done()) {
            Routine::Handle parent = p.parent;
            if (!parent) return false;
            e.handle.destroy();
            e.handle = parent;
            parent.promise().child = {};
            parent.promise().wait = RoutineWait::None;
            continue;  // resume the parent at once
        }
        if (p.wait == RoutineWait::Child) {
            e.handle = p.child;
            continue;  // run the child up to its first wait
        }
        if (p.wait == RoutineWait::Seconds) p.resumeAt = _time.time + p.seconds;
        e.startFrame = _time.frameCount;
        return true;
    }
}

void Scene::DestroyRoutine(RoutineEntry& e) {
    // Destroy the chain from the innermost routine up to the outermost.
    Routine::Handle h = e.handle;
    while (h) {
        Routine::Handle parent = h.promise().parent;
        h.destroy();
        h = parent;
    }
    e.handle = {};
}

void Scene::RunRoutines() {
    size_t n = _routines.size();  // routines started during this walk wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *_routines[i];
        if (!e.handle) continue;
        if (e.hasOwner && (!e.owner || !e.owner->isActiveAndEnabled())) {
            DestroyRoutine(e);
            continue;
        }
        auto& p = e.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case RoutineWait::Seconds:
                ready = _time.time + 1e-9 >= p.resumeAt;
                break;
            case RoutineWait::Frame:
                ready = _time.frameCount > e.startFrame;
                break;
            case RoutineWait::Until:
                ready = !p.until || p.until();
                break;
            default:
                ready = true;
                break;
        }
        if (ready) StepAndSettle(e);
    }
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(),
                                   [](const std::unique_ptr<RoutineEntry>& e) { return !e->handle; }),
                    _routines.end());
}

void Scene::StopRoutine(uint64_t handle) {
    for (auto& e : _routines)
        if (e->id == handle && e->handle) {
            if (e->running)
                e->stopRequested = true;  // cannot free a routine while it runs
            else
                DestroyRoutine(*e);
        }
}

void Scene::StopRoutinesOf(const Component* owner) {
    for (auto& e : _routines)
        if (e->handle && e->hasOwner && e->ownerPtr == owner) {
            if (e->running)
                e->stopRequested = true;
            else
                DestroyRoutine(*e);
        }
}

bool Scene::IsRoutineRunning(uint64_t handle) const {
    for (auto& e : _routines)
        if (e->id == handle && e->handle && !e->stopRequested) return true;
    return false;
}

int Scene::RoutineCount() const {
    int n = 0;
    for (auto& e : _routines) n += (e->handle && !e->stopRequested) ? 1 : 0;
    return n;
}

}  // namespace Orbel
