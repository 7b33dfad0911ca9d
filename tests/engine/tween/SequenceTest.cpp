/*
 * Steps a scene in frames of 0.125 s and checks how a sequence places its items on a timeline,
 * then starts, eases, loops, restarts and completes them. Each test builds its sequences from
 * tweens, intervals or callbacks before their first update, because a sequence that has started
 * refuses more items. Written values and the times or order of callbacks are then compared with
 * figures worked out by hand. Locals captured by reference have to outlive the frames that run
 * those callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/InterfaceTweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

using namespace Orbel;

namespace {

using SequenceTest = TweenSceneTest;

}  // namespace

// The tween's own delay counts towards the timeline: delay and fade take 0 to 0.5 s, the interval
// runs on to 0.75 s, and the callback sits at that end without adding length.
TEST_F(SequenceTest, FadeInTimelineDelayIntervalThenCallback) {
    // Appears after 0.25 s, opaque at 0.5 s, accepts input at 0.75 s.
    auto* group = scene.CreateGameObject("page")->AddComponent<UI::CanvasGroup>();
    group->SetAlpha(0);
    std::vector<std::string> events;
    double inputAt = -1;
    Sequence s = Tween::Sequence();
    s.SetEase(Ease::Linear)
        .Append(Orbel::UI::Tweens::Alpha(group, 1, 0.25f).SetEase(Ease::InOutQuad).SetDelay(0.25f))
        .AppendInterval(0.25f)
        .AppendCallback([&] {
            inputAt = Now();
            events.push_back("input");
        })
        .OnComplete([&] { events.push_back("complete"); });
    EXPECT_FLOAT_EQ(s.Duration(), 0.75f);
    // Two frames only reach the end of the delay. The third is half way through the fade, where
    // in-out-quad gives 0.5, and the fourth ends it.
    Frames(2);
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    Frames(1);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(group->alpha(), 1);
    Frames(1);
    EXPECT_EQ(inputAt, -1);
    Frames(1);
    EXPECT_DOUBLE_EQ(inputAt, 0.75);
    EXPECT_EQ(events, (std::vector<std::string>{"input", "complete"}));
    EXPECT_FALSE(s.IsActive());
}

// Append places an item at the current end of the timeline, Join at the start of the item added
// before it, Insert at a given time. Since b outlasts a, c starts at 0.5 and not at 0.25; it ends
// at 0.75, and the interval puts the callback at 1.
TEST_F(SequenceTest, AppendJoinInsertPlaceItemsOnTheTimeline) {
    Transform* t = MakeTransform();
    std::vector<std::pair<std::string, double>> starts;
    auto mark = [&](std::string name) { return [&, name] { starts.emplace_back(name, Now()); }; };
    Sequence s = Tween::Sequence();
    s.Append(Tween::LocalPosition(t, {1, 0, 0}, 0.25f).OnStart(mark("a")))
        .Join(Tween::LocalScale(t, 2.0f, 0.5f).OnStart(mark("b joins a")))
        .Append(Tween::LocalRotateBy(t, {0, 90, 0}, 0.25f).OnStart(mark("c after b")))
        .Insert(0.25f, Tween::LocalPosition(t, {2, 0, 0}, 0.125f).OnStart(mark("d at 0.25")))
        .AppendInterval(0.25f)
        .AppendCallback(mark("callback at 1"))
        .Join(Tween::LocalScale(t, 1.0f, 0).OnStart(mark("e joins callback")));
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    scene.Advance(1.25, Frame);
    // Items placed at 0 report 0.125, because their first update comes with the first frame, when
    // the clock has already moved on. The others fall exactly on a frame.
    const std::vector<std::pair<std::string, double>> expected = {
        {"a", 0.125},       {"b joins a", 0.125},   {"d at 0.25", 0.25},
        {"c after b", 0.5}, {"callback at 1", 1.0}, {"e joins callback", 1.0},
    };
    EXPECT_EQ(starts, expected);
}

TEST_F(SequenceTest, KeptSequenceRestartsBetweenTheValuesItRecordedFirst) {
    // The popup: alpha and scale from 0 to 1 together, kept and restarted on every show.
    GameObject* page = scene.CreateGameObject("popup");
    auto* group = page->AddComponent<UI::CanvasGroup>();
    Transform* panel = MakeTransform("panel");
    group->SetAlpha(0);
    panel->SetLocalScale(Vector3(0));
    int shown = 0;
    Sequence show = Tween::Sequence();
    show.Append(Orbel::UI::Tweens::Alpha(group, 1, 0.5f))
        .Join(Tween::LocalScale(panel, 1.0f, 0.5f))
        .SetAutoKill(false)
        .OnComplete([&] { ++shown; });
    // Each pass ends by finishing the run it restarted. From the second pass on the count is
    // therefore already right on entry, and the four frames at the top show that a completed, kept
    // sequence does not replay by itself.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Frames(4);
        EXPECT_EQ(shown, round);
        EXPECT_FLOAT_EQ(group->alpha(), 1);
        EXPECT_TRUE(show.IsComplete());
        EXPECT_TRUE(show.IsActive());
        // Something else moves the values; the restart still plays from the recorded 0.
        group->SetAlpha(0.3f);
        panel->SetLocalScale(Vector3(0.6f));
        // The recorded starts are written back inside the call: both values read 0 before another
        // frame has run.
        show.Restart();
        EXPECT_FLOAT_EQ(group->alpha(), 0);
        EXPECT_EQ(panel->localScale(), Vector3(0));
        Frames(2);
        EXPECT_FLOAT_EQ(group->alpha(), 0.75f);  // default out-quad at half way
        EXPECT_FLOAT_EQ(panel->localScale().x, 0.75f);
        Frames(2);
    }
}

// The slide down ends at 0.5 s, the wait at 1.5 s and the slide back at 2 s. Both slides write the
// same position, so a rewind must undo the later one first: that writes -700, then the earlier one
// writes its recorded (0, 0). The other order would leave the banner at -700.
TEST_F(SequenceTest, RestartingMidwayRewindsEarliestValueLast) {
    // The low-moves banner: a callback puts it at (0, 0), it slides down, waits and slides back.
    auto* banner = scene.CreateGameObject("banner")->AddComponent<UI::RectTransform>();
    banner->SetAnchoredPosition({0, 50});
    Sequence slide = Tween::Sequence();
    slide.AppendCallback([banner] {
             banner->SetAnchoredPosition({0, 0});
         })
        .Append(Orbel::UI::Tweens::AnchoredPosition(banner, {0, -700}, 0.5f).SetEase(Ease::OutBack))
        .AppendInterval(1)
        .Append(Orbel::UI::Tweens::AnchoredPosition(banner, {0, 0}, 0.5f).SetEase(Ease::InBack))
        .SetAutoKill(false)
        .Pause();
    Frames(2);
    EXPECT_EQ(banner->anchoredPosition(), Vector2(0, 50));  // paused: nothing recorded or moved
    // The callback moves the banner before the first slide records its start, so that start is (0,
    // 0) and not the resting (0, 50).
    slide.Restart();
    // Fourteen frames are 1.75 s, half way through the slide back. Lying below -750 means the ease
    // has dipped under zero by more than 50 / 700, about 0.07.
    Frames(14);  // in the slide back up, still in the in-back dip below -700
    EXPECT_LT(banner->anchoredPosition().y, -750);
    slide.Restart();
    EXPECT_EQ(banner->anchoredPosition(), Vector2(0, 0));
    Frames(4);
    EXPECT_FLOAT_EQ(banner->anchoredPosition().y, -700);
    Frames(12);
    EXPECT_EQ(banner->anchoredPosition(), Vector2(0, 0));
}

TEST_F(SequenceTest, CompletionOrderChildrenBeforeTheirSequence) {
    Transform* t = MakeTransform();
    std::vector<std::string> order;
    auto note = [&](std::string name) { return [&, name] { order.push_back(name); }; };
    Sequence inner = Tween::Sequence();
    inner.Append(Tween::LocalPosition(t, {1, 0, 0}, 0.25f).OnComplete(note("a")))
        .AppendCallback(note("inner callback"))
        .OnComplete(note("inner"));
    Sequence outer = Tween::Sequence();
    outer.Append(inner)
        .Join(Tween::LocalScale(t, 2.0f, 0.25f).OnComplete(note("joined")))
        .Append(Tween::LocalScale(t, 1.0f, 0).OnComplete(note("b")))
        .SetDelay(0.25f)
        .OnStart(note("outer start"))
        .OnComplete(note("outer"));
    EXPECT_TRUE(inner.IsNested());
    inner.Kill();  // the outer sequence controls it
    EXPECT_TRUE(inner.IsActive());
    Frames(1);
    EXPECT_TRUE(order.empty());  // start delay
    // One long frame crosses everything: the order is still children first.
    scene.Tick(0.3f);  // 0.425 s: 0.175 s past the delay
    EXPECT_EQ(order.size(), 1u);
    // Now 0.3 s past the delay and beyond the 0.25 s timeline, so all the remaining ends, the
    // zero-length b included, fall into this one frame.
    scene.Tick(0.125f);
    const std::vector<std::string> expected = {"outer start", "a", "inner callback", "inner",
                                               "joined",      "b", "outer"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(inner.IsActive());  // discarded with its sequence
}

TEST_F(SequenceTest, LoopsReplayChildrenAndCallbacks) {
    Transform* t = MakeTransform();
    int callbacks = 0, steps = 0, completions = 0;
    Sequence s = Tween::Sequence();
    s.Append(Tween::LocalPosition(t, {1, 0, 0}, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .SetLoops(3)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completions; });
    Frames(3);  // into the second loop: back near the recorded start
    // At 0.375 s the second loop is half done. Reading 0.5 shows that it plays from the recorded 0
    // again; a start taken anew at 1 would leave the value at 1.
    EXPECT_FLOAT_EQ(t->localPosition().x, 0.5f);
    EXPECT_EQ(callbacks, 1);
    Frames(3);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(t->localPosition().x, 1);
}

// The children are set to linear because a tween's default is out-quad, which leaves only the
// sequence's own ease to measure. At half time in-quad maps 0.5 to 0.25, and the child is sampled
// at that point of the timeline.
TEST_F(SequenceTest, SequenceEaseReshapesItsTimeline) {
    float linear = 0, eased = 0;
    Sequence a = Tween::Sequence();
    a.Append(Tween::To([&] { return linear; }, [&](float v) { linear = v; }, 1.0f, 1).SetEase(Ease::Linear));
    Sequence b = Tween::Sequence();
    b.Append(Tween::To([&] { return eased; }, [&](float v) { eased = v; }, 1.0f, 1).SetEase(Ease::Linear))
        .SetEase(Ease::InQuad);
    Frames(4);
    EXPECT_FLOAT_EQ(linear, 0.5f);  // a sequence is linear unless told otherwise
    EXPECT_FLOAT_EQ(eased, 0.25f);
}

TEST_F(SequenceTest, TimersCompleteAndBadAdditionsAreRefused) {
    LogCapture log;
    Transform* t = MakeTransform();
    double firedAt = -1;
    Sequence timer = Tween::Sequence();
    timer.AppendInterval(0.75f).OnComplete([&] { firedAt = Now(); });
    Sequence other = Tween::Sequence();
    Tween taken = Tween::LocalScale(t, 2.0f, 1);
    other.Append(taken);
    timer.Append(taken);  // already belongs to `other`
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot add a tween to a sequence: it already belongs to one."), 1);
    other.Append(other);
    EXPECT_EQ(log.Count(LogLevel::Error, "Cannot add a sequence to itself."), 1);
    Frames(1);
    timer.AppendCallback([] {});
    EXPECT_TRUE(log.Contains("cannot add to a sequence that has already started"));
    Frames(5);
    // Six frames make 0.75 s, so the refused one-second tween did not lengthen the timer.
    EXPECT_DOUBLE_EQ(firedAt, 0.75);

    // Complete jumps to the end and runs the callbacks on the way.
    int calls = 0;
    other.AppendCallback([&] { ++calls; });  // refused: `other` has started
    Sequence jump = Tween::Sequence();
    jump.Append(Tween::LocalPosition(t, {5, 0, 0}, 10)).AppendCallback([&] { ++calls; });
    // No frame has updated this sequence yet. The ten-second tween still lands on its end value
    // and the callback runs inside the call, after which the sequence is discarded.
    jump.Complete();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->localPosition(), Vector3(5, 0, 0));
    EXPECT_FALSE(jump.IsActive());
}
