/*
 * Plays the tweens and sequences of a scene: both kinds live in one pool of slots, and a handle
 * reaches its slot by manager serial, slot index and generation. Each frame Update adds the frame
 * time to every playing top-level animation and passes the total to Goto, which starts it,
 * finishes the loops passed, writes the value and runs the callbacks. For a sequence the writing
 * step is RunSequence, which calls Goto again for its children with times on its own timeline. Any
 * callback may kill or restart the animation being updated, so the code compares the slot's
 * generation and run id after each one and gives up when either has changed. Start values are
 * captured once, on the first start, and later runs reuse them.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace Orbel {

namespace {

// Pairs a serial with its manager, so that a handle can store a plain number instead of a pointer
// that might outlive the manager.
struct RegistryEntry {
    uint32_t serial;
    TweenManager* manager;
};
// The managers of this thread's scenes (a tween handle is used where its scene lives); serials
// are unique in the process.
std::vector<RegistryEntry>& Registry() {
    // One list per thread: a serial looked up on a thread other than the one that created the
    // manager finds nothing.
    thread_local std::vector<RegistryEntry> registry;
    return registry;
}
// Counts from 1 because serial 0 is what a default handle carries and means no manager.
std::atomic<uint32_t> g_nextSerial{1};

// A loop can be crossed many times in one update only by a tiny duration; past this many the
// remaining loops are skipped instead of replayed one by one.
constexpr int MaxLoopsPerUpdate = 1000;

constexpr float TwoPi = 6.28318530717959f;

Vector4 Round(Vector4 v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z), std::round(v.w)};
}

// Rotation from a towards b by share t (t may leave [0, 1] for overshooting curves), the short
// way round.
Quaternion RotateTowards(const Quaternion& a, const Quaternion& b, float t) {
    // At or beyond either end the stored rotation itself is returned, so a finished tween lands on
    // it without rounding error.
    if (t >= 1) return b;
    if (t <= 0) return a;
    // The turn is expressed in a's own frame (a * delta = b), which is why the partial turn below
    // is multiplied on the right.
    Quaternion delta = glm::inverse(a) * b;
    // q and -q are the same rotation; the one with a non-negative w turns by at most 180 degrees,
    // which gives the short way.
    if (delta.w < 0) delta = -delta;
    // Rounding can push w slightly past 1, where the arc cosine has no value.
    float w = std::clamp(delta.w, -1.0f, 1.0f);
    float angle = 2 * Math::Acos(w);
    Vector3 axis(delta.x, delta.y, delta.z);
    float len = glm::length(axis);
    // Two nearly equal rotations leave no usable axis, and dividing by such a length would blow up
    // the noise in it.
    if (len < 1e-7f || angle < 1e-7f) return a;
    return glm::normalize(a * Math::AngleAxisRadians(angle * t, axis / len));
}

Vector3 Bezier(Vector3 p0, Vector3 c1, Vector3 c2, Vector3 p1, float s) {
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s * p1;
}

// A random unit vector from the engine's shared source.
Vector3 RandomDirection() {
    // Draws points in a cube and keeps those inside the unit ball, so that the cube's corners are
    // not favoured. Points very close to the centre are dropped too, since dividing by a tiny
    // length is inaccurate. About half the draws pass, so 16 misses in a row, which fall back to
    // the x axis, are very rare.
    for (int i = 0; i < 16; ++i) {
        // One draw a statement: the order a call's arguments are worked out in is up to the
        // compiler, and GCC and clang choose differently.
        const float x = SharedRandom::Range(-1.0f, 1.0f);
        const float y = SharedRandom::Range(-1.0f, 1.0f);
        const float z = SharedRandom::Range(-1.0f, 1.0f);
        Vector3 v(x, y, z);
        float l = glm::length(v);
        if (l > 0.01f && l <= 1) return v / l;
    }
    return {1, 0, 0};
}

// `dir` turned by `degrees` about a random axis perpendicular to it.
Vector3 TurnRandomly(Vector3 dir, float degrees) {
    Vector3 axis = glm::cross(dir, RandomDirection());
    float l = glm::length(axis);
    // When the random vector is almost parallel to dir there is no perpendicular axis, and dir is
    // returned unturned.
    if (l < 1e-4f) return dir;
    return Math::AngleAxisRadians(degrees * Math::Deg2Rad, axis / l) * dir;
}

}  // namespace

// The scene only names whose tweens these are; the manager keeps no reference to it.
TweenManager::TweenManager(Scene&) {
    _serial = g_nextSerial++;
    Registry().push_back({_serial, this});
    SetCapacity(DefaultTweenCapacity, DefaultSequenceCapacity);
}

TweenManager::~TweenManager() {
    // The scene is going away with every target: nodes go without running callbacks.
    auto& r = Registry();
    // From here on FromSerial returns null for this manager's serial, whatever handles are left.
    r.erase(std::remove_if(r.begin(), r.end(), [this](const RegistryEntry& e) { return e.manager == this; }),
            r.end());
}

// The manager is made the first time a scene needs one; without a current scene the result is
// null.
TweenManager* TweenManager::Current() {
    Scene* scene = Scene::Current();
    return scene ? &scene->GetOrAddSystem<TweenManager>() : nullptr;
}

TweenManager* TweenManager::FromSerial(uint32_t serial) {
    if (serial == 0) return nullptr;
    for (const RegistryEntry& e : Registry())
        if (e.serial == serial) return e.manager;
    return nullptr;
}

// Sets the limits at which Create calls Grow and adds slots up to their sum. Slots are not
// removed, so a smaller value lowers the limit but frees no storage. Either kind can use any slot.
void TweenManager::SetCapacity(int tweens, int sequences) {
    _tweenCapacity = std::max(tweens, 1);
    _sequenceCapacity = std::max(sequences, 1);
    size_t total = static_cast<size_t>(_tweenCapacity) + static_cast<size_t>(_sequenceCapacity);
    while (_nodes.size() < total) {
        _nodes.emplace_back();
        _free.push_back(static_cast<uint32_t>(_nodes.size() - 1));
    }
    // Lowest slots first.
    std::sort(_free.begin(), _free.end(), std::greater<>());
    // Room for every slot to be free at once, so that giving slots back does not allocate.
    _free.reserve(_nodes.size());
    // Entries of killed animations linger until the next update; leave room for them.
    _active.reserve(_nodes.size() * 2);
}

// Doubles the limit of the kind that ran out and leaves the other as it is: 100 tweens and 50
// sequences become 200 and 50 when the tweens run out.
void TweenManager::Grow(Kind kind) {
    int& capacity = kind == Kind::Tween ? _tweenCapacity : _sequenceCapacity;
    int grown = std::max(capacity * 2, capacity + 1);
    Log::Warning("Tween capacity of {0} {1} reached, growing to {2}.", capacity,
                 kind == Kind::Tween ? "tweens" : "sequences", grown);
    if (kind == Kind::Tween)
        SetCapacity(grown, _sequenceCapacity);
    else
        SetCapacity(_tweenCapacity, grown);
}

uint32_t TweenManager::Create(Kind kind) {
    if (kind == Kind::Tween && _liveTweens >= _tweenCapacity) Grow(kind);
    if (kind == Kind::Sequence && _liveSequences >= _sequenceCapacity) Grow(kind);
    uint32_t index;
    if (_free.empty()) {
        _nodes.emplace_back();
        index = static_cast<uint32_t>(_nodes.size() - 1);
    } else {
        // The list is sorted in descending order, so its back is the lowest free slot; a slot
        // freed later is pushed to the back and reused first.
        index = _free.back();
        _free.pop_back();
    }
    Node& n = _nodes[index];
    n.kind = kind;
    n.ease = kind == Kind::Sequence ? Ease::Linear : _defaultEase;
    (kind == Kind::Tween ? _liveTweens : _liveSequences)++;
    // The generation goes into the entry so that, if the slot is killed and reused before the next
    // clean-up, Update can tell the old entry from the new one.
    _active.push_back({index, n.generation});
    return index;
}

// Returns null for an index out of range, a free slot, or a slot that has since been given to
// another animation.
TweenManager::Node* TweenManager::Get(uint32_t index, uint32_t generation) {
    if (index >= _nodes.size()) return nullptr;
    Node& n = _nodes[index];
    return (n.kind != Kind::Free && n.generation == generation) ? &n : nullptr;
}

const TweenManager::Node* TweenManager::Get(uint32_t index, uint32_t generation) const {
    if (index >= _nodes.size()) return nullptr;
    const Node& n = _nodes[index];
    return (n.kind != Kind::Free && n.generation == generation) ? &n : nullptr;
}

// Total time from the beginning of the delay to the end of the last loop: a delay of 0.5 and 4
// loops of 0.25 give 1.5. An endless animation counts as one loop, because it has no end.
double TweenManager::Span(const Node& n) const {
    return n.delay + static_cast<double>(n.duration) * (n.loops < 0 ? 1 : std::max(n.loops, 1));
}

// ------------------------------------------------------------------------------------ frame update

void TweenManager::OnAfterUpdate(float frameSeconds) {
    Update(frameSeconds);
}

void TweenManager::Update(float seconds) {
    // A callback that leads back here is ignored: the outer pass is still walking _active, and a
    // nested pass would erase entries under it.
    if (_updating) return;
    _updating = true;
    // Animations made by callbacks during this update wait for the next one.
    const size_t count = _active.size();
    for (size_t i = 0; i < count; ++i) {
        // Copied, because a callback may add an animation and so move the storage of _active.
        const Entry e = _active[i];
        Node& n = _nodes[e.index];
        // Skips stale entries and nested animations; a nested one is moved by its sequence and
        // would otherwise advance twice.
        if (n.generation != e.generation || n.kind == Kind::Free || n.parent >= 0) continue;
        if (n.kind == Kind::Tween && TargetGone(n)) {
            Kill(e.index, false);
            continue;
        }
        if (!n.playing || n.completed) {
            // A kept sequence whose every target is gone can never show anything again.
            if (n.kind == Kind::Sequence && AllTargetsGone(n)) Kill(e.index, false);
            continue;
        }
        // elapsed includes the delay; Goto subtracts it.
        n.elapsed += seconds;
        Goto(e.index, n.elapsed);
    }
    // Stale and nested entries are removed after the loop, since erasing during it would shift the
    // entries still to be visited.
    _active.erase(std::remove_if(_active.begin(), _active.end(),
                                 [this](const Entry& e) {
                                     const Node& n = _nodes[e.index];
                                     return n.generation != e.generation || n.kind == Kind::Free ||
                                            n.parent >= 0;
                                 }),
                  _active.end());
    _updating = false;
}

// Runs one callback of a node, if it has one. Returns false when the callback killed the node (its
// generation changed) or restarted it (its run id changed); the caller must then stop working on
// that run.
bool TweenManager::Invoke(uint32_t index, std::function<void()> Node::*callback) {
    Node& n = _nodes[index];
    if (!(n.*callback)) return true;
    const uint32_t generation = n.generation, run = n.runId;
    // Moved out while it runs: the callback may kill this node, which clears its callbacks.
    std::function<void()> f = std::move(n.*callback);
    f();
    Node& after = _nodes[index];
    if (after.generation != generation) return false;
    // The callback goes back for later loops and restarts, unless it set a replacement for itself
    // while running, which is then kept.
    if (!(after.*callback)) after.*callback = std::move(f);
    return after.runId == run;
}

// Moves an animation to `time`, counted from the beginning of its delay. Returns false when the
// caller must not go on with this run: the node was killed, discarded or restarted on the way. A
// sequence may also pass a time earlier than the last one.
bool TweenManager::Goto(uint32_t index, double time) {
    Node* n = &_nodes[index];
    const uint32_t generation = n->generation, run = n->runId;
    // Looks the node up again and checks that it is still the same animation in the same run;
    // needed after anything that can run callbacks.
    auto valid = [&] {
        n = &_nodes[index];
        return n->generation == generation && n->runId == run;
    };

    if (n->kind == Kind::Tween && !n->muted && TargetGone(*n)) {
        if (n->parent < 0) {
            Kill(index, false);
            return false;
        }
        // A nested tween is silenced instead of killed, so its length and callbacks still count in
        // the sequence.
        n->muted = true;
    }

    if (time < n->delay) {
        // Moved back before its start (its sequence rewinds or plays backwards).
        if (n->started) {
            // Position 0 of loop 0 puts the start value back.
            if (!ApplyLoop(index, 0, 0, false)) return false;
            n = &_nodes[index];
        }
        return true;
    }

    if (!n->started) {
        n->started = true;
        if (n->kind == Kind::Sequence) {
            if (!n->locked) SortItems(*n);
            // The lock makes AddToSequence refuse further items, so the sorted order and the
            // duration stay fixed from here on.
            n->locked = true;
        } else if (!n->captured) {
            // Recorded once in the life of the animation. Capturing again on a restart would take
            // whatever value the previous run left as the new start.
            Capture(*n);
            n->captured = true;
        } else if (n->plugin == Plugin::Shake || n->plugin == Plugin::ShakeRotation) {
            BuildShake(*n);  // a fresh shake on every run, around the recorded rest value
        }
        if (!Invoke(index, &Node::onStart) || !valid()) return false;
    }

    const double u = time - n->delay;
    const double d = n->duration;
    const bool finite = n->loops >= 0;
    const int loops = finite ? std::max(n->loops, 1) : -1;
    int loop = 0;
    double position = 0;
    bool done = false;
    // A zero-length animation with a finite count is done at once, on its last loop. An endless
    // one stays on loop 0 and is not done.
    if (d <= 0) {
        done = finite;
        loop = finite ? loops - 1 : 0;
    } else if (finite && u >= d * loops) {
        done = true;
        loop = loops - 1;
        position = d;
    } else {
        // With 4 loops of 0.25, u = 0.6 gives loop 2 at position 0.1.
        loop = static_cast<int>(std::floor(u / d));
        position = u - loop * d;
    }

    // Finish every loop passed since the last update.
    const int finished = done ? loops : loop;
    // Leaves one loop to play, the last one passed, so its end value is still written; the step
    // callbacks of the skipped loops do not run.
    if (finished - n->completedLoops > MaxLoopsPerUpdate) n->completedLoops = finished - 1;
    while (n->completedLoops < finished) {
        const int k = n->completedLoops;
        // Each passed loop is taken to its exact end before its step callback, even when the frame
        // time jumped over that end.
        if (!ApplyLoop(index, k, d, true) || !valid()) return false;
        // Counted before the callback runs, so the callback sees its own loop as completed.
        n->completedLoops = k + 1;
        if (!Invoke(index, &Node::onStepComplete) || !valid()) return false;
        const bool more = n->completedLoops < finished || !done;
        if (more && n->kind == Kind::Sequence) {
            // The next loop replays the children from their recorded start values.
            for (size_t i = 0; i < n->items.size(); ++i)
                if (!n->items[i].isCallback) ResetRun(n->items[i].node);
            // NaN tells RunSequence that no position was played yet in this loop, so callbacks at
            // the very edge of the timeline run again.
            n->lastPosition = std::numeric_limits<double>::quiet_NaN();
        }
    }

    if (!done) {
        if (!ApplyLoop(index, loop, position, true) || !valid()) return false;
        return Invoke(index, &Node::onUpdate) && valid();
    }

    // The end value was already written by the loop above, so only the callbacks are left: update
    // first, then completion.
    if (!Invoke(index, &Node::onUpdate) || !valid()) return false;
    // Set before the callback, so the animation already reads as complete inside it.
    n->completed = true;
    if (!Invoke(index, &Node::onComplete) || !valid()) return false;
    // A finished child is kept whatever its autoKill says, because its sequence may play it again;
    // it is freed with the sequence.
    if (n->parent < 0 && n->autoKill) {
        Kill(index, false);
        return false;
    }
    return true;
}

bool TweenManager::ApplyLoop(uint32_t index, int loop, double position, bool /*forward*/) {
    Node& n = _nodes[index];
    n.position = position;
    if (n.kind == Kind::Sequence) return RunSequence(index, loop, position);
    // A tween that has not captured its values yet has nothing valid to write.
    if (!n.muted && n.captured) ApplyTween(n, loop, position);
    return true;
}

void TweenManager::ApplyTween(Node& n, int loop, double position) {
    // Zero length means the end value, and avoids dividing by zero.
    float x = n.duration > 0 ? static_cast<float>(position / n.duration) : 1.0f;
    // Odd yoyo loops run the same curve mirrored: a quarter of the way into loop 1, x is 0.75.
    if (n.loopType == LoopType::Yoyo && (loop % 2) == 1) x = 1 - x;
    float e = x >= 1 ? 1.0f : (x <= 0 ? 0.0f : Easing::Evaluate(n.ease, x, n.overshoot));
    // Incremental loops add the whole change once per loop already played: from 0 with a change of
    // 10, halfway through loop 2 gives 10 * (0.5 + 2) = 25.
    const float steps = n.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
    switch (n.plugin) {
        case Plugin::Value: {
            Vector4 v = n.from + n.change * (e + steps);
            if (e >= 1 && steps == 0) v = n.to;  // exact end value
            n.set(n.snapping ? Round(v) : v);
            break;
        }
        case Plugin::Rotation:
            n.setRotation(RotateTowards(n.qFrom, n.qTo, e));
            break;
        case Plugin::RotateBy: {
            Vector3 total = n.strength * (e + steps);
            // Turns by just the difference since the last write, which leaves rotation from other
            // sources in place. For a turn of 90 degrees, going from e = 0.5 to 0.6 adds 9. Going
            // back to e = 0 takes out what was applied.
            Vector3 delta = total - n.applied;
            n.setRotation(glm::normalize(n.getRotation() * Math::Euler(delta)));
            n.applied = total;
            break;
        }
        case Plugin::Punch:
        case Plugin::PunchRotation: {
            // Swings of decaying size around the start value, gone at the end.
            float oscillations = std::max(1.0f, n.vibrato * n.duration);
            float swing = Math::Sin(TwoPi * oscillations * e);
            if (swing < 0) swing *= n.elasticity;
            Vector3 offset = e >= 1 ? Vector3(0) : n.strength * (swing * (1 - e));
            if (n.plugin == Plugin::Punch) {
                Vector4 v = n.from + Vector4(offset, 0);
                n.set(n.snapping ? Round(v) : v);
            } else {
                n.setRotation(n.qFrom * Math::Euler(offset));
            }
            break;
        }
        case Plugin::Shake:
        case Plugin::ShakeRotation: {
            Vector3 offset(0);
            const size_t count = n.points.size();
            if (e > 0 && e < 1 && count >= 2) {
                // The offsets are spaced evenly over the run and blended linearly. With 5 points
                // and e = 0.6, s is 2.4: 40% of the way from point 2 to point 3. Capping k keeps k
                // + 1 inside the list.
                float s = e * static_cast<float>(count - 1);
                size_t k = std::min(static_cast<size_t>(s), count - 2);
                offset = glm::mix(n.points[k], n.points[k + 1], s - static_cast<float>(k));
            }
            if (n.plugin == Plugin::Shake) {
                Vector4 v = n.from + Vector4(offset, 0);
                n.set(n.snapping ? Round(v) : v);
            } else {
                n.setRotation(n.qFrom * Math::Euler(offset));
            }
            break;
        }
        case Plugin::Path: {
            Vector4 v(PathPoint(n, e), 0);
            n.set(n.snapping ? Round(v) : v);
            break;
        }
    }
}

// Turns a position within a loop into a point p on the timeline, then walks the items in order:
// callbacks crossed since the last point are run and children are moved to their own local time.
// Returns false when the sequence itself was killed or restarted meanwhile.
bool TweenManager::RunSequence(uint32_t index, int loop, double position) {
    Node* s = &_nodes[index];
    const uint32_t generation = s->generation, run = s->runId;
    auto valid = [&] {
        s = &_nodes[index];
        return s->generation == generation && s->runId == run;
    };
    const double d = s->duration;
    const bool backwards = s->loopType == LoopType::Yoyo && (loop % 2) == 1;
    double p = backwards ? d - position : position;
    if (d > 0 && s->ease != Ease::Linear) {
        double x = p / d;
        // The sequence's ease bends time for all its items; with an overshooting curve p can leave
        // the range 0 to d for a while.
        p = x >= 1 ? d : (x <= 0 ? 0 : d * Easing::Evaluate(s->ease, static_cast<float>(x), s->overshoot));
    }
    const bool fresh = std::isnan(s->lastPosition);
    // Starts are at least 0, so -1 lets a callback at time 0 count as crossed on the first forward
    // step; infinity does the same for one at the very end when the loop runs backwards.
    const double previous =
        fresh ? (backwards ? std::numeric_limits<double>::infinity() : -1.0) : s->lastPosition;
    const bool forward = p >= previous;

    for (size_t i = 0; i < s->items.size(); ++i) {
        SequenceItem& item = s->items[i];
        if (item.isCallback) {
            // One end of the interval is left out so that a callback is not run twice for one
            // crossing. For a callback at 0.5 and updates at 0.4, 0.5 and 0.6, the second one runs
            // it and the third does not.
            bool crossed = forward ? (previous < item.start && item.start <= p)
                                   : (p <= item.start && item.start < previous);
            if (!crossed || !item.callback) continue;
            // Moved out while it runs, because killing the sequence clears its items.
            std::function<void()> f = std::move(item.callback);
            f();
            if (s = &_nodes[index]; s->generation != generation) return false;
            // Put back before the run check, so that a callback that restarts its own sequence is
            // still there for the new run.
            if (i < s->items.size() && !s->items[i].callback) s->items[i].callback = std::move(f);
            if (!valid()) return false;
            continue;
        }
        Node& child = _nodes[item.node];
        if (child.generation != item.generation || child.kind == Kind::Free) continue;
        double t = p - item.start;
        if (t < 0) {
            // A child that did start gets the negative time, and Goto puts its start value back.
            if (!child.started) continue;  // not reached yet: its start value is taken when it is
        } else {
            double span = Span(child);
            // Clamped so that the child lands exactly on its end however far the frame went past
            // it; once completed it is left alone there.
            if (t > span) t = span;
            if (child.completed && t >= span) continue;
        }
        // The result is ignored: a child that stopped does not stop the sequence, which checks its
        // own state next.
        Goto(item.node, t);
        if (!valid()) return false;
    }
    s->lastPosition = p;
    return true;
}

// ------------------------------------------------------------------------------------ values

void TweenManager::Capture(Node& n) {
    switch (n.plugin) {
        case Plugin::Value:
            n.from = n.get();
            if (n.relative) n.to = n.from + n.to;
            n.change = n.to - n.from;
            break;
        case Plugin::Rotation:
            n.qFrom = n.getRotation();
            if (n.relative) n.qTo = n.qFrom * n.qTo;
            break;
        case Plugin::RotateBy:
            n.applied = Vector3(0);
            break;
        case Plugin::Punch:
            n.from = n.get();
            break;
        case Plugin::PunchRotation:
            n.qFrom = n.getRotation();
            break;
        case Plugin::Shake:
            n.from = n.get();
            BuildShake(n);
            break;
        case Plugin::ShakeRotation:
            n.qFrom = n.getRotation();
            BuildShake(n);
            break;
        case Plugin::Path:
            n.from = n.get();
            BuildPath(n);
            break;
    }
}

void TweenManager::BuildShake(Node& n) {
    // Rest, `jumps` random offsets, rest. The vector was sized when the tween was made.
    const size_t count = n.points.size();
    if (count < 3) return;
    const size_t jumps = count - 2;
    Vector3 dir = RandomDirection();
    n.points[0] = Vector3(0);
    for (size_t k = 1; k <= jumps; ++k) {
        // Each jump heads back the opposite way, turned by up to `randomness` degrees; 0 shakes
        // back and forth along one line.
        if (k > 1) dir = TurnRandomly(-dir, SharedRandom::Range(-n.randomness, n.randomness));
        // With 4 jumps the sizes are 1, 0.75, 0.5 and 0.25 of the strength.
        float fade = n.fadeOut ? 1.0f - static_cast<float>(k - 1) / static_cast<float>(jumps) : 1.0f;
        n.points[k] = dir * n.strength * fade;
    }
    n.points[count - 1] = Vector3(0);
}

void TweenManager::BuildPath(Node& n) {
    // Samples of the curve and the length travelled at each, for constant-speed travel.
    n.samples.clear();
    n.lengths.clear();
    Vector3 start(n.from);
    n.samples.push_back(start);
    n.lengths.push_back(0);
    // Keeps samples and lengths parallel: lengths[i] is the distance travelled along the samples
    // up to samples[i].
    auto add = [&n](Vector3 p) {
        n.lengths.push_back(n.lengths.back() + glm::length(p - n.samples.back()));
        n.samples.push_back(p);
    };
    if (n.pathType == PathType::Linear) {
        for (Vector3 p : n.points) add(p);
        return;
    }
    Vector3 p0 = start;
    // Takes whole groups of three; one or two points left over at the end are not used.
    for (size_t g = 0; g + 2 < n.points.size(); g += 3) {
        const Vector3 end = n.points[g], c1 = n.points[g + 1], c2 = n.points[g + 2];
        // Starts at 1 because the segment's first point is already there as the previous end.
        // PathPoint relies on exactly `resolution` samples per segment to work out the segment
        // from a sample index.
        for (int j = 1; j <= n.resolution; ++j)
            add(Bezier(p0, c1, c2, end, static_cast<float>(j) / static_cast<float>(n.resolution)));
        p0 = end;
    }
}

// Finds the point at a share of the path's length. With lengths 0, 1 and 3, a share of 0.5 is
// distance 1.5: that lies between samples 1 and 2, a quarter of the way (0.5 of 2).
Vector3 TweenManager::PathPoint(const Node& n, float share) const {
    const size_t count = n.samples.size();
    if (count < 2) return count ? n.samples[0] : Vector3(n.from);
    if (share >= 1) return n.samples.back();
    const float total = n.lengths.back();
    if (share <= 0 || total <= 0) return n.samples[0];
    const float distance = share * total;
    size_t j = static_cast<size_t>(std::upper_bound(n.lengths.begin(), n.lengths.end(), distance) -
                                   n.lengths.begin());
    j = std::clamp<size_t>(j, 1, count - 1) - 1;  // sample before the distance
    const float span = n.lengths[j + 1] - n.lengths[j];
    // Repeated points make a stretch of zero length, which must not be divided by.
    const float f = span > 0 ? (distance - n.lengths[j]) / span : 0;
    if (n.pathType == PathType::Linear) return glm::mix(n.samples[j], n.samples[j + 1], f);
    // On the curve itself: the segment parameter between the two samples.
    const size_t segment = j / static_cast<size_t>(n.resolution);
    const float s =
        (static_cast<float>(j % static_cast<size_t>(n.resolution)) + f) / static_cast<float>(n.resolution);
    const Vector3 p0 = segment == 0 ? Vector3(n.from) : n.points[3 * (segment - 1)];
    return Bezier(p0, n.points[3 * segment + 1], n.points[3 * segment + 2], n.points[3 * segment], s);
}

// ------------------------------------------------------------------------------------ control

void TweenManager::ResetRun(uint32_t index) {
    Node& n = _nodes[index];
    n.started = false;
    n.completed = false;
    n.completedLoops = 0;
    n.elapsed = 0;
    n.position = 0;
    n.lastPosition = std::numeric_limits<double>::quiet_NaN();
    n.runId++;
    if (n.kind == Kind::Sequence)
        for (size_t i = 0; i < n.items.size(); ++i)
            if (!n.items[i].isCallback) ResetRun(n.items[i].node);
}

// Writes the start values back directly instead of through Goto, so no animation callbacks or
// timeline callbacks run. A node that has not started has changed nothing and is skipped.
void TweenManager::Rewind(uint32_t index) {
    Node& n = _nodes[index];
    if (!n.started && !n.completed) return;
    if (n.kind == Kind::Sequence) {
        // Latest first, so that the earliest tween of a shared value leaves its own start value.
        for (size_t i = n.items.size(); i-- > 0;)
            if (!_nodes[index].items[i].isCallback) Rewind(_nodes[index].items[i].node);
        return;
    }
    if (!n.muted && n.captured && !TargetGone(n)) ApplyTween(n, 0, 0);
}

void TweenManager::Restart(uint32_t index, bool includeDelay) {
    Node& n = _nodes[index];
    if (n.kind == Kind::Free || n.parent >= 0) return;
    // Must come before ResetRun, which clears the started flags that Rewind goes by.
    Rewind(index);
    ResetRun(index);
    Node& after = _nodes[index];
    // Without the delay, the clock begins where the delay ends. Nothing is played here; the next
    // update does that.
    after.elapsed = includeDelay ? 0 : after.delay;
    after.playing = true;
}

// Jumps to the end through Goto, so an animation that has not started yet first captures its
// values and runs onStart, and the loops left run their step callbacks. Works on a paused
// animation too; an endless one has no end to jump to.
void TweenManager::Complete(uint32_t index) {
    Node& n = _nodes[index];
    if (n.kind == Kind::Free || n.parent >= 0 || n.completed || n.loops < 0) return;
    n.elapsed = Span(n);
    Goto(index, n.elapsed);
}

void TweenManager::Kill(uint32_t index, bool complete) {
    if (complete) {
        const uint32_t generation = _nodes[index].generation;
        Complete(index);
        // Goto already killed it and ran its onKill; the slot may belong to another animation by
        // now.
        if (_nodes[index].generation != generation) return;  // completed and discarded
    }
    Node& n = _nodes[index];
    if (n.kind == Kind::Free) return;
    // Taken out before Free blanks the slot and called afterwards, so the callback finds the
    // animation already inactive and can reuse its slot.
    std::function<void()> onKill = std::move(n.onKill);
    Free(index);
    if (onKill) onKill();
}

void TweenManager::Free(uint32_t index) {
    Node& n = _nodes[index];
    if (n.kind == Kind::Free) return;
    (n.kind == Kind::Tween ? _liveTweens : _liveSequences)--;
    if (n.owner) Disown(n.owner);
    n.kind = Kind::Free;
    // Makes every handle to the old animation stale. On wrap-around 0 is skipped, because default
    // handles carry generation 0.
    n.generation = n.generation + 1 == 0 ? 1 : n.generation + 1;
    // Children belong to the sequence and go with it (their own kill callbacks do not run).
    for (size_t i = 0; i < n.items.size(); ++i)
        if (!n.items[i].isCallback && _nodes[n.items[i].node].generation == n.items[i].generation)
            Free(n.items[i].node);
    // Back to a blank slot, keeping the storage of its lists for the next animation.
    Node blank;
    blank.generation = n.generation;
    blank.items = std::move(n.items);
    blank.points = std::move(n.points);
    blank.lengths = std::move(n.lengths);
    blank.samples = std::move(n.samples);
    blank.items.clear();
    blank.points.clear();
    blank.lengths.clear();
    blank.samples.clear();
    // The run id moves on as well instead of returning to its initial value with the blank slot.
    blank.runId = n.runId + 1;
    n = std::move(blank);
    _free.push_back(index);
}

// Makes the child part of the sequence, or logs an error and returns false without changing
// anything.
bool TweenManager::AddToSequence(uint32_t sequence, double start, uint32_t child, uint32_t childGeneration) {
    Node& s = _nodes[sequence];
    if (s.locked) {
        Log::Error("Cannot add to a sequence that has already started.");
        return false;
    }
    Node* c = Get(child, childGeneration);
    if (!c) {
        Log::Error("Cannot add a killed or finished tween to a sequence.");
        return false;
    }
    if (c->parent >= 0) {
        Log::Error("Cannot add a tween to a sequence: it already belongs to one.");
        return false;
    }
    // Walks up from the sequence through its parents: if the child is among them, nesting it would
    // make a cycle and the recursive functions would not end.
    for (int32_t p = static_cast<int32_t>(sequence); p >= 0; p = _nodes[p].parent)
        if (static_cast<uint32_t>(p) == child) {
            Log::Error("Cannot add a sequence to itself.");
            return false;
        }
    if (c->loops < 0) {
        Log::Warning("An endless tween inside a sequence plays a single loop.");
        // The sequence's duration is computed from the child's span, so that span has to be
        // finite.
        c->loops = 1;
    }
    c->parent = static_cast<int32_t>(sequence);
    c->elapsed = 0;
    c->playing = true;
    SequenceItem item;
    item.start = std::max(0.0, start);
    item.node = child;
    item.generation = childGeneration;
    // The sequence grows to hold the child's end but does not shrink: a child of span 0.5 at time
    // 1 makes it at least 1.5 long.
    s.duration = static_cast<float>(std::max<double>(s.duration, item.start + Span(*c)));
    s.lastStart = item.start;
    s.items.push_back(std::move(item));
    // Items added in time order (appends and joins) need no sort: sorting would allocate.
    if (s.items.size() > 1 && s.items.back().start < s.items[s.items.size() - 2].start) s.itemsSorted = false;
    return true;
}

void TweenManager::SortItems(Node& seq) {
    if (seq.itemsSorted) return;
    // Stable, so items with equal start times keep the order in which they were added.
    std::stable_sort(seq.items.begin(), seq.items.end(),
                     [](const SequenceItem& a, const SequenceItem& b) { return a.start < b.start; });
    seq.itemsSorted = true;
}

// ------------------------------------------------------------------------------------ kills

bool TweenManager::AllTargetsGone(const Node& n) const {
    bool anyTarget = false;
    for (const SequenceItem& item : n.items) {
        if (item.isCallback) continue;
        const Node& c = _nodes[item.node];
        if (c.kind == Kind::Sequence) {
            if (!AllTargetsGone(c)) return false;
            anyTarget = true;
        } else if (c.targetLife) {
            if (c.targetLife->object) return false;
            anyTarget = true;
        } else {
            return false;  // a getter/setter tween without a target may still run
        }
    }
    return anyTarget;
}

bool TweenManager::MatchesTarget(const Node& n, const Object* target) const {
    if (n.target == target) return true;
    // A destroyed target must not be looked into, so this check comes before the cast and the call
    // on n.target below.
    if (!n.targetLife || !n.targetLife->object) return false;
    auto* go = dynamic_cast<const GameObject*>(target);
    if (!go) return false;
    auto* component = dynamic_cast<const Component*>(n.target);
    return component && component->gameObject() == go;
}

int TweenManager::KillTarget(const Object* target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    // Goes by index and reads the size on each pass, because kill and completion callbacks may add
    // slots.
    for (size_t i = 0; i < _nodes.size(); ++i) {
        Node& n = _nodes[i];
        if (n.kind != Kind::Tween || !MatchesTarget(n, target)) continue;
        if (n.parent >= 0) {
            // The sequence keeps running with this tween silenced; it is not added to the count.
            n.muted = true;
            continue;
        }
        Kill(static_cast<uint32_t>(i), complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillOwner(const void* owner, bool complete) {
    // A level load asks for every card it takes off the board, and few of them own anything.
    if (!owner || _ownedSlots.find(owner) == _ownedSlots.end()) return 0;
    int killed = 0;
    for (size_t i = 0; i < _nodes.size(); ++i) {
        Node& n = _nodes[i];
        if (n.kind == Kind::Free || n.parent >= 0 || n.owner != owner) continue;
        Kill(static_cast<uint32_t>(i), complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    for (size_t i = 0; i < _nodes.size(); ++i) {
        Node& n = _nodes[i];
        // Nested animations are skipped because Free takes them along with their sequence, so a
        // sequence counts as one.
        if (n.kind == Kind::Free || n.parent >= 0) continue;
        Kill(static_cast<uint32_t>(i), complete);
        ++killed;
    }
    return killed;
}

}  // namespace Orbel
