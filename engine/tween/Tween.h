#pragma once
// Tweens and sequences: the animations of the game (card wobbles and merges, page fades and
// slides, banners, coin flights, camera shakes).
//
// A `Tween` is a handle to one animation (a tween or a sequence) kept by the scene's
// `TweenManager`. Handles are cheap to copy and never dangle: once the animation is killed, or
// completed and discarded, every handle to it reads as inactive and every call on it does
// nothing. The static helpers act on the current scene:
//
//     Tween::LocalScale(transform(), 1.25f, 0.25f).SetEase(Ease::InBack).OnComplete([this] { ... });
//
//     Sequence s = Tween::Sequence();
//     s.Append(Orbel::UI::Tweens::AnchoredPosition(rect, {0, 0}, 0.25f)).AppendInterval(0.25f).AppendCallback(fn);
//
//     _wobble = Tween::PunchScale(transform(), Vector3(0.25f), 0.25f, 10, 1).SetAutoKill(false).Pause();
//     _wobble.Restart();  // on every failed tap
//
// Rules the game relies on:
// - A tween plays on its own from the frame it is made, unless paused; it takes its start value
//   when it actually starts (after its delay), from whatever value there is at that moment.
// - Tweens are updated once per frame after the components' Update, in game time. A zero-length
//   tween completes on its first update.
// - Unless SetAutoKill(false), an animation is discarded when it completes. A kept animation
//   stays, paused at its end, and Restart replays it between the values it recorded when it
//   first ran, any number of times, without allocating.
// - A tween whose target object is destroyed stops at once (silently, no completion callback);
//   inside a sequence it stops writing but the sequence keeps its timing and callbacks.
// - Callbacks may start, restart or kill any animation, the running one included.
// - A sequence's children complete before the sequence; within a sequence, items are handled
//   in order of their start time (then in the order they were added).
// - Tweens added to a sequence belong to it: the sequence alone plays, pauses and kills them.
// - With no current scene, or a null target, nothing is made: one error is logged and the
//   handle returned is inactive.
//
// Warning: a callback or getter/setter that captures `this` must not outlive it. Tie the
// animation to the object with SetTarget, or give it SetOwner(this) and KillOwner(this) when
// the object goes; handles alone do not stop anything.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace Orbel {

class Object;
class Transform;
class TweenManager;
class Sequence;

enum class LoopType {
    Restart,      // each loop starts again from the start value
    Yoyo,         // each loop reverses the previous one (endless back-and-forth with -1 loops)
    Incremental,  // each loop continues from where the previous one ended
};

enum class PathType {
    CubicBezier,  // points in groups of three: segment end, control near its start, control near its end
    Linear,       // straight lines through the points
};

class Tween {
public:
    Tween() = default;

    // ---- Making tweens (on the current scene). Durations in seconds. `snapping` rounds each
    // written value to whole units.
    // To a world or local position.
    static Tween Position(Transform* target, Vector3 to, float duration, bool snapping = false);
    static Tween LocalPosition(Transform* target, Vector3 to, float duration, bool snapping = false);
    // To a world rotation (Euler degrees or a quaternion), the short way round.
    static Tween Rotation(Transform* target, Vector3 eulerTo, float duration);
    static Tween Rotation(Transform* target, Quaternion to, float duration);
    static Tween LocalRotation(Transform* target, Vector3 eulerTo, float duration);
    // Adds `eulerBy` degrees to the local rotation over the duration, on top of whatever else turns
    // the object (blendable); angles beyond 360 make full turns.
    static Tween LocalRotateBy(Transform* target, Vector3 eulerBy, float duration);
    // To a local scale (per axis, or the same on all three).
    static Tween LocalScale(Transform* target, Vector3 to, float duration);
    static Tween LocalScale(Transform* target, float uniformTo, float duration);
    // Any property of `target`, as up to four numbers that `get` reads and `set` writes, tied to
    // the target's life (the interface's tweens are made with it: engine/ui/InterfaceTweens.h).
    // `what` names the tween in messages; no target, no tween (one error line).
    static Tween Property(const char* what, Object* target, Vector4 to, float duration, bool snapping,
                          std::function<Vector4()> get, std::function<void(Vector4)> set);

    // Any value through a getter and a setter (SetTarget ties it to an object's life).
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration);
    static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 to,
                    float duration);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                    float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                    float duration);

    // Punches swing from the start value towards start + punch and back, oscillating `vibrato`
    // times per second (at least once) with a decaying swing; `elasticity` (0..1) is how far the
    // backswings go past the start value. They end exactly at the start value. Punch and shake
    // act on the local position, local scale and local rotation (punch and strength in degrees).
    static Tween PunchPosition(Transform* target, Vector3 punch, float duration, int vibrato = 10,
                               float elasticity = 1, bool snapping = false);
    static Tween PunchScale(Transform* target, Vector3 punch, float duration, int vibrato = 10,
                            float elasticity = 1);
    static Tween PunchRotation(Transform* target, Vector3 punch, float duration, int vibrato = 10,
                               float elasticity = 1);
    // Shakes jump between random offsets of up to `strength` (per axis), `vibrato` jumps per second
    // (at least one); each new direction turns away from the opposite of the previous one by up to
    // `randomness` degrees (0..180); with `fadeOut` the offsets shrink to nothing by the end. They
    // end exactly at the start value.
    static Tween ShakePosition(Transform* target, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90, bool snapping = false, bool fadeOut = true);
    static Tween ShakePosition(Transform* target, float duration, float strength = 1, int vibrato = 10,
                               float randomness = 90, bool snapping = false, bool fadeOut = true);
    static Tween ShakeRotation(Transform* target, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90, bool fadeOut = true);
    static Tween ShakeRotation(Transform* target, float duration, float strength = 90, int vibrato = 10,
                               float randomness = 90, bool fadeOut = true);
    static Tween ShakeScale(Transform* target, float duration, Vector3 strength, int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);
    static Tween ShakeScale(Transform* target, float duration, float strength = 1, int vibrato = 10,
                            float randomness = 90, bool fadeOut = true);

    // Moves the world position along a path in full 3D, starting from the position at start. For
    // CubicBezier the points come in groups of three (segment end point, control point near the
    // segment's start, control point near its end). `resolution` samples per segment measure the
    // curve so that the object travels at constant speed along it.
    static Tween Path(Transform* target, std::vector<Vector3> points, float duration,
                      PathType type = PathType::CubicBezier, int resolution = 10);

    // An empty sequence, playing (an empty one completes on its first update).
    static Orbel::Sequence Sequence();

    // ---- Managing all tweens of the current scene. Each returns how many animations it killed.
    // Kills the top-level tweens whose target is `target` (or a component of the game object
    // `target`); tweens of that target inside sequences stop writing. With `complete` they jump to
    // their end (completion callbacks run) first.
    static int KillTarget(const Object* target, bool complete = false);
    // Kills every top-level tween and sequence given SetOwner(owner).
    static int KillOwner(const void* owner, bool complete = false);
    // Kills every top-level tween and sequence of the scene.
    static int KillAll(bool complete = false);
    // Room for this many tweens and sequences is made now; using more grows the storage and logs a
    // warning.
    static void SetCapacity(int tweens, int sequences);
    // The curve of tweens made without SetEase (sequences stay linear).
    static void SetDefaultEase(Ease ease);
    // Tweens and sequences alive (playing, paused or kept), nested ones included.
    static int ActiveCount();

    // ---- State
    bool IsActive() const;  // not killed, not discarded
    explicit operator bool() const { return IsActive(); }
    bool IsPlaying() const;   // active, started playing, not paused, not complete
    bool IsComplete() const;  // reached its end (kept animations stay complete until restarted)
    bool IsSequence() const;  // a Sequence rather than a single tween
    bool IsNested() const;    // belongs to a sequence
    float Delay() const;      // seconds before it starts
    float Duration(bool includeLoops = true) const;  // one loop, or all loops (-1 when endless)
    float Elapsed(bool includeLoops = true) const;   // time played after the delay
    int CompletedLoops() const;                      // loops played to their end so far

    // ---- Settings (chainable). Timing settings must be made before the tween goes into a
    // sequence; afterwards they are refused with a warning.
    Tween& SetEase(Ease ease, float overshoot = Easing::DefaultOvershoot);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1 = endless
    Tween& SetAutoKill(bool autoKill);                              // false = keep after completion
    Tween& SetRelative(bool relative = true);  // the end value is an offset from the start value
    Tween& SetSnapping(bool snapping = true);  // whole units only
    Tween& SetOwner(const void* owner);        // for KillOwner
    Tween& SetTarget(Object* target);          // stops the tween when that object is destroyed

    // ---- Callbacks (chainable; each replaces the previous one of its kind).
    Tween& OnStart(std::function<void()> callback);         // when it starts (after its delay)
    Tween& OnUpdate(std::function<void()> callback);        // after every update that moved it
    Tween& OnStepComplete(std::function<void()> callback);  // at the end of every loop
    Tween& OnComplete(std::function<void()> callback);      // at the end of the last loop
    Tween& OnKill(std::function<void()> callback);          // when killed or discarded

    // ---- Control. On a tween inside a sequence these do nothing (the sequence controls it).
    // Resumes a paused animation, or holds it where it is.
    Tween& Play();
    Tween& Pause();
    // Replays from the beginning (from the start values it recorded when it first ran), also when
    // it is still playing or already complete.
    Tween& Restart(bool includeDelay = true);
    // Jumps to the end, runs the completion callbacks (nothing for endless loops).
    void Complete();
    // Kills it (after jumping to its end when `complete`). Handles read as inactive afterwards.
    void Kill(bool complete = false);

    // Handles of the same animation.
    bool operator==(const Tween& o) const {
        return _manager == o._manager && _index == o._index && _generation == o._generation;
    }

protected:
    friend class TweenManager;
    friend class Orbel::Sequence;
    Tween(uint32_t manager, uint32_t index, uint32_t generation)
        : _manager(manager), _index(index), _generation(generation) {}
    TweenManager* Manager() const;

    uint32_t _manager = 0;  // serial of the owning manager (0: none)
    uint32_t _index = 0;
    uint32_t _generation = 0;
};

// A timeline of tweens, intervals and callbacks. Items cannot be added once it has started.
class Sequence : public Tween {
public:
    Sequence() = default;

    // Adds at the end of the timeline.
    Sequence& Append(const Tween& tween);
    // Adds at the same start time as the item added last.
    Sequence& Join(const Tween& tween);
    // Adds at `time` seconds from the start of the sequence.
    Sequence& Insert(float time, const Tween& tween);
    // Adds an empty stretch of time at the end.
    Sequence& AppendInterval(float seconds);
    // Runs `callback` when the timeline reaches the end (so far), or `time` seconds in.
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float time, std::function<void()> callback);

    // The settings and controls of Tween, returning the sequence. A sequence's own easing
    // reshapes its whole timeline; it is linear unless set.
    Sequence& SetEase(Ease ease, float overshoot = Easing::DefaultOvershoot) {
        Tween::SetEase(ease, overshoot);
        return *this;
    }
    Sequence& SetDelay(float seconds) {
        Tween::SetDelay(seconds);
        return *this;
    }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence& SetAutoKill(bool autoKill) {
        Tween::SetAutoKill(autoKill);
        return *this;
    }
    Sequence& SetOwner(const void* owner) {
        Tween::SetOwner(owner);
        return *this;
    }
    Sequence& OnStart(std::function<void()> callback) {
        Tween::OnStart(std::move(callback));
        return *this;
    }
    Sequence& OnUpdate(std::function<void()> callback) {
        Tween::OnUpdate(std::move(callback));
        return *this;
    }
    Sequence& OnStepComplete(std::function<void()> callback) {
        Tween::OnStepComplete(std::move(callback));
        return *this;
    }
    Sequence& OnComplete(std::function<void()> callback) {
        Tween::OnComplete(std::move(callback));
        return *this;
    }
    Sequence& OnKill(std::function<void()> callback) {
        Tween::OnKill(std::move(callback));
        return *this;
    }
    Sequence& Play() {
        Tween::Play();
        return *this;
    }
    Sequence& Pause() {
        Tween::Pause();
        return *this;
    }
    Sequence& Restart(bool includeDelay = true) {
        Tween::Restart(includeDelay);
        return *this;
    }

private:
    friend class TweenManager;
    Sequence(uint32_t manager, uint32_t index, uint32_t generation) : Tween(manager, index, generation) {}
};

}  // namespace Orbel
