#pragma once
// Cleaners and bombs. An explosive grows in when it appears, merges with a touching explosive
// of its own kind (two horizontal cleaners make a plus cleaner, two plus cleaners a bomb) and,
// once the level has queued it, says when it has waited long enough and come to rest to go
// off. Its match group is what it clears: a horizontal line, a cross or a disc of cards.
#include <array>

#include "cards/CardBase.h"
#include "engine/core/Event.h"
#include "session/GameSession.h"

namespace Orbel {
class GameObject;
}

// Something that can be in the middle of a merge. Explosives and locks and keys each carry an
// IsMerging of their own; nothing needs to treat them alike yet.
class IMergeable {
public:
    virtual ~IMergeable() = default;
    virtual bool IsMerging() const = 0;
    virtual void SetIsMerging(bool value) = 0;
};

class CardExplosive : public CardBase {
public:
    static constexpr const char* ClassName = "CardExplosive";
    static constexpr int BOMB_SEARCH_BUFFER_SIZE = 256;
    // A cleaner's line reaches this far to each side of it.
    static constexpr float LINE_HALF_LENGTH = 35;
    // Rounding allowance of the explosion wait, in seconds.
    static constexpr float TIMER_TOLERANCE = 1e-4f;

    // The merge starter and its partner, once both have reached their meeting point.
    static inline SessionEvent<CardExplosive*, CardExplosive*> FinishedMergingMovement;
    // Raised in every physics step in which a queued card may go off.
    static inline SessionEvent<CardExplosive*> ReadyToExplode;

    float initialScaleDuration = 0.35f;
    float mergeDuration = 0.35f;
    float minimumTimeToExplode = 1;
    float maxVelocityForExplosionTrigger = 0.5f;
    float lineGroupRadius = 0.75f;
    float bombRadius = 5;
    // Shown around the card until it starts merging.
    Orbel::GameObject* bubble = nullptr;

    bool IsMerging() const { return _isMerging; }
    void SetIsMerging(bool value) { _isMerging = value; }
    bool IsWaitingToExplode() const { return _isWaitingToExplode; }
    float ExplosionTimer() const { return _explosionTimer; }

    bool IsAnimated() const override { return true; }
    bool IsInteractableOnInit() const override { return false; }
    bool IsFullySpawnedOnInit() const override { return false; }
    bool ControlledRotation() const override { return true; }
    std::vector<CardBase*> CreateMatchGroup() override;
    Orbel::Tween DoMatchAnimationAndDespawn() override;
    void OnPhysicsStep() override;

    void DoInitialScaleAnimation();
    // Queued by the level: the wait starts again from zero.
    void PrepareToExplode();
    void CancelExplosion();
    void ResetExplosionTimer() { _explosionTimer = 0; }
    void PrepareToMerge();
    // The nearest touching card of exactly this kind that is fully spawned and not merging.
    CardExplosive* SearchMergeCandidate();
    void StartMerge(CardExplosive* other);
    bool UpdateAndCheckExplosionCondition();

    std::vector<CardBase*> GetLineGroup(bool horizontal);
    std::vector<CardBase*> GetBombGroup();

    static std::array<Orbel::Collider*, BOMB_SEARCH_BUFFER_SIZE>& BombSearchColliders() {
        return _bombSearchColliders;
    }

protected:
    void OnInitialize() override;

private:
    static thread_local std::array<Orbel::Collider*, BOMB_SEARCH_BUFFER_SIZE> _bombSearchColliders;

    float _explosionTimer = 0;
    bool _isMerging = false;
    bool _isWaitingToExplode = false;
    Orbel::Tween _initialScaleTween;
};
