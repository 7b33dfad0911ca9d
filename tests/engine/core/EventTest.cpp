// Static multicast events and the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

using namespace Orbel;

TEST(Event, RaiseCallsTheSubscribersOfThatMomentInOrder) {
    Event<int> e;
    std::vector<std::string> calls;
    e.Raise(1);  // nobody listening: nothing happens

    int late = 0;
    int b = 0;
    e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    b = e.Subscribe([&](int v) {
        calls.push_back("b" + std::to_string(v));
        if (v == 1) {
            // Changes made during a raise wait for the next raise.
            late = e.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
            e.Unsubscribe(b);
        }
    });
    int c = e.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
    calls.clear();
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2", "late2"}));

    calls.clear();
    e.Unsubscribe(c);
    e.Unsubscribe(c);  // unknown handle: no change
    e.Unsubscribe(late);
    e.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a3"}));
}

TEST(Event, RemovingALaterSubscriberDuringARaiseStillCallsItThatOnce) {
    Event<> e;
    std::vector<int> calls;
    int second = 0;
    e.Subscribe([&] {
        calls.push_back(1);
        e.Unsubscribe(second);
    });
    second = e.Subscribe([&] { calls.push_back(2); });
    e.Raise();
    e.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

TEST(Event, OwnersUnsubscribeTogether) {
    Event<const std::string&> e;
    int ownerA = 0, ownerB = 0;
    std::vector<std::string> calls;
    e.Subscribe(&ownerA, [&](const std::string& s) { calls.push_back("A1" + s); });
    e.Subscribe(&ownerB, [&](const std::string& s) { calls.push_back("B" + s); });
    e.Subscribe(&ownerA, [&](const std::string& s) { calls.push_back("A2" + s); });
    EXPECT_TRUE(e.HasSubscriber(&ownerA));
    e.UnsubscribeAll(&ownerA);
    EXPECT_FALSE(e.HasSubscriber(&ownerA));
    EXPECT_EQ(e.SubscriberCount(), 1);
    e("!");
    EXPECT_EQ(calls, (std::vector<std::string>{"B!"}));
    // Raising again from a handler is a separate raise.
    Event<int> nested;
    std::vector<int> seen;
    nested.Subscribe([&](int v) {
        seen.push_back(v);
        if (v > 0) nested.Raise(v - 1);
    });
    nested.Raise(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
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
