#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace Orbel {

namespace {
// Each thread has its own current scene and its own list of scenes, so worker threads each
// playing their own game never see one another's scene.
thread_local Scene* g_current = nullptr;
// Every live scene of this thread, oldest first: when the current one is freed, the newest
// survivor takes over.
std::vector<Scene*>& LiveScenes() {
    thread_local std::vector<Scene*> scenes;
    return scenes;
}
}  // namespace

Scene::CurrentScope::CurrentScope(Scene& scene) : _previous(g_current) {
    g_current = &scene;
}
Scene::CurrentScope::~CurrentScope() {
    g_current = _previous;
}

// ---------------------------------------------------------------- Scene

// Slots are handed out once per type, from any thread.
size_t Scene::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}
size_t Scene::NextSingleInstanceSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Scene::Scene() : _liveScenes(&LiveScenes()) {
    _liveScenes->push_back(this);
    g_current = this;
}

Scene::~Scene() {
    _tearingDown = true;
    Scene* const wasCurrent = g_current;
    g_current = this;
    // Disable and destroy every object as an end of frame would, roots first.
    std::vector<Transform*> roots = _roots;
    for (Transform* r : roots) Destroy(r->gameObject());
    FlushDestroyed();
    for (auto& e : _routines) DestroyRoutine(*e);
    _routines.clear();
    _objects.clear();
    _systems.clear();
    auto& live = *_liveScenes;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    g_current = wasCurrent != this ? wasCurrent : (live.empty() ? nullptr : live.back());
}

Scene* Scene::Current() {
    return g_current;
}
void Scene::MakeCurrent() {
    g_current = this;
}

// ---------------------------------------------------------------- frame loop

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
    CurrentScope current(*this);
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
    CurrentScope current(*this);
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
    CurrentScope current(*this);
    c->_enabledState = true;
    const unsigned callbacks = c->FrameCallbacks();
    for (int list = 0; list < 3; ++list) {
        if (!(callbacks & (1u << list))) continue;
        c->_behaviourSlot[list] = static_cast<int>(_behaviours[list].size());
        _behaviours[list].push_back(c);
    }
    if (!c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _pendingStart.push_back(c);
    }
    c->OnEnable();
}

void Scene::DisableComponent(Component* c) {
    if (!c->_enabledState) return;
    CurrentScope current(*this);
    c->_enabledState = false;
    for (int list = 0; list < 3; ++list) {
        if (c->_behaviourSlot[list] < 0) continue;
        _behaviours[list][c->_behaviourSlot[list]] = nullptr;
        c->_behaviourSlot[list] = -1;
        ++_behaviourHoles[list];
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

void Scene::ForEachBehaviour(int list, void (Component::*callback)()) {
    const std::vector<Component*>& behaviours = _behaviours[list];
    size_t n = behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours[i];
        if (c && c->_started && !c->IsDestroyed()) (c->*callback)();
    }
}

void Scene::CompactBehaviours() {
    for (int list = 0; list < 3; ++list) {
        std::vector<Component*>& behaviours = _behaviours[list];
        if (!(_behaviourHoles[list] > 64 && _behaviourHoles[list] * 2 > static_cast<int>(behaviours.size())))
            continue;
        size_t w = 0;
        for (size_t r = 0; r < behaviours.size(); ++r) {
            Component* c = behaviours[r];
            if (!c) continue;
            c->_behaviourSlot[list] = static_cast<int>(w);
            behaviours[w++] = c;
        }
        behaviours.resize(w);
        _behaviourHoles[list] = 0;
    }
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
    CurrentScope current(*this);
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
    CurrentScope current(*this);
    // Every active and enabled component hears it, in hierarchy order, state-only components
    // included. The receivers are taken first so a callback that changes the scene cannot
    // break the walk; one disabled or destroyed by an earlier callback is skipped.
    std::vector<Component*> all;
    for (Transform* r : _roots) r->gameObject()->GetComponentsInChildren<Component>(all);
    std::vector<WeakRef<Component>> receivers(all.begin(), all.end());
    for (auto& ref : receivers)
        if (Component* c = ref.Get(); c && c->isActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
}

}  // namespace Orbel
