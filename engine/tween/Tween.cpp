/*
 * Turns the tween calls into nodes of the current scene's TweenManager and returns small handles
 * that name a node by manager serial, index and generation. The makers for single tweens meet in
 * Make, which checks the request, creates the node and lets a callback add the accessors and end
 * values. Handle methods look the node up again on each call, so a handle whose node is gone does
 * nothing or reports false or 0. Sequences place other tweens and callbacks on a timeline, and a
 * tween inside one gives up its own play, pause, kill, delay and loop control. Nothing here
 * advances time; playback belongs to the manager.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"

namespace Orbel {

namespace {

using Node = TweenManager::Node;
using Plugin = TweenManager::Plugin;

// The life record that says when a target is gone. A transform lives exactly as long as its game
// object, so its tweens watch the game object (which Destroy marks at once).
std::shared_ptr<ObjectLife> LifeOf(Object* target) {
    // No target gives an empty record, which SetTarget relies on to clear the watch.
    if (!target) return nullptr;
    // A transform that has no game object falls through to its own life record.
    if (auto* t = dynamic_cast<Transform*>(target))
        if (t->gameObject()) return t->gameObject()->Life();
    return target->Life();
}

// Value tweens all run on four floats. Components a type lacks are 0 in both the value read and
// the end value, so they have nothing to animate.
Vector4 V4(Vector2 v) {
    return {v.x, v.y, 0, 0};
}
Vector4 V4(Vector3 v) {
    return {v.x, v.y, v.z, 0};
}
Vector4 V4(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Makes a tween on the current scene; `init` fills in what it animates.
template <typename Init>
Tween Make(const char* what, Object* target, bool needsTarget, Plugin plugin, float duration, Init&& init) {
    // Both checks come before Create, so a refused call leaves no node behind, never runs `init`
    // and returns an empty handle.
    if (needsTarget && !target) {
        Log::Error("Tween::{0} was given no target: no tween is made.", what);
        return {};
    }
    TweenManager* m = TweenManager::Current();
    if (!m) {
        Log::Error("Tween::{0}: there is no scene to play the tween in.", what);
        return {};
    }
    uint32_t index = m->Create(TweenManager::Kind::Tween);
    Node& n = m->At(index);
    n.plugin = plugin;
    // Negative, infinite and NaN durations become 0, so later code, such as the jump count of a
    // shake, can compute with the stored value.
    n.duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    if (target) {
        // The bare pointer and the life record are stored together: the pointer alone cannot tell
        // whether the object still exists.
        n.target = target;
        n.targetLife = LifeOf(target);
    }
    // Runs last, so `init` can read the cleaned duration, and before the return, so it may capture
    // the maker's arguments by reference.
    init(n);
    return m->HandleOf(index);
}

// The common maker for tweens that move a plain value to a fixed end. The inner `init` has only
// the get and set functions left to supply. A target is required.
template <typename Init>
Tween MakeValue(const char* what, Object* target, float duration, Vector4 to, bool snapping, Init&& init) {
    return Make(what, target, true, Plugin::Value, duration, [&](Node& n) {
        n.to = to;
        n.snapping = snapping;
        init(n);
    });
}

// The closures outlive this call and hold a bare pointer, so they capture `t` by value and may run
// only while the transform lives; the node's life record is what tells.
void BindLocalRotation(Node& n, Transform* t) {
    n.getRotation = [t] { return t->localRotation(); };
    n.setRotation = [t](Quaternion q) { t->SetLocalRotation(q); };
}

// Builds all the shakes. The plugin decides first: a rotation shake binds quaternion accessors and
// ignores `scale`, while otherwise `scale` picks between local scale and local position.
Tween MakeShake(const char* what, Transform* t, Plugin plugin, float duration, Vector3 strength, int vibrato,
                float randomness, bool snapping, bool fadeOut, bool scale) {
    return Make(what, t, true, plugin, duration, [&](Node& n) {
        n.strength = strength;
        n.vibrato = static_cast<float>(vibrato);
        n.randomness = std::clamp(randomness, 0.0f, 180.0f);
        n.snapping = snapping;
        n.fadeOut = fadeOut;
        // Rest, the jumps, rest: room made now so that playing allocates nothing.
        int jumps = std::max(1, static_cast<int>(std::lround(n.vibrato * n.duration)));
        // A vibrato of 10 over 0.5 s makes 5 jumps and so 7 points. A zero duration or vibrato
        // still leaves one jump and 3 points. The duration is read from the node because the
        // argument may be negative or not finite.
        n.points.assign(static_cast<size_t>(jumps) + 2, Vector3(0));
        if (plugin == Plugin::ShakeRotation) {
            BindLocalRotation(n, t);
        } else if (scale) {
            n.get = [t] { return V4(t->localScale()); };
            n.set = [t](Vector4 v) { t->SetLocalScale(Vector3(v)); };
        } else {
            n.get = [t] { return V4(t->localPosition()); };
            n.set = [t](Vector4 v) { t->SetLocalPosition(Vector3(v)); };
        }
    });
}

// Chooses its accessors the same way as MakeShake, but sizes no point list. A negative vibrato
// counts as 0 and elasticity is held to [0, 1].
Tween MakePunch(const char* what, Transform* t, Plugin plugin, Vector3 punch, float duration, int vibrato,
                float elasticity, bool snapping, bool scale) {
    return Make(what, t, true, plugin, duration, [&](Node& n) {
        n.strength = punch;
        n.vibrato = static_cast<float>(std::max(vibrato, 0));
        n.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
        n.snapping = snapping;
        if (plugin == Plugin::PunchRotation) {
            BindLocalRotation(n, t);
        } else if (scale) {
            n.get = [t] { return V4(t->localScale()); };
            n.set = [t](Vector4 v) { t->SetLocalScale(Vector3(v)); };
        } else {
            n.get = [t] { return V4(t->localPosition()); };
            n.set = [t](Vector4 v) { t->SetLocalPosition(Vector3(v)); };
        }
    });
}

}  // namespace

// ------------------------------------------------------------------------------------ makers

Tween Tween::Position(Transform* t, Vector3 to, float duration, bool snapping) {
    // Works in world space on both sides; LocalPosition is the same tween relative to the parent.
    return MakeValue("Position", t, duration, V4(to), snapping, [t](Node& n) {
        n.get = [t] { return V4(t->position()); };
        n.set = [t](Vector4 v) { t->SetPosition(Vector3(v)); };
    });
}

Tween Tween::LocalPosition(Transform* t, Vector3 to, float duration, bool snapping) {
    return MakeValue("LocalPosition", t, duration, V4(to), snapping, [t](Node& n) {
        n.get = [t] { return V4(t->localPosition()); };
        n.set = [t](Vector4 v) { t->SetLocalPosition(Vector3(v)); };
    });
}

// A quaternion holds an orientation and not a number of turns, so angles a full turn apart end in
// the same place. LocalRotateBy is the one to use for whole turns.
Tween Tween::Rotation(Transform* t, Vector3 eulerTo, float duration) {
    return Rotation(t, Math::Euler(eulerTo), duration);
}

Tween Tween::Rotation(Transform* t, Quaternion to, float duration) {
    return Make("Rotation", t, true, Plugin::Rotation, duration, [&](Node& n) {
        // Brought to unit length, since the caller may pass any quaternion and a rotation needs
        // length 1.
        n.qTo = glm::normalize(to);
        n.getRotation = [t] { return t->rotation(); };
        n.setRotation = [t](Quaternion q) { t->SetRotation(q); };
    });
}

Tween Tween::LocalRotation(Transform* t, Vector3 eulerTo, float duration) {
    return Make("LocalRotation", t, true, Plugin::Rotation, duration, [&](Node& n) {
        n.qTo = Math::Euler(eulerTo);
        BindLocalRotation(n, t);
    });
}

Tween Tween::LocalRotateBy(Transform* t, Vector3 eulerBy, float duration) {
    return Make("LocalRotateBy", t, true, Plugin::RotateBy, duration, [&](Node& n) {
        // The angles stay as given instead of becoming a quaternion in qTo, so a turn of 720
        // degrees can still be told from none.
        n.strength = eulerBy;
        BindLocalRotation(n, t);
    });
}

Tween Tween::LocalScale(Transform* t, Vector3 to, float duration) {
    return MakeValue("LocalScale", t, duration, V4(to), false, [t](Node& n) {
        n.get = [t] { return V4(t->localScale()); };
        n.set = [t](Vector4 v) { t->SetLocalScale(Vector3(v)); };
    });
}

// One factor for the three axes.
Tween Tween::LocalScale(Transform* t, float uniformTo, float duration) {
    return LocalScale(t, Vector3(uniformTo), duration);
}

// The general entry for a property of any object, with up to four components packed in a Vector4.
// `what` serves only the log messages. If Make refuses the call, the two functions are dropped
// without being called.
Tween Tween::Property(const char* what, Object* target, Vector4 to, float duration, bool snapping,
                      std::function<Vector4()> get, std::function<void(Vector4)> set) {
    return MakeValue(what, target, duration, to, snapping, [&](Node& n) {
        n.get = std::move(get);
        n.set = std::move(set);
    });
}

// Has no target, so nothing tells this tween that what the functions capture has gone. They must
// stay callable as long as it plays; SetTarget can tie it to an object, or the caller kills it in
// time.
Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tween::To was given no getter or no setter: no tween is made.");
        return {};
    }
    return Make("To", nullptr, false, Plugin::Value, duration, [&](Node& n) {
        n.to = Vector4(to, 0, 0, 0);
        // The number travels in x; the other components stay 0 and the setter ignores them.
        n.get = [g = std::move(getter)] { return Vector4(g(), 0, 0, 0); };
        n.set = [s = std::move(setter)](Vector4 v) { s(v.x); };
    });
}

// As the float version, with x and y carried and z and w dropped on the way out.
Tween Tween::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 to,
                float duration) {
    if (!getter || !setter) {
        Log::Error("Tween::To was given no getter or no setter: no tween is made.");
        return {};
    }
    return Make("To", nullptr, false, Plugin::Value, duration, [&](Node& n) {
        n.to = V4(to);
        n.get = [g = std::move(getter)] { return V4(g()); };
        n.set = [s = std::move(setter)](Vector4 v) { s(Vector2(v.x, v.y)); };
    });
}

Tween Tween::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                float duration) {
    if (!getter || !setter) {
        Log::Error("Tween::To was given no getter or no setter: no tween is made.");
        return {};
    }
    return Make("To", nullptr, false, Plugin::Value, duration, [&](Node& n) {
        n.to = V4(to);
        n.get = [g = std::move(getter)] { return V4(g()); };
        n.set = [s = std::move(setter)](Vector4 v) { s(Vector3(v)); };
    });
}

// Uses all four components, so alpha is animated along with the colour.
Tween Tween::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tween::To was given no getter or no setter: no tween is made.");
        return {};
    }
    return Make("To", nullptr, false, Plugin::Value, duration, [&](Node& n) {
        n.to = V4(to);
        n.get = [g = std::move(getter)] { return V4(g()); };
        n.set = [s = std::move(setter)](Vector4 v) { s(Color(v.x, v.y, v.z, v.w)); };
    });
}

// The last argument of MakePunch is the choice between position and scale; PunchScale differs from
// this call in that flag and in having no snapping.
Tween Tween::PunchPosition(Transform* t, Vector3 punch, float duration, int vibrato, float elasticity,
                           bool snapping) {
    return MakePunch("PunchPosition", t, Plugin::Punch, punch, duration, vibrato, elasticity, snapping,
                     false);
}

Tween Tween::PunchScale(Transform* t, Vector3 punch, float duration, int vibrato, float elasticity) {
    return MakePunch("PunchScale", t, Plugin::Punch, punch, duration, vibrato, elasticity, false, true);
}

// The rotation plugin is tested before the scale flag, so the final false has no effect here.
Tween Tween::PunchRotation(Transform* t, Vector3 punch, float duration, int vibrato, float elasticity) {
    return MakePunch("PunchRotation", t, Plugin::PunchRotation, punch, duration, vibrato, elasticity, false,
                     false);
}

Tween Tween::ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                           bool snapping, bool fadeOut) {
    return MakeShake("ShakePosition", t, Plugin::Shake, duration, strength, vibrato, randomness, snapping,
                     fadeOut, false);
}

// Applies the same strength to each axis, as do the float versions for rotation and scale.
Tween Tween::ShakePosition(Transform* t, float duration, float strength, int vibrato, float randomness,
                           bool snapping, bool fadeOut) {
    return ShakePosition(t, duration, Vector3(strength), vibrato, randomness, snapping, fadeOut);
}

Tween Tween::ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                           bool fadeOut) {
    return MakeShake("ShakeRotation", t, Plugin::ShakeRotation, duration, strength, vibrato, randomness,
                     false, fadeOut, false);
}

Tween Tween::ShakeRotation(Transform* t, float duration, float strength, int vibrato, float randomness,
                           bool fadeOut) {
    return ShakeRotation(t, duration, Vector3(strength), vibrato, randomness, fadeOut);
}

Tween Tween::ShakeScale(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                        bool fadeOut) {
    return MakeShake("ShakeScale", t, Plugin::Shake, duration, strength, vibrato, randomness, false, fadeOut,
                     true);
}

Tween Tween::ShakeScale(Transform* t, float duration, float strength, int vibrato, float randomness,
                        bool fadeOut) {
    return ShakeScale(t, duration, Vector3(strength), vibrato, randomness, fadeOut);
}

Tween Tween::Path(Transform* t, std::vector<Vector3> points, float duration, PathType type, int resolution) {
    if (type == PathType::CubicBezier && points.size() % 3 != 0) {
        Log::Error(
            "Tween::Path needs its points in groups of three (segment end, then two control points); "
            "got {0}: the last {1} are ignored.",
            points.size(), points.size() % 3);
        // Cut only after the message has been logged, since the message reports the original size.
        // With 7 points the remainder is 1 and 6 are kept. `points` is this function's own copy,
        // so the caller's list is untouched.
        points.resize(points.size() - points.size() % 3);
    }
    return Make("Path", t, true, Plugin::Path, duration, [&](Node& n) {
        n.pathType = type;
        n.resolution = std::max(resolution, 1);
        // From here on `points` has been moved from, so the counts below must come from n.points.
        n.points = std::move(points);
        // One sample for the start, plus one per point on a linear path or `resolution` per group
        // of three otherwise. Four linear points need 5; six curve points at resolution 10 need
        // 21. Reserving now spares the lists from growing during play.
        size_t samples =
            1 + (type == PathType::Linear ? n.points.size()
                                          : n.points.size() / 3 * static_cast<size_t>(n.resolution));
        n.samples.reserve(samples);
        n.lengths.reserve(samples);
        n.get = [t] { return V4(t->position()); };
        n.set = [t](Vector4 v) { t->SetPosition(Vector3(v)); };
    });
}

// Does not go through Make: a sequence begins without a target or accessors, and its length comes
// from what is added to it.
Orbel::Sequence Tween::Sequence() {
    TweenManager* m = TweenManager::Current();
    if (!m) {
        Log::Error("Tween::Sequence: there is no scene to play the sequence in.");
        return {};
    }
    return m->SequenceHandleOf(m->Create(TweenManager::Kind::Sequence));
}

// ------------------------------------------------------------------------------------ globals

int Tween::KillTarget(const Object* target, bool complete) {
    // The static calls act on the current scene's manager, while handle methods use the manager
    // their tween was made in. With no scene there is nothing to kill and the count is 0.
    TweenManager* m = TweenManager::Current();
    return m ? m->KillTarget(target, complete) : 0;
}

int Tween::KillOwner(const void* owner, bool complete) {
    TweenManager* m = TweenManager::Current();
    return m ? m->KillOwner(owner, complete) : 0;
}

int Tween::KillAll(bool complete) {
    TweenManager* m = TweenManager::Current();
    return m ? m->KillAll(complete) : 0;
}

void Tween::SetCapacity(int tweens, int sequences) {
    // Without a scene the request is silently lost, so call it once the scene exists.
    if (TweenManager* m = TweenManager::Current()) m->SetCapacity(tweens, sequences);
}

void Tween::SetDefaultEase(Ease ease) {
    // The default is kept by the manager of the current scene, and SetEase reads it from the
    // manager of its own handle.
    if (TweenManager* m = TweenManager::Current()) m->SetDefaultEase(ease);
}

int Tween::ActiveCount() {
    TweenManager* m = TweenManager::Current();
    return m ? m->ActiveTweens() + m->ActiveSequences() : 0;
}

// ------------------------------------------------------------------------------------ handle

TweenManager* Tween::Manager() const {
    // A handle stores a serial instead of a pointer, so it can outlive the manager without holding
    // a dangling address.
    return TweenManager::FromSerial(_manager);
}

namespace {
// The node behind a handle, or none.
Node* Resolve(TweenManager* m, uint32_t index, uint32_t generation) {
    // The index alone could name a slot that now holds another tween; the generation goes with it
    // to tell them apart.
    return m ? m->Get(index, generation) : nullptr;
}
// True means the caller must leave the node unchanged. A negative parent marks a tween that stands
// on its own.
bool RefuseNested(const Node& n, const char* what) {
    if (n.parent < 0) return false;
    Log::Warning("Tween::{0} is refused on a tween inside a sequence: set it before adding the tween.", what);
    return true;
}
}  // namespace

bool Tween::IsActive() const {
    return Resolve(Manager(), _index, _generation) != nullptr;
}

// A nested tween counts as playing from its start until it completes. Its own `playing` flag is
// not consulted, and neither is a pause of the sequence around it.
bool Tween::IsPlaying() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    if (!n || n->completed) return false;
    return n->parent < 0 ? n->playing : n->started;
}

// Can be true only while the node exists: once the tween has been killed the answer is false
// again, even if it had finished.
bool Tween::IsComplete() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    return n && n->completed;
}

bool Tween::IsSequence() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    return n && n->kind == TweenManager::Kind::Sequence;
}

bool Tween::IsNested() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    return n && n->parent >= 0;
}

float Tween::Delay() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    return n ? n->delay : 0;
}

// The delay is not included. A 2 s tween with 3 loops gives 6, and endless loops give -1, so test
// for a negative result before doing sums with it.
float Tween::Duration(bool includeLoops) const {
    const Node* n = Resolve(Manager(), _index, _generation);
    if (!n) return 0;
    if (!includeLoops) return n->duration;
    return n->loops < 0 ? -1.0f : n->duration * static_cast<float>(std::max(n->loops, 1));
}

float Tween::Elapsed(bool includeLoops) const {
    const Node* n = Resolve(Manager(), _index, _generation);
    if (!n || !n->started) return 0;
    double loop = n->completed ? n->duration : n->position;
    if (!includeLoops) return static_cast<float>(loop);
    // On completion the last loop is already in completedLoops and is also added as `loop`, so one
    // is taken off. Three loops of 2 s end at 2 * 2 + 2 = 6, not 8. While running, one finished
    // loop and a position of 0.5 give 2.5.
    int before = n->completed ? std::max(n->completedLoops - 1, 0) : n->completedLoops;
    return static_cast<float>(before * static_cast<double>(n->duration) + loop);
}

int Tween::CompletedLoops() const {
    const Node* n = Resolve(Manager(), _index, _generation);
    return n ? n->completedLoops : 0;
}

Tween& Tween::SetEase(Ease ease, float overshoot) {
    TweenManager* m = Manager();
    if (Node* n = Resolve(m, _index, _generation)) {
        // Unset is resolved at the time of this call, so a later SetDefaultEase does not alter the
        // tween. A sequence takes Linear and ignores the default.
        if (ease == Ease::Unset)
            ease = n->kind == TweenManager::Kind::Sequence ? Ease::Linear : m->DefaultEase();
        n->ease = ease;
        n->overshoot = overshoot;
    }
    return *this;
}

// A delay that is negative or not finite becomes 0, and a nested tween keeps the delay it had.
Tween& Tween::SetDelay(float seconds) {
    if (Node* n = Resolve(Manager(), _index, _generation))
        if (!RefuseNested(*n, "SetDelay")) n->delay = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (Node* n = Resolve(Manager(), _index, _generation)) {
        if (RefuseNested(*n, "SetLoops")) return *this;
        // Any negative count is stored as -1, meaning endless, which Duration checks for. A count
        // of 0 is raised to 1, so the tween plays once.
        n->loops = loops < 0 ? -1 : std::max(loops, 1);
        n->loopType = type;
    }
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->autoKill = autoKill;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (Node* n = Resolve(Manager(), _index, _generation)) {
        // The flag can change only until the node is captured; after that the call logs a warning
        // and leaves it as it is.
        if (n->captured)
            Log::Warning("Tween::SetRelative is refused on a tween that has already started.");
        else
            n->relative = relative;
    }
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->snapping = snapping;
    return *this;
}

// Hands the change to the manager instead of writing the node's field, so ownership must not be
// assigned directly elsewhere in this code.
Tween& Tween::SetOwner(const void* owner) {
    if (Node* n = Resolve(Manager(), _index, _generation)) Manager()->SetOwner(*n, owner);
    return *this;
}

// Replaces the pointer and its life record as a pair; null clears both. The accessors are not
// rebound, so the tween goes on animating what it was made for and only the object it is tied to
// changes.
Tween& Tween::SetTarget(Object* target) {
    if (Node* n = Resolve(Manager(), _index, _generation)) {
        n->target = target;
        n->targetLife = LifeOf(target);
    }
    return *this;
}

// As with the other callback setters below, there is one slot per event: a second call replaces
// the first, and an empty function clears it. On a dead handle the callback is discarded.
Tween& Tween::OnStart(std::function<void()> callback) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->onStart = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->onStepComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (Node* n = Resolve(Manager(), _index, _generation)) n->onKill = std::move(callback);
    return *this;
}

// Ignored without a message on a nested tween, as is Pause; control those through the outermost
// sequence.
Tween& Tween::Play() {
    if (Node* n = Resolve(Manager(), _index, _generation))
        if (n->parent < 0) n->playing = true;
    return *this;
}

Tween& Tween::Pause() {
    if (Node* n = Resolve(Manager(), _index, _generation))
        if (n->parent < 0) n->playing = false;
    return *this;
}

Tween& Tween::Restart(bool includeDelay) {
    TweenManager* m = Manager();
    // The manager takes only the index, so the generation has to be checked here first or a reused
    // slot could be restarted.
    if (Resolve(m, _index, _generation)) m->Restart(_index, includeDelay);
    return *this;
}

// Makes no check for a parent, unlike Kill; a nested tween is passed on to the manager as well.
void Tween::Complete() {
    TweenManager* m = Manager();
    if (Resolve(m, _index, _generation)) m->Complete(_index);
}

// A nested tween cannot be taken out of its sequence this way: the call does nothing.
void Tween::Kill(bool complete) {
    TweenManager* m = Manager();
    if (Node* n = Resolve(m, _index, _generation))
        if (n->parent < 0) m->Kill(_index, complete);
}

// ------------------------------------------------------------------------------------ sequence

namespace {
// Used by the methods that edit the sequence's node themselves. Null means either a dead handle,
// which is silent, or a locked sequence, which is logged. Append, Join and Insert do not come
// through here but pass the work to AddToSequence.
Node* ResolveSequence(TweenManager* m, uint32_t index, uint32_t generation, const char* what) {
    Node* n = Resolve(m, index, generation);
    if (!n) return nullptr;
    if (n->locked) {
        Log::Error("Sequence::{0}: cannot add to a sequence that has already started.", what);
        return nullptr;
    }
    return n;
}
}  // namespace

// The start time is the sequence's present duration, so the tween begins where the content so far
// ends.
Sequence& Sequence::Append(const Tween& tween) {
    TweenManager* m = Manager();
    if (Node* s = Resolve(m, _index, _generation)) {
        // Indices mean something only within one manager. Without this test, the index of a tween
        // from another scene could pick out an unrelated node here.
        if (tween._manager != _manager)
            Log::Error("Sequence::Append: the tween is missing or belongs to another scene.");
        else
            m->AddToSequence(_index, s->duration, tween._index, tween._generation);
    }
    return *this;
}

// Starts at lastStart instead of at the end. With 2 s already in place, AppendInterval(1) sets
// lastStart to 2 and the duration to 3: a Join then starts at 2, beside the interval, while an
// Append starts at 3.
Sequence& Sequence::Join(const Tween& tween) {
    TweenManager* m = Manager();
    if (Node* s = Resolve(m, _index, _generation)) {
        if (tween._manager != _manager)
            Log::Error("Sequence::Join: the tween is missing or belongs to another scene.");
        else
            m->AddToSequence(_index, s->lastStart, tween._index, tween._generation);
    }
    return *this;
}

// Takes a time measured from the start of the sequence, whatever has been added before; a negative
// time counts as 0.
Sequence& Sequence::Insert(float time, const Tween& tween) {
    TweenManager* m = Manager();
    if (Resolve(m, _index, _generation)) {
        if (tween._manager != _manager)
            Log::Error("Sequence::Insert: the tween is missing or belongs to another scene.");
        else
            m->AddToSequence(_index, std::max(time, 0.0f), tween._index, tween._generation);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (Node* s = ResolveSequence(Manager(), _index, _generation, "AppendInterval")) {
        // Must be taken before the duration grows, or a following Join would start after the
        // interval instead of with it.
        s->lastStart = s->duration;
        s->duration += std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    }
    return *this;
}

// A callback takes no time: it sits at the current end and leaves the duration alone, so the next
// Append starts at the same moment.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (Node* s = ResolveSequence(Manager(), _index, _generation, "AppendCallback")) {
        TweenManager::SequenceItem item;
        item.start = s->duration;
        item.isCallback = true;
        item.callback = std::move(callback);
        // Read from `item` before it is moved into the list.
        s->lastStart = item.start;
        s->items.push_back(std::move(item));
        // Items are stored in the order they were added. Clearing this flag after the push records
        // that the list may no longer be in time order.
        s->itemsSorted = false;
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
    if (Node* s = ResolveSequence(Manager(), _index, _generation, "InsertCallback")) {
        TweenManager::SequenceItem item;
        item.start = std::max(time, 0.0f);
        item.isCallback = true;
        item.callback = std::move(callback);
        // Extends the sequence when the callback lies past its end, so that the timeline reaches
        // it: with a duration of 2, a callback at 3 makes it 3, and one at 1 leaves it at 2.
        s->duration = static_cast<float>(std::max<double>(s->duration, item.start));
        // A Join after this starts together with the callback, even when the callback was placed
        // in the middle of the sequence.
        s->lastStart = item.start;
        s->items.push_back(std::move(item));
        s->itemsSorted = false;
    }
    return *this;
}

}  // namespace Orbel
