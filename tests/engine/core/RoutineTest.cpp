// Routines: waits across frames driven by the scene's game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

using namespace Orbel;
using huddle_test::Journal;
using huddle_test::Recorder;

namespace {
using huddle_test::kFrame;

// Counts down when destroyed, to see when a routine's frame (and its locals) goes away.
struct Guard {
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    ~Guard() { --*alive; }
};

class Host : public Component {
public:
    int guards = 0;
    std::vector<std::string> notes;
};

Routine WaitThenNote(Host* h, float seconds) {
    Guard g(&h->guards);
    h->notes.push_back("start@" + std::to_string(Time::frameCount()));
    co_await WaitSeconds(seconds);
    h->notes.push_back("woke@" + std::to_string(Time::frameCount()));
}

Routine EveryFrame(Host* h, int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
        h->notes.push_back("frame" + std::to_string(Time::frameCount()));
    }
}

Routine Child(Host* h, int frames) {
    Guard g(&h->guards);
    h->notes.push_back("child in");
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    h->notes.push_back("child out@" + std::to_string(Time::frameCount()));
}

Routine Parent(Host* h) {
    Guard g(&h->guards);
    h->notes.push_back("parent in");
    co_await Child(h, 0);  // ends at once: the parent goes on in the same step
    h->notes.push_back("after quick child");
    co_await Child(h, 2);
    h->notes.push_back("parent out@" + std::to_string(Time::frameCount()));
}
}  // namespace

TEST(Routine, WaitsSecondsOfGameTime) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    uint64_t id = h->StartRoutine(WaitThenNote(h, 0.5f));
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(scene.IsRoutineRunning(id));
    EXPECT_EQ(h->notes, (std::vector<std::string>{"start@0"}));  // runs to its first wait at once
    for (int i = 0; i < 29; ++i) scene.Tick(kFrame);
    EXPECT_EQ(h->notes.size(), 1u);
    scene.Tick(kFrame);  // 30 frames of 1/60 s make half a second
    EXPECT_EQ(h->notes.back(), "woke@30");
    EXPECT_FALSE(scene.IsRoutineRunning(id));
    EXPECT_EQ(h->guards, 0);
    EXPECT_EQ(scene.RoutineCount(), 0);

    // Long frames: a 2-second wait over 0.25-second frames wakes on the eighth.
    h->notes.clear();
    h->StartRoutine(WaitThenNote(h, 2.0f));
    for (int i = 0; i < 8; ++i) scene.Tick(0.25f);
    EXPECT_EQ(h->notes.back(), "woke@38");
}

TEST(Routine, NextFrameAndWaitUntil) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    h->StartRoutine(EveryFrame(h, 3));
    for (int i = 0; i < 5; ++i) scene.Tick(kFrame);
    EXPECT_EQ(h->notes, (std::vector<std::string>{"frame1", "frame2", "frame3"}));

    bool ready = false;
    int checks = 0;
    int wokeAt = -1;
    auto waiter = [&]() -> Routine {
        co_await WaitUntil([&] {
            ++checks;
            return ready;
        });
        wokeAt = Time::frameCount();
    };
    h->StartRoutine(waiter());
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(wokeAt, -1);
    EXPECT_EQ(checks, 2);  // once per frame
    ready = true;
    scene.Tick(kFrame);
    EXPECT_EQ(wokeAt, 8);
    scene.Tick(kFrame);
    EXPECT_EQ(checks, 3);
}

TEST(Routine, RunsAfterUpdateAndBeforeLateUpdate) {
    Journal j;  // outlives the scene, which writes to it as it is torn down
    Scene scene;
    GameObject* go = scene.CreateGameObject("A");
    go->AddComponent<Recorder>(&j, "a");
    Host* h = go->AddComponent<Host>();
    auto r = [&]() -> Routine {
        co_await NextFrame();
        j.push_back("routine");
    };
    h->StartRoutine(r());
    j.clear();
    scene.Tick(kFrame);
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "routine", "a.LateUpdate"}));
}

TEST(Routine, NestedRoutineRunsInPlaceOfItsParent) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    h->StartRoutine(Parent(h));
    EXPECT_EQ(h->notes, (std::vector<std::string>{"parent in", "child in", "child out@0", "after quick child",
                                                  "child in"}));
    EXPECT_EQ(h->guards, 2);  // parent and second child alive
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(h->notes.back(), "parent out@2");  // same frame the child ended
    EXPECT_EQ(h->guards, 0);
}

TEST(Routine, StoppingEndsTheWholeChainAtOnce) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    uint64_t id = h->StartRoutine(Parent(h));
    uint64_t other = h->StartRoutine(WaitThenNote(h, 0.1f));
    EXPECT_EQ(h->guards, 3);
    h->StopRoutine(id);
    EXPECT_FALSE(scene.IsRoutineRunning(id));
    EXPECT_TRUE(scene.IsRoutineRunning(other));
    EXPECT_EQ(h->guards, 1);  // parent and child frames freed
    for (int i = 0; i < 10; ++i) scene.Tick(kFrame);
    EXPECT_EQ(std::count(h->notes.begin(), h->notes.end(), "parent out@2"), 0);
    EXPECT_EQ(h->notes.back(), "woke@6");
    h->StopRoutine(id);  // stopping a finished routine changes nothing

    // A routine that stops itself runs on to its next wait, then ends.
    bool after = false;
    uint64_t self = 0;
    auto selfStopper = [&]() -> Routine {
        co_await NextFrame();
        h->StopRoutine(self);
        after = true;
        co_await NextFrame();
        ADD_FAILURE() << "resumed after stopping itself";
    };
    self = h->StartRoutine(selfStopper());
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_TRUE(after);
    EXPECT_FALSE(scene.IsRoutineRunning(self));
}

TEST(Routine, OwnerDisabledOrDestroyedStopsIt) {
    Journal j;
    Scene scene;
    GameObject* go = scene.CreateGameObject("Host");
    Host* h = go->AddComponent<Host>();
    h->StartRoutine(EveryFrame(h, 100));
    scene.Tick(kFrame);
    h->SetEnabled(false);
    h->SetEnabled(true);  // re-enabling does not bring it back
    scene.Tick(kFrame);
    EXPECT_EQ(h->notes, (std::vector<std::string>{"frame1"}));
    EXPECT_EQ(scene.RoutineCount(), 0);

    LogCapture log;
    go->SetActive(false);
    EXPECT_EQ(h->StartRoutine(EveryFrame(h, 1)), 0u);  // an inactive owner cannot start one
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    go->SetActive(true);

    // Destroyed owner: the routine's frame goes before the component's memory does (the guard
    // writes into the component as it goes).
    // Destroyed late in the frame, it is freed before the routines are looked at again.
    h->StartRoutine(WaitThenNote(h, 5.0f));
    EXPECT_EQ(h->guards, 1);
    Recorder* killer = scene.CreateGameObject("Killer")->AddComponent<Recorder>(&j, "killer");
    killer->onLateUpdate = [&] { scene.Destroy(go); };
    scene.Tick(kFrame);
    killer->onLateUpdate = nullptr;
    EXPECT_EQ(scene.RoutineCount(), 0);
    scene.Tick(kFrame);
}

TEST(Routine, CanStartFromAwakeWithinATemplate) {
    Journal j;
    Scene scene;
    Host* h = nullptr;
    Template t{"Blinker", [&](Scene& s, Transform* parent) {
                   GameObject* go = s.CreateGameObject("Blinker", parent);
                   // The recorder wakes first and starts a routine on the host, not yet enabled.
                   Recorder* r = go->AddComponent<Recorder>(&j, "r");
                   h = go->AddComponent<Host>();
                   r->onAwake = [&] { h->StartRoutine(EveryFrame(h, 2)); };
                   return go;
               }};
    scene.Instantiate(t);
    EXPECT_EQ(scene.RoutineCount(), 1);
    scene.Tick(kFrame);
    scene.Tick(kFrame);
    EXPECT_EQ(h->notes, (std::vector<std::string>{"frame1", "frame2"}));
}

TEST(Routine, RoutineThatDisablesItsOwnerOrStartsAnother) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    int spawnedRan = 0;
    auto spawned = [&]() -> Routine {
        ++spawnedRan;
        co_await NextFrame();
        ++spawnedRan;
    };
    auto r = [&]() -> Routine {
        co_await NextFrame();
        scene.StartRoutine(spawned());  // scene-wide, runs to its first wait now
        h->SetEnabled(false);           // stops this routine once it yields
        co_await NextFrame();
        ADD_FAILURE() << "resumed with its owner disabled";
    };
    h->StartRoutine(r());
    scene.Tick(kFrame);
    EXPECT_EQ(spawnedRan, 1);
    scene.Tick(kFrame);
    EXPECT_EQ(spawnedRan, 2);
    EXPECT_EQ(scene.RoutineCount(), 0);
}

TEST(Routine, AFailingRoutineIsReportedAndRemoved) {
    Scene scene;
    Host* h = scene.CreateGameObject("Host")->AddComponent<Host>();
    LogCapture log;
    auto failing = [&]() -> Routine {
        Guard g(&h->guards);
        co_await NextFrame();
        throw std::runtime_error("no card to clear");
    };
    h->StartRoutine(failing());
    scene.Tick(kFrame);
    EXPECT_EQ(log.Count(LogLevel::Error, "A routine failed: no card to clear"), 1);
    EXPECT_EQ(scene.RoutineCount(), 0);
    EXPECT_EQ(h->guards, 0);
}
