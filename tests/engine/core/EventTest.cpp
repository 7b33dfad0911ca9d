// Static multicast events and the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Log.h"

using namespace Orbel;

TEST(Event, RaiseCallsTheSubscribersOfThatMomentInOrder) {
    Event<int> e;
    std::vector<std::string> calls;
    e.Raise(1);  // nobody listening: nothing happens

    Subscription late;
    Subscription b;
    Subscription a = e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    b = e.Subscribe([&](int v) {
        calls.push_back("b" + std::to_string(v));
        if (v == 1) {
            // Changes made during a raise wait for the next raise.
            late = e.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
            b.Reset();
        }
    });
    Subscription c = e.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
    calls.clear();
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2", "late2"}));

    calls.clear();
    c.Reset();
    c.Reset();  // already gone: no change
    late.Reset();
    e.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a3"}));
}

TEST(Event, RemovingALaterSubscriberDuringARaiseStillCallsItThatOnce) {
    Event<> e;
    std::vector<int> calls;
    Subscription second;
    Subscription first = e.Subscribe([&] {
        calls.push_back(1);
        second.Reset();
    });
    second = e.Subscribe([&] { calls.push_back(2); });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(Event, AListUnsubscribesItsHandlesTogetherAndRaisesNest) {
    Event<const std::string&> e;
    std::vector<std::string> calls;
    Subscriptions ownerA;
    Subscriptions ownerB;
    ownerA += e.Subscribe([&](const std::string& s) { calls.push_back("A1" + s); });
    ownerB += e.Subscribe([&](const std::string& s) { calls.push_back("B" + s); });
    ownerA += e.Subscribe([&](const std::string& s) { calls.push_back("A2" + s); });
    EXPECT_EQ(ownerA.size(), 2);
    ownerA.Clear();
    EXPECT_TRUE(ownerA.empty());
    EXPECT_EQ(e.SubscriberCount(), 1);
    e("!");
    EXPECT_EQ(calls, (std::vector<std::string>{"B!"}));
    // Raising again from a handler is a separate raise.
    Event<int> nested;
    std::vector<int> seen;
    Subscription recurse = nested.Subscribe([&](int v) {
        seen.push_back(v);
        if (v > 0) nested.Raise(v - 1);
    });
    nested.Raise(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
}

TEST(Subscription, AHandleUnsubscribesOnceWhenDestroyedResetOrMovedIntoAContainer) {
    Event<int> e;
    std::vector<std::string> calls;
    Subscription keep = e.Subscribe([&](int v) { calls.push_back("keep" + std::to_string(v)); });
    {
        Subscription scoped = e.Subscribe([&](int v) { calls.push_back("scoped" + std::to_string(v)); });
        e.Raise(1);
    }  // destroyed: gone
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep1", "scoped1", "keep2"}));

    // Moved into a vector that grows (its handles move again): each handle still removes
    // its own subscription exactly once, and a moved-from handle removes nothing.
    calls.clear();
    std::vector<Subscription> held;
    Subscription first = e.Subscribe([&](int) { calls.push_back("first"); });
    held.push_back(std::move(first));
    EXPECT_FALSE(first.active());  // NOLINT(bugprone-use-after-move): checking the moved-from state
    first.Reset();
    for (int i = 0; i < 8; ++i) held.push_back(e.Subscribe([&, i](int) { calls.push_back(std::to_string(i)); }));
    EXPECT_EQ(e.SubscriberCount(), 10);
    held.erase(held.begin() + 1);  // the handle of "0" goes; the ones after it move down
    EXPECT_EQ(e.SubscriberCount(), 9);
    e.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep3", "first", "1", "2", "3", "4", "5", "6", "7"}));
    held.clear();
    EXPECT_EQ(e.SubscriberCount(), 1);

    // Move-assigning over a live handle removes the subscription it held.
    Subscription other = e.Subscribe([&](int) { calls.push_back("other"); });
    keep = std::move(other);
    EXPECT_EQ(e.SubscriberCount(), 1);
    calls.clear();
    e.Raise(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
    keep.Reset();
    keep.Reset();
    EXPECT_EQ(e.SubscriberCount(), 0);
}

TEST(Subscription, AHandleMayOutliveItsEventAndAHandlerMayResetHandlesDuringARaise) {
    Subscription survivor;
    {
        Event<> gone;
        survivor = gone.Subscribe([] {});
    }
    survivor.Reset();  // the event is gone: nothing happens
    EXPECT_FALSE(survivor.active());

    Event<> e;
    std::vector<int> calls;
    Subscriptions list;
    Subscription second;
    list += e.Subscribe([&] {
        calls.push_back(1);
        second.Reset();  // a later handler removed during the raise is still called this once
        list.Clear();    // and a handler may drop its own handle
    });
    second = e.Subscribe([&] { calls.push_back(2); });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_TRUE(list.empty());
}

namespace {
Event<int> gScoreChanged;

// A component that listens while it is enabled, the way game components do.
class ScoreListener : public Component {
public:
    explicit ScoreListener(std::vector<int>* seen) : _seen(seen) {}
    void OnEnable() override {
        _subscriptions += gScoreChanged.Subscribe([this](int v) { _seen->push_back(v); });
    }
    void OnDisable() override { _subscriptions.Clear(); }

private:
    std::vector<int>* _seen;
    Subscriptions _subscriptions;
};
}  // namespace

TEST(Subscription, ADisabledOrDestroyedComponentIsNeverCalled) {
    std::vector<int> seen;
    {
        Scene scene;
        GameObject* go = scene.CreateGameObject("Listener");
        go->AddComponent<ScoreListener>(&seen);
        gScoreChanged.Raise(1);
        go->SetActive(false);
        gScoreChanged.Raise(2);
        go->SetActive(true);
        gScoreChanged.Raise(3);
        EXPECT_EQ(gScoreChanged.SubscriberCount(), 1) << "re-enabling subscribes once, not twice";
        scene.Destroy(go);
        scene.Tick(1.0f / 60.0f);
        EXPECT_EQ(gScoreChanged.SubscriberCount(), 0);
        gScoreChanged.Raise(4);

        // An object still alive when the scene is torn down unsubscribes as well.
        scene.CreateGameObject("Late")->AddComponent<ScoreListener>(&seen);
    }
    gScoreChanged.Raise(5);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_EQ(gScoreChanged.SubscriberCount(), 0);
}

TEST(Log, FormatsPlaceholdersAndKeepsBareTextAsIs) {
    Log::SetConsole(false);
    LogCapture log;
    Log::Error("Singleton instance of {0} already exists, destroying this instance.", "GameManager");
    Log::Warning("Cannot set GameState to '{0}', it is already the current state.", "Home");
    Log::Info("{0} and {1} and {0}", 1, 2.5);
    Log::Info("Braces {0} stay without arguments");
    Log::Warning("A slip {1}", 1);  // missing argument: the line is kept, the game goes on
    ASSERT_EQ(log.Lines().size(), 5u);
    EXPECT_EQ(log.Lines()[0].text,
              "Singleton instance of GameManager already exists, destroying this instance.");
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Texts(LogLevel::Warning)[0],
              "Cannot set GameState to 'Home', it is already the current state.");
    EXPECT_EQ(log.Lines()[2].text, "1 and 2.5 and 1");
    EXPECT_EQ(log.Lines()[3].text, "Braces {0} stay without arguments");
    EXPECT_TRUE(log.Lines()[4].text.starts_with("A slip {1}"));
    EXPECT_EQ(log.Count(LogLevel::Info), 2);
    Log::SetConsole(true);
}

TEST(Log, SinksMayComeAndGoWhileALineIsWritten) {
    Log::SetConsole(false);
    LogCapture outer;
    std::unique_ptr<LogCapture> inner;
    int added = -1;
    int remover = Log::AddSink([&](const LogLine&) {
        inner.reset();  // a later capture ends while the line is going round: it is not called
        if (added < 0) added = Log::AddSink([](const LogLine&) {});
        Log::Info("written from a sink");  // not handed round again
    });
    inner = std::make_unique<LogCapture>();
    Log::Info("one");
    Log::Info("two");
    Log::RemoveSink(remover);
    Log::RemoveSink(added);
    EXPECT_EQ(outer.Texts(LogLevel::Info), (std::vector<std::string>{"one", "two"}));
    Log::SetConsole(true);
}
