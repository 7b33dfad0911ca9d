#pragma once
// The body of every card on the board: a rigid body with an upright capsule that the physics
// moves in the board's plane. It keeps its speed under a cap, turns to face where it runs,
// drives its model's animator, finds the cards touching it and wobbles when a tap finds no
// match. The kinds (default, explosive, box, lock and key) answer a few questions and bring
// their own match group and match animation. Cards come from the card pool and go back to it.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Tween.h"
#include "foundation/CardTypes.h"

namespace Orbel {
class Animator;
class Rigidbody;
class CapsuleCollider;
class Collider;
class Transform;
}  // namespace Orbel

class CardTemplateBuilder;

class CardBase : public Orbel::Component, public Orbel::IPoolable {
public:
    static constexpr const char* ClassName = "CardBase";

    static constexpr int LAYER_INDEX_CARDS = 6;
    static constexpr int LAYER_INDEX_CARDS_NO_COLLISION = 7;
    static constexpr int LAYER_INDEX_FRONT_WALL = 8;
    static constexpr int LAYER_MASK_CARDS = 1 << LAYER_INDEX_CARDS;
    static constexpr int LAYER_MASK_FRONT_WALL = 1 << LAYER_INDEX_FRONT_WALL;
    static constexpr int NEIGHBOUR_SEARCH_BUFFER_SIZE = 16;

    // Animator parameter ids, made once from their names.
    static const int AnimatorKey_Velocity;
    static const int AnimatorKey_TransitionOffset;

    ~CardBase() override;

    // Authored per card template.
    CardData data;
    Orbel::Vector3 defaultRotation{0, 180, 0};
    float neighbourSearchRadius = 0.5f;

protected:
    float matchAnimationDuration = 0.25f;

public:
    CardPhysicsState initialPhysicsState = CardPhysicsState::Simulated;
    float maxVelocity = 15;
    bool useGlobalMaxVelocity = true;

    const CardData& Data() const { return data; }
    Orbel::Vector3 DefaultRotation() const { return defaultRotation; }

    bool IsInteractable() const { return _isInteractable; }
    void SetIsInteractable(bool value) { _isInteractable = value; }
    bool IsFullySpawned() const { return _isFullySpawned; }
    void SetIsFullySpawned(bool value) { _isFullySpawned = value; }

    CardPhysicsState PhysicsState() const { return _physicsState; }
    float MaxVelocityInForce() const { return _maxVelocity; }
    float MatchAnimationDuration() const { return matchAnimationDuration; }
    Orbel::Rigidbody* rigidbody() const { return _rigidbody; }
    Orbel::CapsuleCollider* capsuleCollider() const { return _capsuleCollider; }
    Orbel::Animator* GetAnimator() const { return animator; }
    Orbel::Transform* ModelParent() const { return modelParent; }

    // A card is a sequence of cards holding only itself, so one card and a group of cards can
    // be handed around alike.
    CardBase* const* begin() const { return &_self; }
    CardBase* const* end() const { return &_self + 1; }

    // Pool hooks.
    void OnSpawn() override {}
    void OnDespawn() override {}

    virtual bool IsAnimated() const = 0;
    virtual bool IsInteractableOnInit() const = 0;
    virtual bool IsFullySpawnedOnInit() const = 0;
    virtual bool ControlledRotation() const = 0;
    // The cards that go with this card when it is matched, itself included.
    virtual std::vector<CardBase*> CreateMatchGroup() = 0;
    // Starts the card's match animation and returns its tween (none when the kind has none).
    // Despite the name the card never despawns itself: the level controller despawns it when
    // the returned tween completes (at once when there is none), and an exploding card after
    // its match's post-animation step instead.
    virtual Orbel::Tween DoMatchAnimationAndDespawn() = 0;
    // Runs once per physics step; kinds that extend it run this first.
    virtual void OnPhysicsStep();
    // The touching cards whose kind and colour lie inside `comparisonFlags`, never this card,
    // never one twice.
    virtual std::vector<CardBase*> GetNeighbours(CardData comparisonFlags);

    // Re-initialises a card that already carries its data and position.
    void Initialize();
    void Initialize(CardData cardData, Orbel::Vector3 position);
    void SetData(CardData cardData) { data = cardData; }
    void SetPosition(Orbel::Vector3 position);
    // An undefined state is refused (std::out_of_range naming "physicsState") before anything
    // changes.
    void SetPhysicsState(CardPhysicsState physicsState);
    void ResetVelocity();
    // Restarts the no-match wobble from its beginning, also while it plays.
    void DoMatchFailAnimation();
    bool IsExplosive() const { return CardTypeMethods::IsExplosive(data.type); }
    bool NeighbourSearchComparisonTests(const CardBase* currentNeighbour,
                                        const std::vector<CardBase*>& neighbours,
                                        CardData comparisonFlags) const;
    // "<index>: <kind>, <colour>", taking a new index for every call.
    std::string PrettyName() const;

    void DoClampVelocity(Orbel::Vector3 velocity, float velocityMagnitude);
    void UpdateRotation(Orbel::Vector3 velocity);

    void Awake() override;
    void FixedUpdate() override { OnPhysicsStep(); }
    bool WantsFrameCallbacks() const override { return true; }
    unsigned FrameCallbacks() const override { return FixedStep; }

    // A breadth-first group search marks the cards it has taken with a number of its own.
    static uint32_t NextGroupMark() { return ++_lastGroupMark; }
    uint32_t GroupMark() const { return _groupMark; }
    void SetGroupMark(uint32_t mark) { _groupMark = mark; }

    // The card a query's collider belongs to, or none.
    static CardBase* CardOf(const Orbel::Collider* collider);

    // The shared result buffer of every neighbour search; valid until the next search.
    static std::array<Orbel::Collider*, NEIGHBOUR_SEARCH_BUFFER_SIZE>& NeighbourSearchColliders() {
        return _neighbourSearchColliders;
    }

protected:
    static const int AnimatorKey_Running;
    static const int AnimatorKey_ReadyToExplode;

    virtual void OnInitialize() = 0;

    float movingRotationSpeed = 3;
    float staticRotationSpeed = 6;
    float velocityThresholdForRotationUpdate = 2.5f;
    Orbel::Animator* animator = nullptr;
    Orbel::Transform* modelParent = nullptr;

    Orbel::Rigidbody* _rigidbody = nullptr;
    Orbel::CapsuleCollider* _capsuleCollider = nullptr;
    CardPhysicsState _physicsState = CardPhysicsState::Simulated;
    Orbel::Tween _matchFailTween;
    float _maxVelocity = 0;
    Orbel::Vector3 _restEuler{0, 180, 0};
    Orbel::Quaternion _restRotation = Orbel::Math::Euler(0, 180, 0);
    float _restBoardAngle = 0;  // the board angle of _restRotation, once worked out
    bool _hasRestBoardAngle = false;

private:
    friend class CardTemplateBuilder;

    // Scratch of one search at a time: each thread's own, so games on other threads never share it.
    static thread_local std::array<Orbel::Collider*, NEIGHBOUR_SEARCH_BUFFER_SIZE> _neighbourSearchColliders;

    CardBase* _self = this;
    uint32_t _groupMark = 0;
    static inline thread_local uint32_t _lastGroupMark = 0;  // only grows on this thread
    bool _isInteractable = false;
    bool _isFullySpawned = false;
};
