#pragma once
// The scene system that stores and plays every tween and sequence of a scene. Game code uses
// the handles and static helpers of Tween.h; the manager is reached with
// `scene.GetOrAddSystem<TweenManager>()`.
//
// Storage is a set of slots made up front for the capacity (1024 tweens and 256 sequences in the
// game); a slot is reused once its animation is killed, and its generation grows so that old
// handles read as inactive. Playing, restarting and completing kept animations allocate nothing.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

namespace Orbel {

// Owned by its scene; every animation's state lives here, handles only name a slot.
class TweenManager : public SceneSystem {
public:
    // Slots made by the constructor, before any SetCapacity.
    static constexpr int DefaultTweenCapacity = 200;
    static constexpr int DefaultSequenceCapacity = 50;

    explicit TweenManager(Scene& scene);
    // Drops every animation without running its callbacks; handles to them read as inactive.
    ~TweenManager() override;

    // The manager of the current scene (made on first use); none without a scene.
    static TweenManager* Current();

    // Calls Update once per frame, after the components' Update.
    void OnAfterUpdate(float frameSeconds) override;
    // Advances every playing top-level animation by `seconds` (what the frame loop calls).
    // A call from inside a callback does nothing.
    void Update(float seconds);

    // As Tween::SetCapacity, for this scene.
    void SetCapacity(int tweens, int sequences);
    int TweenCapacity() const { return _tweenCapacity; }
    int SequenceCapacity() const { return _sequenceCapacity; }
    // Unset restores OutQuad.
    void SetDefaultEase(Ease ease) { _defaultEase = ease == Ease::Unset ? Ease::OutQuad : ease; }
    Ease DefaultEase() const { return _defaultEase; }

    // Live slots of each kind (playing, paused or kept), nested ones included.
    int ActiveTweens() const { return _liveTweens; }
    int ActiveSequences() const { return _liveSequences; }

    // As the Tween statics of the same names, for this scene.
    int KillTarget(const Object* target, bool complete);
    int KillOwner(const void* owner, bool complete);
    int KillAll(bool complete);

    // ---- Used by the handles of Tween.h; game code does not call these.
    // Warning: a Node& never moves, but a killed animation's slot is reused by the next Create;
    // after anything that can run callbacks, look the node up again with Get.
    enum class Kind : uint8_t { Free, Tween, Sequence };
    enum class Plugin : uint8_t {
        Value,
        Rotation,
        RotateBy,
        Punch,
        PunchRotation,
        Shake,
        ShakeRotation,
        Path
    };

    struct SequenceItem {
        double start = 0;
        uint32_t node = 0;  // child slot (when no callback)
        uint32_t generation = 0;
        std::function<void()> callback;  // a callback item when set
        bool isCallback = false;
    };

    struct Node {
        uint32_t generation = 1;
        Kind kind = Kind::Free;
        Plugin plugin = Plugin::Value;
        int32_t parent = -1;  // owning sequence slot, -1 at top level
        uint32_t runId = 0;   // grows on every restart/kill, so callbacks can tell they were re-entered

        // What it animates.
        Object* target = nullptr;
        std::shared_ptr<ObjectLife> targetLife;
        const void* owner = nullptr;
        bool muted = false;  // inside a sequence, its target is gone: keeps time, writes nothing

        // Timing.
        float delay = 0;
        float duration = 0;
        int loops = 1;  // -1 endless
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::Unset;
        float overshoot = Easing::DefaultOvershoot;
        double elapsed = 0;   // top level: time since (re)start, delay included
        double position = 0;  // time within the current loop, as last applied
        int completedLoops = 0;

        bool autoKill = true;
        bool playing = true;
        bool started = false;   // past its delay in the current run
        bool captured = false;  // start values recorded (kept across restarts)
        bool completed = false;
        bool relative = false;
        bool snapping = false;
        bool locked = false;  // a sequence that has started: no more items

        // Values (a vector of up to four floats; rotations as quaternions).
        Vector4 from{0}, to{0}, change{0};
        Quaternion qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
        Vector3 applied{0};  // blendable rotation: the part already added
        std::function<Vector4()> get;
        std::function<void(Vector4)> set;
        std::function<Quaternion()> getRotation;
        std::function<void(Quaternion)> setRotation;

        // Punch, shake and path settings.
        Vector3 strength{0};
        float vibrato = 10;
        float elasticity = 1;
        float randomness = 90;
        bool fadeOut = true;
        bool useWorld = false;
        int resolution = 10;
        PathType pathType = PathType::CubicBezier;
        std::vector<Vector3> points;   // shake offsets, or path waypoints as given
        std::vector<float> lengths;    // path: cumulative length at each sample
        std::vector<Vector3> samples;  // path: sampled points

        std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

        // Sequence timeline.
        std::vector<SequenceItem> items;
        double lastStart = 0;
        double lastPosition = -1;  // timeline position at the previous update of this loop
        bool itemsSorted = true;
    };

    // Makes a tween slot (kind Tween or Sequence) and returns its index.
    uint32_t Create(Kind kind);
    // The slot when the generation still matches, else null.
    Node* Get(uint32_t index, uint32_t generation);
    const Node* Get(uint32_t index, uint32_t generation) const;
    // Warning: no check; the index must come from Create or a checked handle.
    Node& At(uint32_t index) { return _nodes[index]; }
    // This manager's number in handles (never reused in a process).
    uint32_t Serial() const { return _serial; }
    // A handle to the slot's current animation.
    Tween HandleOf(uint32_t index) const { return Tween(_serial, index, _nodes[index].generation); }
    Orbel::Sequence SequenceHandleOf(uint32_t index) const {
        return Orbel::Sequence(_serial, index, _nodes[index].generation);
    }
    // The live manager with that serial; null once its scene is gone.
    static TweenManager* FromSerial(uint32_t serial);

    // Operations behind the handles (index and generation already checked).
    void Restart(uint32_t index, bool includeDelay);
    void Complete(uint32_t index);
    void Kill(uint32_t index, bool complete);
    // Tags a live slot with its owner (Tween::SetOwner).
    void SetOwner(Node& n, const void* owner) {
        if (n.owner == owner) return;
        if (n.owner) Disown(n.owner);
        if (owner) ++_ownedSlots[owner];
        n.owner = owner;
    }
    // False, with one error and nothing added, when the sequence has started or the child is
    // gone or already in a sequence.
    bool AddToSequence(uint32_t sequence, double start, uint32_t child, uint32_t childGeneration);
    double Span(const Node& n) const;  // delay + all loops (endless counts as one loop)

private:
    bool Goto(uint32_t index, double time);  // false when the node was killed or restarted meanwhile
    bool ApplyLoop(uint32_t index, int loop, double position, bool forward);
    void ApplyTween(Node& n, int loop, double position);
    bool RunSequence(uint32_t index, int loop, double position);
    void Capture(Node& n);
    void Rewind(uint32_t index);
    void ResetRun(uint32_t index);
    void Free(uint32_t index);
    bool Invoke(uint32_t index, std::function<void()> Node::*callback);
    bool TargetGone(const Node& n) const { return n.targetLife && !n.targetLife->object; }
    bool AllTargetsGone(const Node& n) const;
    bool MatchesTarget(const Node& n, const Object* target) const;
    void SortItems(Node& seq);
    void Grow(Kind kind);
    Vector3 PathPoint(const Node& n, float share) const;
    void BuildPath(Node& n);
    void BuildShake(Node& n);

    uint32_t _serial = 0;
    std::deque<Node> _nodes;  // a deque keeps slots in place while it grows
    std::vector<uint32_t> _free;
    struct Entry {
        uint32_t index;
        uint32_t generation;
    };
    std::vector<Entry> _active;  // top-level animations, in creation order
    int _tweenCapacity = 0;
    int _sequenceCapacity = 0;
    int _liveTweens = 0;
    int _liveSequences = 0;
    // Live slots per owner: an owner with none has nothing for KillOwner to look for.
    std::unordered_map<const void*, int> _ownedSlots;
    void Disown(const void* owner) {
        auto it = _ownedSlots.find(owner);
        if (it != _ownedSlots.end() && --it->second <= 0) _ownedSlots.erase(it);
    }
    Ease _defaultEase = Ease::OutQuad;
    bool _updating = false;
};

}  // namespace Orbel
