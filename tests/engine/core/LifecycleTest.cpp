// Component lifecycle, activation, building templates and destroying objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Recorder.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

using namespace Orbel;
using huddle_test::Journal;
using huddle_test::Recorder;
using huddle_test::WithoutFrames;

namespace {
using huddle_test::kFrame;

Recorder* AddRecorder(GameObject* go, Journal& j, const std::string& name) {
    return go->AddComponent<Recorder>(&j, name);
}
}  // namespace

TEST(Lifecycle, SingleComponentRunsTheEngineOrder) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    AddRecorder(go, j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));  // at once, outside a build
    j.clear();

    scene.Tick(kFrame);  // 1/60 s: no physics step yet
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.LateUpdate"}));
    j.clear();
    scene.Tick(kFrame);  // the accumulator passes 0.02 s
    EXPECT_EQ(j, (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();

    scene.Destroy(go);
    EXPECT_TRUE(j.empty());  // callbacks come when it is freed, at the end of the frame
    scene.Tick(kFrame);
    EXPECT_EQ(WithoutFrames(j), (Journal{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.Update"), 0);
}

TEST(Lifecycle, ObjectsBuiltTogetherWakeInHierarchyOrderAfterTheBuild) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* outsider = scene.CreateGameObject("Outsider");
    AddRecorder(outsider, j, "out");
    j.clear();

    Journal seenDuringBuild;
    Template t{"Tree", [&](Scene& s, Transform* parent) {
                   GameObject* root = s.CreateGameObject("Root", parent);
                   AddRecorder(root, j, "root1");
                   AddRecorder(root, j, "root2");
                   GameObject* b = s.CreateGameObject("B", root->transform());
                   GameObject* c = s.CreateGameObject("C", root->transform());
                   AddRecorder(c, j, "c");
                   GameObject* d = s.CreateGameObject("D", b->transform());
                   AddRecorder(d, j, "d");
                   AddRecorder(b, j, "b");
                   // An object that is not part of the template keeps its usual callbacks.
                   outsider->SetActive(false);
                   seenDuringBuild = j;
                   return root;
               }};
    GameObject* root = scene.Instantiate(t);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(seenDuringBuild, (Journal{"out.OnDisable"}));
    EXPECT_EQ(j, (Journal{"out.OnDisable", "root1.Awake", "root1.OnEnable", "root2.Awake", "root2.OnEnable",
                          "b.Awake", "b.OnEnable", "d.Awake", "d.OnEnable", "c.Awake", "c.OnEnable"}));
    j.clear();
    scene.Tick(kFrame);
    EXPECT_EQ(j, (Journal{"root1.Start", "root2.Start", "b.Start", "d.Start", "c.Start", "root1.Update",
                          "root2.Update", "b.Update", "d.Update", "c.Update", "root1.LateUpdate",
                          "root2.LateUpdate", "b.LateUpdate", "d.LateUpdate", "c.LateUpdate"}));
}

TEST(Lifecycle, NestedBuildsAndInactivePartsOfATemplate) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    Template inner{"Inner", [&](Scene& s, Transform* parent) {
                       GameObject* go = s.CreateGameObject("Inner", parent);
                       AddRecorder(go, j, "inner");
                       return go;
                   }};
    GameObject* hidden = nullptr;
    scene.Build([&] {
        GameObject* root = scene.CreateGameObject("Root");
        AddRecorder(root, j, "root");
        scene.Instantiate(inner, root->transform());
        EXPECT_TRUE(j.empty());  // the nested build ends inside the outer one
        hidden = scene.CreateGameObject("Hidden", root->transform());
        AddRecorder(hidden, j, "hidden");
        hidden->SetActive(false);
        return root;
    });
    EXPECT_EQ(j, (Journal{"root.Awake", "root.OnEnable", "inner.Awake", "inner.OnEnable"}));
    j.clear();
    hidden->SetActive(true);
    EXPECT_EQ(j, (Journal{"hidden.Awake", "hidden.OnEnable"}));
}

TEST(Lifecycle, AwakeThatDeactivatesItsObjectHoldsBackTheOtherComponents) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = nullptr;
    scene.Build([&] {
        go = scene.CreateGameObject("A");
        Recorder* first = AddRecorder(go, j, "first");
        first->onAwake = [&] { go->SetActive(false); };
        AddRecorder(go, j, "second");
        return go;
    });
    EXPECT_EQ(j, (Journal{"first.Awake"}));
    j.clear();
    go->SetActive(true);
    EXPECT_EQ(j, (Journal{"first.OnEnable", "second.Awake", "second.OnEnable"}));
}

TEST(Lifecycle, StartComesBeforeTheFirstFrameOfALateComponent) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    Recorder* a = AddRecorder(go, j, "a");
    a->onUpdate = [&] {
        if (go->components().size() < 2) AddRecorder(go, j, "late");
    };
    j.clear();
    scene.Tick(kFrame);
    // Made during Update: woken at once, no frame callbacks until Start next frame.
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate"}));
    j.clear();
    scene.Tick(kFrame);
    EXPECT_EQ(j, (Journal{"late.Start", "a.FixedUpdate", "late.FixedUpdate", "a.Update", "late.Update",
                          "a.LateUpdate", "late.LateUpdate"}));
}

TEST(Lifecycle, StartWaitsForADisabledComponentAndRunsOnce) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    Recorder* a = AddRecorder(go, j, "a");
    a->SetEnabled(false);
    scene.Tick(kFrame);
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    j.clear();
    a->SetEnabled(true);
    scene.Tick(kFrame);
    a->SetEnabled(false);
    a->SetEnabled(true);
    scene.Tick(kFrame);
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.Start"), 1);
    EXPECT_EQ(j.front(), "a.OnEnable");
    EXPECT_EQ(j[1], "a.Start");
}

TEST(Lifecycle, ActivationPropagatesOncePerRealChange) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* p = scene.CreateGameObject("P");
    GameObject* c = scene.CreateGameObject("C", p->transform());
    GameObject* g = scene.CreateGameObject("G", c->transform());
    g->SetActive(false);
    AddRecorder(p, j, "p");
    AddRecorder(c, j, "c");
    AddRecorder(g, j, "g");
    Recorder* off = c->AddComponent<Recorder>(&j, "off");
    j.clear();
    off->SetEnabled(false);  // awoken and enabled at once, now disabled
    EXPECT_EQ(j, (Journal{"off.OnDisable"}));
    GameObject* other = scene.CreateGameObject("Other");
    other->SetActive(false);

    struct Step {
        std::function<void()> act;
        Journal expected;
    };
    const std::vector<Step> steps = {
        {[&] { p->SetActive(false); }, {"p.OnDisable", "c.OnDisable"}},
        {[&] { p->SetActive(false); }, {}},
        {[&] { c->SetActive(false); }, {}},  // already inactive in the hierarchy
        {[&] { p->SetActive(true); }, {"p.OnEnable"}},
        {[&] { c->SetActive(true); }, {"c.OnEnable"}},
        {[&] { g->SetActive(true); }, {"g.Awake", "g.OnEnable"}},
        {[&] { c->transform()->SetParent(other->transform()); }, {"c.OnDisable", "g.OnDisable"}},
        {[&] { other->SetActive(true); }, {"c.OnEnable", "g.OnEnable"}},
        {[&] { c->transform()->SetParent(p->transform(), false); }, {}},
        {[&] { off->SetEnabled(true); }, {"off.OnEnable"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        j.clear();
        steps[i].act();
        EXPECT_EQ(j, steps[i].expected) << "step " << i;
    }
    EXPECT_TRUE(g->activeInHierarchy());
}

TEST(Lifecycle, OnEnableThatDeactivatesStopsThePropagation) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* p = scene.CreateGameObject("P");
    GameObject* c = scene.CreateGameObject("C", p->transform());
    Recorder* pr = AddRecorder(p, j, "p");
    AddRecorder(c, j, "c");
    p->SetActive(false);
    j.clear();
    pr->onEnable = [&] { p->SetActive(false); };
    p->SetActive(true);
    EXPECT_EQ(j, (Journal{"p.OnEnable", "p.OnDisable"}));
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_FALSE(p->activeSelf());
}

TEST(Lifecycle, DestroyedObjectsReadAsNoneAtOnceAndAreFreedAtTheEndOfTheFrame) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* root = scene.CreateGameObject("Root");
    GameObject* child = scene.CreateGameObject("Child", root->transform());
    Recorder* rr = AddRecorder(root, j, "root");
    AddRecorder(child, j, "child");
    GameObject* sleeper = scene.CreateGameObject("Sleeper", child->transform());
    sleeper->SetActive(false);
    AddRecorder(sleeper, j, "sleeper");  // never awoken: no OnDestroy either
    WeakRef<GameObject> rootRef(root), childRef(child);
    WeakRef<Recorder> compRef(rr);
    scene.Tick(kFrame);
    j.clear();

    scene.Destroy(root);
    scene.Destroy(root);  // twice changes nothing
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(rootRef.Get(), nullptr);
    EXPECT_TRUE(child->IsDestroyed());
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(scene.Find("Child"), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 3);  // memory still there until the frame ends
    EXPECT_TRUE(j.empty());

    scene.Tick(kFrame);
    EXPECT_EQ(j, (Journal{"root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}));
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_TRUE(scene.RootTransforms().empty());
    EXPECT_FALSE(rootRef);
}

TEST(Lifecycle, DestroyingAComponentKeepsItsObject) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    Recorder* a = AddRecorder(go, j, "a");
    Recorder* b = AddRecorder(go, j, "b");
    WeakRef<Recorder> aRef(a);
    scene.Tick(kFrame);
    j.clear();
    scene.Destroy(a);
    EXPECT_FALSE(aRef);
    EXPECT_EQ(go->GetComponent<Recorder>(), b);
    scene.Tick(kFrame);
    EXPECT_EQ(WithoutFrames(j), (Journal{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(go->components().size(), 1u);
    EXPECT_FALSE(go->IsDestroyed());

    LogCapture log;
    scene.Destroy(go->transform());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(go->IsDestroyed());
}

TEST(Lifecycle, CallbacksDuringDestructionCannotLeaveDanglingObjects) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* a = scene.CreateGameObject("A");
    GameObject* b = scene.CreateGameObject("B");
    Recorder* ar = AddRecorder(a, j, "a");
    AddRecorder(b, j, "b");
    WeakRef<GameObject> lateChild;
    // A dying object that makes a child and destroys another object from its callbacks.
    ar->onDisable = [&] {
        GameObject* c = scene.CreateGameObject("LateChild", a->transform());
        AddRecorder(c, j, "late");
        lateChild = c;
        scene.Destroy(b);
    };
    ar->onDestroy = [&] { a->AddComponent<Recorder>(&j, "added"); };
    scene.Destroy(a);
    scene.Tick(kFrame);
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_FALSE(lateChild);
    Journal rest = WithoutFrames(j);
    EXPECT_NE(std::find(rest.begin(), rest.end(), "b.OnDestroy"), rest.end());
}

TEST(Lifecycle, TearingDownTheSceneDisablesAndDestroysEverything) {
    Journal j;
    {
        Scene scene;
        GameObject* go = scene.CreateGameObject("A");
        AddRecorder(go, j, "a");
        AddRecorder(scene.CreateGameObject("B", go->transform()), j, "b");
        j.clear();
    }
    EXPECT_EQ(j, (Journal{"a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}));
}

TEST(Lifecycle, FindingComponentsFollowsHierarchyOrder) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* r1 = scene.CreateGameObject("R1");
    GameObject* r1a = scene.CreateGameObject("R1a", r1->transform());
    GameObject* r2 = scene.CreateGameObject("R2");
    Recorder* x1 = AddRecorder(r1a, j, "x1");
    Recorder* x2 = AddRecorder(r2, j, "x2");
    Recorder* x0 = AddRecorder(r1, j, "x0");
    r1a->SetActive(false);
    EXPECT_EQ(scene.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{x0, x2}));
    EXPECT_EQ(scene.FindObjectsOfType<Recorder>(true), (std::vector<Recorder*>{x0, x1, x2}));
    EXPECT_EQ(r1->GetComponentInChildren<Recorder>(), x0);
    EXPECT_EQ(r1a->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(r1a->GetComponentInChildren<Recorder>(true), x1);
    EXPECT_EQ(r1a->GetComponentInParent<Recorder>(), x1);
}

TEST(Lifecycle, FocusReachesEveryActiveEnabledComponent) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    go->AddComponent<Recorder>(&j, "state", false);  // no frame callbacks, still hears focus
    Recorder* off = AddRecorder(go, j, "off");
    off->SetEnabled(false);
    GameObject* hidden = scene.CreateGameObject("Hidden");
    AddRecorder(hidden, j, "hidden");
    hidden->SetActive(false);
    j.clear();
    Application::SetFocus(false);
    Application::SetFocus(true);
    EXPECT_EQ(j, (Journal{"state.Focus0", "state.Focus1"}));
}

TEST(Lifecycle, CurrentSceneFallsBackToALiveScene) {
    auto a = std::make_unique<Scene>();
    auto b = std::make_unique<Scene>();
    EXPECT_EQ(Scene::Current(), b.get());
    b.reset();
    EXPECT_EQ(Scene::Current(), a.get());
    auto c = std::make_unique<Scene>();
    a.reset();
    EXPECT_EQ(Scene::Current(), c.get());
    c.reset();
    EXPECT_EQ(Scene::Current(), nullptr);
}
