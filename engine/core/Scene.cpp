#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace Orbel {

namespace {
Scene* g_current = nullptr;
// Every live scene, oldest first: when the current one is freed, the newest survivor takes over.
std::vector<Scene*>& LiveScenes() {
    static std::vector<Scene*> scenes;
    return scenes;
}
}  // namespace

// ---------------------------------------------------------------- Component

Transform* Component::transform() const {
    return _gameObject ? _gameObject->transform() : nullptr;
}
Scene& Component::scene() const {
    return _gameObject->scene();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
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
    return scene().StartRoutine(std::move(routine), this);
}
void Component::StopRoutine(uint64_t handle) {
    scene().StopRoutine(handle);
}
void Component::StopAllRoutines() {
    scene().StopRoutinesOf(this);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {
    _transform._gameObject = this;
}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    if (!_building && _activeInHierarchy && !IsDestroyed()) _scene->ActivateComponent(c);
}

void GameObject::SetLayer(int layer) {
    if (_layer == layer) return;
    _layer = layer;
    for (auto& c : _components) c->OnLayerChanged();
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    Transform* p = _transform.parent();
    UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && _activeSelf;
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    // Index loops: a callback may add components or children. A callback may also flip this
    // object back; the nested change then did the rest of the walk, so stop here.
    if (!_building && !IsDestroyed()) {
        for (size_t i = 0; i < _components.size() && _activeInHierarchy == now; ++i) {
            Component* c = _components[i].get();
            if (now)
                _scene->ActivateComponent(c);
            else
                _scene->DisableComponent(c);
        }
    }
    for (size_t i = 0; i < _transform._children.size() && _activeInHierarchy == now; ++i)
        _transform._children[i]->gameObject()->UpdateActiveInHierarchy(now);
}

// ---------------------------------------------------------------- Scene

Scene::Scene() {
    LiveScenes().push_back(this);
    g_current = this;
}

Scene::~Scene() {
    _tearingDown = true;
    // Disable and destroy every object as an end of frame would, roots first.
    std::vector<Transform*> roots = _roots;
    for (Transform* r : roots) Destroy(r->gameObject());
    FlushDestroyed();
    for (auto& e : _routines) DestroyRoutine(*e);
    _routines.clear();
    _objects.clear();
    _systems.clear();
    auto& live = LiveScenes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (g_current == this) g_current = live.empty() ? nullptr : live.back();
}

Scene* Scene::Current() {
    return g_current;
}
void Scene::MakeCurrent() {
    g_current = this;
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto go = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = go.get();
    if (_buildDepth > 0) {
        raw->_building = true;
        _built.push_back(raw);
    }
    raw->_sceneIndex = _objects.size();
    _objects.push_back(std::move(go));
    if (parent) {
        raw->_transform._parent = parent;
        parent->_children.push_back(&raw->_transform);
        raw->_activeInHierarchy = parent->gameObject()->activeInHierarchy();
    } else {
        _roots.push_back(&raw->_transform);
    }
    return raw;
}

GameObject* Scene::Instantiate(const Template& t, Transform* parent) {
    if (!t.build) {
        Log::Error("Cannot instantiate template '{0}': it has no builder.", t.name);
        return nullptr;
    }
    return RunBuild([&] { return t.build(*this, parent); });
}

GameObject* Scene::Build(const std::function<GameObject*()>& build) {
    return RunBuild(build);
}

GameObject* Scene::RunBuild(const std::function<GameObject*()>& build) {
    // The guard ends the build even if the builder throws, so no object stays half-built.
    struct Guard {
        Scene* scene;
        ~Guard() {
            if (--scene->_buildDepth == 0) scene->EndBuild();
        }
    };
    ++_buildDepth;
    Guard guard{this};
    return build();
}

void Scene::EndBuild() {
    // Every object of the build is live from here on. The topmost ones (the template's root,
    // and any other object the builder left outside it) are awoken in the order they were made,
    // each in hierarchy order.
    std::vector<GameObject*> built;
    built.swap(_built);
    std::vector<GameObject*> tops;
    for (GameObject* go : built) {
        Transform* p = go->transform()->parent();
        if (!p || !p->gameObject()->_building) tops.push_back(go);
    }
    for (GameObject* go : built) go->_building = false;
    for (GameObject* go : tops) AwakenHierarchy(go);
}

void Scene::AwakenHierarchy(GameObject* go) {
    if (go->IsDestroyed() || !go->activeInHierarchy()) return;
    for (size_t i = 0; i < go->_components.size(); ++i) ActivateComponent(go->_components[i].get());
    auto& children = go->transform()->_children;
    for (size_t i = 0; i < children.size(); ++i) AwakenHierarchy(children[i]->gameObject());
}

void Scene::ActivateComponent(Component* c) {
    // An earlier component's Awake or OnEnable may have deactivated or destroyed the object.
    if (c->IsDestroyed() || c->_gameObject->IsDestroyed() || !c->_gameObject->activeInHierarchy()) return;
    if (!c->_awoken) {
        c->_awoken = true;
        c->Awake();
        // Awake may have destroyed the object (a second single instance) or deactivated it.
        if (c->IsDestroyed() || c->_gameObject->IsDestroyed() || !c->_gameObject->activeInHierarchy()) return;
    }
    if (c->_enabled) EnableComponent(c);
}

void Scene::EnableComponent(Component* c) {
    if (c->_enabledState) return;
    c->_enabledState = true;
    if (c->WantsFrameCallbacks()) {
        c->_behaviourSlot = static_cast<int>(_behaviours.size());
        _behaviours.push_back(c);
    }
    if (!c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _pendingStart.push_back(c);
    }
    c->OnEnable();
}

void Scene::DisableComponent(Component* c) {
    if (!c->_enabledState) return;
    c->_enabledState = false;
    if (c->_behaviourSlot >= 0) {
        _behaviours[c->_behaviourSlot] = nullptr;
        c->_behaviourSlot = -1;
        ++_behaviourHoles;
    }
    StopRoutinesOf(c);
    c->OnDisable();
}

void Scene::RunPendingStarts() {
    // Start may enable more components; they join this walk.
    for (size_t i = 0; i < _pendingStart.size(); ++i) {
        Component* c = _pendingStart[i];
        if (!c) continue;
        if (c->IsDestroyed() || !c->_enabledState) {
            // Not active now: it gets Start the next time it is enabled.
            c->_startQueued = false;
            _pendingStart[i] = nullptr;
            continue;
        }
        c->_started = true;
        c->_startQueued = false;
        _pendingStart[i] = nullptr;
        c->Start();
    }
    _pendingStart.clear();
}

void Scene::ForEachBehaviour(void (Component::*callback)()) {
    size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _behaviours[i];
        if (c && c->_started && !c->IsDestroyed()) (c->*callback)();
    }
}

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
        ForEachBehaviour(&Component::FixedUpdate);
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnFixedStep(static_cast<float>(fixed));
        _time.inFixedStep = false;
        ++steps;
    }

    RunPendingStarts();
    ForEachBehaviour(&Component::Update);
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnAfterUpdate(dt);
    RunRoutines();
    ForEachBehaviour(&Component::LateUpdate);
    FlushDestroyed();
    if (_behaviourHoles > 64 && _behaviourHoles * 2 > static_cast<int>(_behaviours.size()))
        CompactBehaviours();
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnEndFrame();
}

void Scene::Advance(double seconds, float frameSeconds) {
    double end = _time.time + seconds - 1e-9;
    while (_time.time < end) Tick(frameSeconds);
}

void Scene::CompactBehaviours() {
    size_t w = 0;
    for (size_t r = 0; r < _behaviours.size(); ++r) {
        Component* c = _behaviours[r];
        if (!c) continue;
        c->_behaviourSlot = static_cast<int>(w);
        _behaviours[w++] = c;
    }
    _behaviours.resize(w);
    _behaviourHoles = 0;
}

// ---------------------------------------------------------------- destruction

void Scene::MarkTreeDestroyed(GameObject* go) {
    // The object, its transform and its components read as none from now on.
    go->MarkDestroyed();
    go->_transform.MarkDestroyed();
    for (auto& c : go->_components) c->MarkDestroyed();
    for (Transform* child : go->transform()->children()) MarkTreeDestroyed(child->gameObject());
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    MarkTreeDestroyed(object);
    _destroyQueue.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("Cannot destroy a Transform; destroy its game object instead.");
        return;
    }
    component->MarkDestroyed();
    _componentDestroyQueue.push_back(component);
}

void Scene::FlushDestroyed() {
    // OnDisable and OnDestroy may destroy more; keep going until nothing is queued.
    while (!_componentDestroyQueue.empty() || !_destroyQueue.empty()) {
        std::vector<Component*> comps;
        comps.swap(_componentDestroyQueue);
        for (Component* c : comps) {
            GameObject* go = c->_gameObject;
            if (c->_enabledState) DisableComponent(c);
            StopRoutinesOf(c);
            if (c->_awoken) {
                c->_awoken = false;
                c->OnDestroy();
            }
            for (auto& p : _pendingStart)
                if (p == c) p = nullptr;
            auto& list = go->_components;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->get() == c) {
                    list.erase(it);
                    break;
                }
            }
        }
        std::vector<GameObject*> objects;
        objects.swap(_destroyQueue);
        for (GameObject* go : objects) FreeObject(go);
    }
}

void Scene::FreeObject(GameObject* go) {
    // Disable the whole subtree first, then OnDestroy, then free children before parents.
    // Callbacks may add components or children to the dying tree: those are collected on the
    // next pass and go with it, so nothing is left pointing at freed memory.
    std::vector<GameObject*> tree;
    std::function<void(GameObject*)> collect = [&](GameObject* g) {
        tree.push_back(g);
        for (Transform* child : g->transform()->children()) collect(child->gameObject());
    };
    for (;;) {
        tree.clear();
        collect(go);
        bool more = false;
        for (GameObject* g : tree) {
            if (!g->IsDestroyed()) MarkTreeDestroyed(g);
            for (size_t i = 0; i < g->_components.size(); ++i) {
                Component* c = g->_components[i].get();
                if (c->_enabledState) {
                    DisableComponent(c);
                    more = true;
                }
            }
        }
        for (GameObject* g : tree) {
            for (size_t i = 0; i < g->_components.size(); ++i) {
                Component* c = g->_components[i].get();
                StopRoutinesOf(c);
                if (c->_awoken) {
                    c->_awoken = false;
                    c->OnDestroy();
                    more = true;
                }
            }
        }
        if (!more) break;
    }
    go->transform()->DetachFromParent();
    for (auto& p : _pendingStart) {
        if (!p || !p->_gameObject->IsDestroyed()) continue;
        if (std::find(tree.begin(), tree.end(), p->_gameObject) != tree.end()) p = nullptr;
    }
    for (GameObject* g : tree) g->_transform._children.clear();
    // Free children first, then the root, keeping the scene's object list compact.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        size_t idx = g->_sceneIndex;
        if (idx >= _objects.size() || _objects[idx].get() != g) continue;
        if (idx != _objects.size() - 1) {
            std::swap(_objects[idx], _objects.back());
            _objects[idx]->_sceneIndex = idx;
        }
        _objects.pop_back();
    }
}

void Scene::AddRoot(Transform* t) {
    _roots.push_back(t);
}
void Scene::RemoveRoot(Transform* t) {
    _roots.erase(std::remove(_roots.begin(), _roots.end(), t), _roots.end());
}

GameObject* Scene::Find(std::string_view name) const {
    std::function<GameObject*(Transform*)> walk = [&](Transform* t) -> GameObject* {
        GameObject* g = t->gameObject();
        if (!g->IsDestroyed() && g->activeInHierarchy() && g->name() == name) return g;
        for (Transform* c : t->children())
            if (GameObject* r = walk(c)) return r;
        return nullptr;
    };
    for (Transform* r : _roots)
        if (GameObject* g = walk(r)) return g;
    return nullptr;
}

void Scene::BroadcastApplicationFocus(bool hasFocus) {
    // Every active and enabled component hears it, in hierarchy order, state-only components
    // included. The receivers are taken first so a callback that changes the scene cannot
    // break the walk; one disabled or destroyed by an earlier callback is skipped.
    std::vector<Component*> all;
    for (Transform* r : _roots) r->gameObject()->GetComponentsInChildren<Component>(all);
    std::vector<WeakRef<Component>> receivers(all.begin(), all.end());
    for (auto& ref : receivers)
        if (Component* c = ref.Get(); c && c->isActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
}

// ---------------------------------------------------------------- routines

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

// ---------------------------------------------------------------- Time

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
