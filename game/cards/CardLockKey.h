#pragma once
// Locks and keys: cards the player never taps. A lock watches its surroundings every physics
// step; as soon as a key touches it, the lock draws the key in, a short animation plays and both
// leave the board. They count for the objectives the moment the absorption starts.
#include "cards/CardBase.h"
#include "engine/core/Event.h"
#include "session/GameSession.h"

namespace Orbel {
class GameObject;
struct Template;
}  // namespace Orbel

class CardLockKey : public CardBase {
public:
    static constexpr const char* ClassName = "CardLockKey";

    // The lock and the key, when the lock takes the key.
    static inline SessionEvent<CardLockKey*, CardLockKey*> StartedMatching;
    // The lock and the key, once the key has gone into the lock.
    static inline SessionEvent<CardLockKey*, CardLockKey*> FinishedMatching;

    bool isLock = false;
    // On keys: the bubble drawn around the key, hidden when it is taken.
    Orbel::GameObject* keyBubble = nullptr;
    // On locks: the effect made where the key enters the lock.
    const Orbel::Template* keyEnterFX = nullptr;

    bool IsMerging() const { return _isMerging; }
    void SetIsMerging(bool value) { _isMerging = value; }

    bool IsAnimated() const override { return false; }
    bool IsInteractableOnInit() const override { return false; }
    bool IsFullySpawnedOnInit() const override { return true; }
    bool ControlledRotation() const override { return false; }
    std::vector<CardBase*> CreateMatchGroup() override { return {this}; }
    Orbel::Tween DoMatchAnimationAndDespawn() override { return {}; }
    void OnPhysicsStep() override;

    void SearchKey();
    void AbsorbKey(CardLockKey* key);

    void Awake() override;

protected:
    void OnInitialize() override;

private:
    // The key's model turns during the absorption; a reused key shows it upright again.
    Orbel::Quaternion _modelRestRotation{1, 0, 0, 0};
    bool _hasModelRest = false;
    bool _isMerging = false;
};
