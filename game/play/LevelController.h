#pragma once
// The driver of level play: owns the cards on the board, spawns them, runs every match, orders
// the explosions, merges explosives and declares the win or the loss. Other parts of the game
// hear it only through its static events. The end of a win and the loss are heard first of all
// by the game state machine below, so those two events are the state machine's
// (GameManager::LevelClearEnd, GameManager::LevelFail) under the names it raises them by.
#include <cstdint>
#include <optional>
#include <vector>

#include "cards/CardMatchData.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/tween/Tween.h"
#include "foundation/CardTypes.h"
#include "levels/CardSettings.h"
#include "levels/GameManager.h"
#include "play/CardExplosionQueue.h"
#include "session/GameSession.h"

class CardBase;
class CardExplosive;
class CardLockKey;
class LevelData;
namespace Orbel {
class GameObject;
struct Template;
}  // namespace Orbel

class LevelController : public Orbel::SingletonComponent<LevelController> {
public:
    static constexpr const char* TypeName = "LevelController";

    // The moves ran out without meeting the objectives (raised after the last match settles).
    static inline const SessionEvent<>& LevelFail = GameManager::LevelFail;
    // The last objective was met: the win clear (remaining explosives going off) starts.
    static inline SessionEvent<> LevelClearStart;
    // The win clear has ended: the level is won.
    static inline const SessionEvent<>& LevelClearEnd = GameManager::LevelClearEnd;

    // Authored.
    int minMatchCount = 3;
    int horizontalSpawnMinMatchCount = 5;
    // A lock or key slower than this (units a second) has come to rest.
    float stillSpeed = 0.5f;
    // How long a loss waits for locks and keys to come to rest (a pile that never quite settles
    // must not keep a level open for ever); the queue, matches and merges are always waited for.
    float lossLockKeyWaitSeconds = 5.0f;
    CardSettings cardSettings;

    // The match data goes to listeners by reference: a big match is not copied for each of them.
    static inline SessionEvent<CardBase*, const CardMatchData&> OnCardMatchPostAnimation;
    static inline SessionEvent<CardBase*> OnDespawnCard;
    static inline SessionEvent<CardBase*> OnPrepareToDespawnCard;

    // Finds an environment template by its name (the level data names it); none when unknown.
    using EnvironmentLookup = std::function<const Orbel::Template*(const std::string&)>;
    void SetEnvironmentLookup(EnvironmentLookup lookup) { _environmentLookup = std::move(lookup); }

    void OnEnable() override;
    void OnDisable() override;
    // Only to decide a loss that waits for the board to come to rest.
    void Update() override;
    unsigned FrameCallbacks() const override { return Frame; }

    // ---- Level setup and spawning
    void OnLoadLevelData(LevelData* levelData);
    void ClearLevel();
    void DespawnAllCards();
    void InitializeEnvironment(LevelData* levelData);
    void SpawnRandomCards(int amount);
    Orbel::Vector3 GenerateSpawnPosition();
    CardBase* SpawnCard(CardData data, std::optional<Orbel::Vector3> spawnPosition = std::nullopt);
    void HandleSpawnAfterMatch(const CardMatchData& cardMatchData, CardBase* clickedCard);
    bool TrySpawnPlusCleaner(CardBase* clickedCard, const CardMatchData& cardMatchData);

    // ---- Match pipeline, win and lose
    void OnClickedCard(CardBase* clickedCard);
    void TryMatch(CardBase* startCard, bool fromPlayerInput);
    Orbel::Tween DoMatchAnimation(CardBase* card, bool despawnOnComplete);
    Orbel::Sequence DoMatchAnimations(const std::vector<CardBase*>& cards, bool despawnOnComplete);
    void DespawnCard(CardBase* card);
    void CardsMatchPostDelay(CardMatchData cardMatchData, CardBase* clickedCard);
    void Win();
    Orbel::Routine WaitForWinClear(std::function<void()> onClearEnd);
    void OnLevelClearEnd();
    void Lose();
    // Out of moves with an objective open: the level is lost, but only once nothing on the
    // board can still change the objectives (IsBoardStill); until then the loss waits, and it is
    // declared once per level.
    void TryDecideLoss();
    // No explosive queued or exploding, no match playing out, no merge or lock-and-key hand-off
    // under way, and (unless ignored) no lock or key still moving while both are on the board: a
    // key that slides into a lock meets an objective.
    bool IsBoardStill(bool ignoreMovingLocksAndKeys = false) const;

    // ---- Explosion queue and merging
    bool TryAddToExplosionQueue(CardExplosive* card);
    void SortExplosionQueue();
    static int CompareExplosionPriority(const CardBase* a, const CardBase* b);
    bool IsNextInExplosionQueue(const CardExplosive* card) const;
    void OnReadyToExplode(CardExplosive* card);
    void OnCardFinishedMergingMovement(CardExplosive* a, CardExplosive* b);
    static bool GetCardTypeAfterMerge(CardType cardType, CardType& result);
    void LockKeyStartedMatching(CardLockKey* cardLock, CardLockKey* cardKey);
    void LockKeyFinishedMatching(CardLockKey* cardLock, CardLockKey* cardKey);

    // ---- Read access (interface, tools, tests)
    const std::vector<CardBase*>& Cards() const { return _cards; }
    // Goes up whenever a card joins or leaves Cards(), so a reader can keep what it worked out
    // from the list until the list changes.
    uint64_t CardsChangeCount() const { return _cardsChanges; }
    std::vector<CardExplosive*> ExplosionQueue() const;
    LevelData* CurrentLevel() const { return _levelData; }
    bool IsClearingLevelAfterWin() const { return _clearingLevelAfterWin; }
    // Out of moves and waiting for the board to come to rest before the loss is declared.
    bool IsLossWaitingForStillBoard() const { return _lossWaiting; }
    Orbel::GameObject* LevelEnvironmentInstance() const { return _levelEnvironmentInstance.Get(); }
    // The board's floor on the ground plane (x from min.x to max.x, z from min.y to max.y): the
    // environment's floor, else the spawn area. Effects that must stay on the board keep to it.
    void GetBoardArea(Orbel::Vector2& min, Orbel::Vector2& max) const;

private:
    static int ExplosionRank(CardType type);
    void RemoveFromBoard(CardBase* card);
    void RemoveFromQueue(const CardExplosive* card);
    bool QueueContains(const CardExplosive* card) const;
    // Owner tag of every tween this level's play started; a load kills them all.
    const void* PlayTweensOwner() const { return &_playTweensTag; }

    LevelData* _levelData = nullptr;
    Orbel::WeakRef<Orbel::GameObject> _levelEnvironmentInstance;
    std::vector<CardBase*> _cards;
    uint64_t _cardsChanges = 0;
    CardExplosionQueue _cardsWaitingToExplode;  // see play/CardExplosionQueue.h for its rules
    bool _clearingLevelAfterWin = false;
    int _matchesInFlight = 0;   // accepted matches whose animations still play
    bool _lossWaiting = false;  // out of moves, the loss waits for a still board
    double _lossWaitingSince = -1;  // game time the wait began; -1 when none
    bool _lossDeclared = false;   // Lose() was called for this level
    bool _lossAnnounced = false;  // LevelFail was raised for this level

    EnvironmentLookup _environmentLookup;
    uint64_t _winClearRoutine = 0;
    char _playTweensTag = 0;
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
