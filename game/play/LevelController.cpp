#include "play/LevelController.h"

#include <algorithm>

#include "cards/CardBase.h"
#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "cards/CardPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "foundation/Maths.h"
#include "foundation/Randoms.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/PlayerController.h"

using namespace Orbel;
using Orbel::Utilities::Maths;
using Orbel::Utilities::Randoms;

// ---------------------------------------------------------------- subscriptions

void LevelController::OnEnable() {
    _subscriptions +=
        LevelManager::OnLoadLevelData.Subscribe([this](LevelData* level) { OnLoadLevelData(level); });
    _subscriptions +=
        PlayerController::OnClickedCard.Subscribe([this](CardBase* card) { OnClickedCard(card); });
    _subscriptions += CardExplosive::FinishedMergingMovement.Subscribe(
        [this](CardExplosive* a, CardExplosive* b) { OnCardFinishedMergingMovement(a, b); });
    _subscriptions +=
        CardExplosive::ReadyToExplode.Subscribe([this](CardExplosive* card) { OnReadyToExplode(card); });
    _subscriptions += CardLockKey::StartedMatching.Subscribe(
        [this](CardLockKey* lock, CardLockKey* key) { LockKeyStartedMatching(lock, key); });
    _subscriptions += CardLockKey::FinishedMatching.Subscribe(
        [this](CardLockKey* lock, CardLockKey* key) { LockKeyFinishedMatching(lock, key); });
    // A lost level kept going for coins is in play again: its next loss is a loss of its own.
    _subscriptions += LevelManager::KeptPlaying.Subscribe([this](int, int) {
        _lossWaiting = false;
        _lossDeclared = false;
        _lossAnnounced = false;
    });
}

void LevelController::OnDisable() {
    _subscriptions.Clear();
}

// ---------------------------------------------------------------- level setup

void LevelController::OnLoadLevelData(LevelData* levelData) {
    // Whatever the previous level's play still had in flight (a pending initial spawn, match
    // sequences, a loss announcement, the win clear) belongs to that level: stop it before its
    // callbacks reach the new level's recycled cards.
    Tween::KillOwner(PlayTweensOwner());
    if (_winClearRoutine) {
        StopRoutine(_winClearRoutine);
        _winClearRoutine = 0;
    }

    ClearLevel();
    _levelData = levelData;
    _clearingLevelAfterWin = false;
    _matchesInFlight = 0;
    _lossWaiting = false;
    _lossWaitingSince = -1;
    _lossDeclared = false;
    _lossAnnounced = false;
    if (!_levelData) return;
    // The board is empty now: the level starts in a physics world of its own, its steps
    // counted from the load, so it plays the same whatever was played before it.
    scene().GetOrAddSystem<PhysicsWorld>().Restart();
    scene().RestartFixedSteps();
    InitializeEnvironment(levelData);

    if (_levelData->DelayBeforeInitialSpawn() > 0) {
        Tween::Sequence()
            .AppendInterval(_levelData->DelayBeforeInitialSpawn())
            .SetOwner(PlayTweensOwner())
            .OnComplete([this] {
                if (_levelData) SpawnRandomCards(_levelData->BoardCardCount());
            });
    } else {
        SpawnRandomCards(_levelData->BoardCardCount());
    }
}

void LevelController::ClearLevel() {
    // The old walls leave the physics world now, not at the end of the frame: the next level's
    // first steps must not meet them.
    if (GameObject* env = _levelEnvironmentInstance.Get()) {
        env->SetActive(false);
        scene().Destroy(env);
    }
    _levelEnvironmentInstance.Reset();
    _cardsWaitingToExplode.clear();
    DespawnAllCards();
}

void LevelController::DespawnAllCards() {
    while (!_cards.empty()) {
        CardBase* card = _cards.back();
        _cards.pop_back();
        ++_cardsChanges;
        if (card->IsDestroyed()) continue;  // went with its environment
        // A merge movement or lock-and-key absorption of this card must not finish later
        // against the next level.
        Tween::KillOwner(card);
        CardPool::Despawn(card);
    }
}

void LevelController::InitializeEnvironment(LevelData* levelData) {
    const std::string& name = levelData->LevelEnvironmentTemplate();
    if (name.empty()) return;
    const Template* environment = _environmentLookup ? _environmentLookup(name) : nullptr;
    if (!environment) {
        Log::Error("Level environment '{0}' is not known; the level is played without it.", name);
        return;
    }
    GameObject* instance = scene().Instantiate(*environment, nullptr);
    if (!instance) return;
    _levelEnvironmentInstance = instance;
    if (levelData->Mirror()) {
        Vector3 s = instance->transform()->localScale();
        // Mirroring sets x to exactly -1 and keeps the authored y and z. It is done before the
        // cards inside are initialized.
        instance->transform()->SetLocalScale({-1.0f, s.y, s.z});
    }
    std::vector<CardBase*> found;
    instance->GetComponentsInChildren<CardBase>(found, false);
    for (CardBase* card : found) {
        card->Initialize();
        // Cards placed in the environment join the same list as spawned ones, so a match or a
        // level change treats both alike.
        _cards.push_back(card);
        ++_cardsChanges;
    }
}

void LevelController::SpawnRandomCards(int amount) {
    if (!_levelData) return;
    for (int i = 0; i < amount; ++i) {
        CardData data;
        // A failed choice ends the whole batch, so fewer than amount cards may appear. A kind the
        // pool cannot make costs only that one card.
        if (!_levelData->GetRandomCardData(data)) return;
        SpawnCard(data);
    }
}

Vector3 LevelController::GenerateSpawnPosition() {
    Orbel::Random& random = *_levelData->Random();
    // x is drawn before z; swapping them would turn the same sequence of draws into a different
    // board. The SpawnY limits feed z because the cards are laid out in the x-z plane, at height
    // 0.
    float x = Randoms::Range(random, cardSettings.SpawnXMin(), cardSettings.SpawnXMax());
    float z = Randoms::Range(random, cardSettings.SpawnYMin(), cardSettings.SpawnYMax());
    return {x, 0.0f, z};
}

// A given spawnPosition costs no draws. Without one a level must be loaded, since
// GenerateSpawnPosition reads that level's random source.
CardBase* LevelController::SpawnCard(CardData data, std::optional<Vector3> spawnPosition) {
    CardBase* card = CardPool::Spawn(data.type);
    // The pool has said why when it cannot make the kind; the draws for the position are still
    // made so that the rest of the level's board does not shift.
    Vector3 p = spawnPosition ? *spawnPosition : GenerateSpawnPosition();
    if (!card) return nullptr;
    card->SetData(data);
    card->SetPosition(p);
    card->Initialize();
    _cards.push_back(card);
    ++_cardsChanges;
    return card;
}

void LevelController::HandleSpawnAfterMatch(const CardMatchData& cardMatchData, CardBase* clickedCard) {
    int n = cardMatchData.TotalCardCount();
    CardType kind = clickedCard->Data().type;
    if (kind == CardType::Default) {
        // As many cards are asked for as the match held: for 7 cards, either 7 random ones, or a
        // cleaner and 6 random ones when the match earned it.
        SpawnRandomCards(TrySpawnPlusCleaner(clickedCard, cardMatchData) ? n - 1 : n);
    } else if (CardTypeMethods::IsExplosive(kind)) {
        SpawnRandomCards(n);
    }
}

// Places a horizontal cleaner where the clicked card stood, once the match holds at least
// horizontalSpawnMinMatchCount default cards. Because the position is passed on, this spawn takes
// no position draws.
bool LevelController::TrySpawnPlusCleaner(CardBase* clickedCard, const CardMatchData& cardMatchData) {
    if (cardMatchData.GetTypeCount(CardType::Default) < horizontalSpawnMinMatchCount) return false;
    Vector3 where = clickedCard->transform()->position();
    CardData data;
    if (!LevelData::GetCardData(CardType::HorizontalCleaner, data)) return false;
    SpawnCard(data, where);
    return true;
}

// ---------------------------------------------------------------- match pipeline

void LevelController::OnClickedCard(CardBase* clickedCard) {
    if (!clickedCard || !clickedCard->IsInteractable() || !_cardsWaitingToExplode.empty()) return;
    // A won level is decided: its sweep takes no more moves (they would take stars from the
    // win already kept).
    if (_clearingLevelAfterWin) return;
    // A player with no moves left cannot start another match while the loss is announced.
    if (!_levelData || _levelData->RemainingMoveCount() <= 0) return;
    TryMatch(clickedCard, true);
}

void LevelController::TryMatch(CardBase* startCard, bool fromPlayerInput) {
    CardMatchData cardMatchData = CardMatchData::New();
    for (CardBase* card : startCard->CreateMatchGroup()) cardMatchData.Add(card);

    Sequence sequence = Tween::Sequence();
    sequence.SetOwner(PlayTweensOwner());
    const bool explosive = startCard->IsExplosive();
    if (!explosive && cardMatchData.GetTypeCount(CardType::Default) < minMatchCount) {
        for (CardBase* card : cardMatchData.AllCards()) card->DoMatchFailAnimation();
        sequence.Kill();
        return;
    }

    // The group is taken: none of its cards may start another match while this one plays,
    // or the same cards would be counted and despawned twice.
    for (CardBase* card : cardMatchData.AllCards()) card->SetIsInteractable(false);

    if (explosive) {
        // The exploding card is leaving the board: it must not start a merge with a cleaner
        // that touches it meanwhile (the merge would take it off the board a second time), nor
        // report that it is ready again.
        startCard->SetIsFullySpawned(false);
        OnPrepareToDespawnCard.Raise(startCard);
        Tween own = DoMatchAnimation(startCard, false);
        if (own) sequence.Append(own);
    }
    std::vector<CardBase*> others;
    for (CardBase* card : cardMatchData.NonExplosiveCards()) others.push_back(card);
    sequence.Append(DoMatchAnimations(others, true));

    WeakRef<CardBase> start(startCard);
    ++_matchesInFlight;
    sequence.OnComplete([this, cardMatchData, start] {
        --_matchesInFlight;
        CardsMatchPostDelay(cardMatchData, start.Get());
        // This match was what a waiting loss waited for, or the last of it.
        if (_lossWaiting) TryDecideLoss();
    });

    if (fromPlayerInput && _levelData) _levelData->SetMoveCount(_levelData->RemainingMoveCount() - 1);
}

Tween LevelController::DoMatchAnimation(CardBase* card, bool despawnOnComplete) {
    Tween tween = card->DoMatchAnimationAndDespawn();
    if (despawnOnComplete) {
        WeakRef<CardBase> weak(card);
        if (tween) {
            tween.OnComplete([this, weak] {
                if (CardBase* c = weak.Get()) DespawnCard(c);
            });
        } else {
            // A card without an animation leaves at once.
            DespawnCard(card);
        }
    }
    return tween;
}

Sequence LevelController::DoMatchAnimations(const std::vector<CardBase*>& cards, bool despawnOnComplete) {
    Sequence sequence = Tween::Sequence();
    for (CardBase* card : cards) {
        Tween tween = DoMatchAnimation(card, despawnOnComplete);
        // Joined tweens play side by side, so the sequence lasts as long as its longest one; cards
        // without a tween add nothing.
        if (tween) sequence.Join(tween);
    }
    return sequence;
}

void LevelController::DespawnCard(CardBase* card) {
    if (!card) return;
    // The card leaves the board and the queue before the pool gets it, so neither list holds a
    // card that may be handed out again. Listeners of OnDespawnCard are told last, when it is
    // already back in the pool.
    RemoveFromBoard(card);
    if (card->IsExplosive()) RemoveFromQueue(static_cast<CardExplosive*>(card));
    CardPool::Despawn(card);
    OnDespawnCard.Raise(card);
}

void LevelController::CardsMatchPostDelay(CardMatchData cardMatchData, CardBase* clickedCard) {
    if (!clickedCard) {
        Log::Error("CardsMatchPostDelay: clickedCard parameter is null.");
        return;
    }
    OnCardMatchPostAnimation.Raise(clickedCard, cardMatchData);
    if (!_levelData) return;
    ObjectivesController* objectives = _levelData->ObjectivesController();
    if (objectives) objectives->UpdateObjectives(cardMatchData);
    HandleSpawnAfterMatch(cardMatchData, clickedCard);

    const CardType kind = clickedCard->Data().type;
    const bool allMet = !objectives || objectives->AreAllObjectivesMet();
    if (kind == CardType::Default) {
        if (allMet)
            Win();
        else
            TryDecideLoss();
    } else if (CardTypeMethods::IsExplosive(kind)) {
        for (CardExplosive* card : cardMatchData.ExplosiveCards()) TryAddToExplosionQueue(card);
        DespawnCard(clickedCard);
        if (!_clearingLevelAfterWin) {
            if (allMet)
                Win();
            else
                TryDecideLoss();
        }
    } else {
        Log::Error("Invalid card type for a match: {0}.", kind);
    }
}

void LevelController::GetBoardArea(Vector2& min, Vector2& max) const {
    if (GameObject* environment = LevelEnvironmentInstance())
        for (Transform* child : environment->transform()->children())
            if (child->gameObject()->name() == "Floor") {
                const Vector3 at = child->position(), half = glm::abs(child->lossyScale()) * 0.5f;
                min = {at.x - half.x, at.z - half.z};
                max = {at.x + half.x, at.z + half.z};
                return;
            }
    min = {cardSettings.SpawnXMin(), cardSettings.SpawnYMin()};
    max = {cardSettings.SpawnXMax(), cardSettings.SpawnYMax()};
}

void LevelController::Win() {
    if (_clearingLevelAfterWin) return;
    // A loss announced is final: what the board does after the lose page came changes nothing.
    if (_lossAnnounced) return;
    _clearingLevelAfterWin = true;
    {
        // The win is kept the moment it is decided, its reward with it (LevelClearStart's
        // listeners), in one write: the sweep and the win page only show it, and an app closed
        // meanwhile keeps all of it.
        Prefs::Batch batch;
        if (LevelManager* manager = LevelManager::InstanceIn(scene())) manager->RecordWin(_levelData);
        LevelClearStart.In(scene()).Raise();
    }
    _winClearRoutine = StartRoutine(WaitForWinClear([this] { OnLevelClearEnd(); }));
}

Routine LevelController::WaitForWinClear(std::function<void()> onClearEnd) {
    co_await WaitSeconds(0.5f);
    for (size_t i = 0; i < _cards.size(); ++i) {
        CardBase* card = _cards[i];
        if (!card->IsExplosive()) continue;
        auto* explosive = static_cast<CardExplosive*>(card);
        if (TryAddToExplosionQueue(explosive)) explosive->PrepareToExplode();
    }
    while (!_cardsWaitingToExplode.empty()) co_await NextFrame();
    // The queue empties when the last explosive starts its match, not when that match ends; this
    // second gives it time to play.
    co_await WaitSeconds(1.0f);
    // Cleared before the callback because the routine is about to end; a later level load must not
    // try to stop a finished one.
    _winClearRoutine = 0;
    if (onClearEnd) onClearEnd();
}

void LevelController::OnLevelClearEnd() {
    Tween::Sequence().AppendInterval(0.5f).SetOwner(PlayTweensOwner()).OnComplete([this] {
        _clearingLevelAfterWin = false;
        LevelClearEnd.In(scene()).Raise();
    });
}

void LevelController::TryDecideLoss() {
    const bool wasWaiting = _lossWaiting;
    _lossWaiting = false;
    if (!_levelData || _clearingLevelAfterWin || _lossDeclared || _levelData->RemainingMoveCount() > 0) return;
    if (ObjectivesController* objectives = _levelData->ObjectivesController();
        !objectives || objectives->AreAllObjectivesMet())
        return;
    const double now = scene().time().time;
    if (!wasWaiting) _lossWaitingSince = now;
    if (!IsBoardStill(now - _lossWaitingSince >= lossLockKeyWaitSeconds)) {
        _lossWaiting = true;
        return;
    }
    Lose();
}

bool LevelController::IsBoardStill(bool ignoreMovingLocksAndKeys) const {
    if (!_cardsWaitingToExplode.empty() || _matchesInFlight > 0) return false;
    bool anyLock = false, anyKey = false, lockOrKeyMoving = false;
    for (CardBase* card : _cards) {
        if (!card || card->IsDestroyed() || !card->gameObject()->activeInHierarchy()) continue;
        const CardType type = card->Data().type;
        if (card->IsExplosive()) {
            if (static_cast<CardExplosive*>(card)->IsMerging()) return false;
        } else if (type == CardType::Lock || type == CardType::Key) {
            auto* lockKey = static_cast<CardLockKey*>(card);
            if (lockKey->IsMerging()) return false;
            (type == CardType::Lock ? anyLock : anyKey) = true;
            const Rigidbody* body = card->rigidbody();
            if (!card->IsFullySpawned() || (body && glm::length(body->velocity()) > stillSpeed))
                lockOrKeyMoving = true;
        }
    }
    return ignoreMovingLocksAndKeys || !(anyLock && anyKey && lockOrKeyMoving);
}

void LevelController::Update() {
    // A loss waiting for the board: moving cards come to rest without any event of their own.
    if (_lossWaiting) TryDecideLoss();
}

void LevelController::Lose() {
    if (_lossDeclared) return;
    if (_clearingLevelAfterWin) {
        Log::Warning("Did try to declare lose while clearing the level after a win.");
        return;
    }
    _lossDeclared = true;
    Tween::Sequence().AppendInterval(0.75f).SetOwner(PlayTweensOwner()).OnComplete([this] {
        if (_clearingLevelAfterWin) return;  // a win came meanwhile
        _lossAnnounced = true;
        LevelFail.In(scene()).Raise();
    });
}

// ---------------------------------------------------------------- explosion queue

int LevelController::ExplosionRank(CardType type) {
    return CardExplosionQueue::Rank(type);
}

int LevelController::CompareExplosionPriority(const CardBase* a, const CardBase* b) {
    return CardExplosionQueue::ComparePriority(a, b);
}

bool LevelController::QueueContains(const CardExplosive* card) const {
    return _cardsWaitingToExplode.Contains(card);
}

bool LevelController::TryAddToExplosionQueue(CardExplosive* card) {
    return _cardsWaitingToExplode.TryAdd(card);
}

void LevelController::SortExplosionQueue() {
    _cardsWaitingToExplode.Sort();
}

bool LevelController::IsNextInExplosionQueue(const CardExplosive* card) const {
    return _cardsWaitingToExplode.IsNext(card);
}

void LevelController::RemoveFromQueue(const CardExplosive* card) {
    _cardsWaitingToExplode.Remove(card);
}

void LevelController::RemoveFromBoard(CardBase* card) {
    auto it = std::find(_cards.begin(), _cards.end(), card);
    // A card that is not on the board leaves _cardsChanges as it was, so the counter moves only
    // when the list does.
    if (it == _cards.end()) return;
    _cards.erase(it);
    ++_cardsChanges;
}

std::vector<CardExplosive*> LevelController::ExplosionQueue() const {
    return _cardsWaitingToExplode.Cards();
}

void LevelController::OnReadyToExplode(CardExplosive* card) {
    // A card freed since the last sort may still stand at the front, where it would hold up the
    // live ones behind it and leave Front null for the message below.
    _cardsWaitingToExplode.DropFreed();

    if (!IsNextInExplosionQueue(card)) {
        std::string text = card->gameObject()->name() + " cannot explode. ";
        if (_cardsWaitingToExplode.empty())
            text += "Explosion queue is empty";
        else
            text += "Next card in explosion queue is " + _cardsWaitingToExplode.Front()->gameObject()->name();
        Log::Write(LogLevel::Info, std::move(text));
        return;
    }
    if (card->gameObject()->activeInHierarchy()) {
        TryMatch(card, false);
        // Each explosion restarts the wait of the queued cards, which spaces out a chain.
        for (CardExplosive* queued : _cardsWaitingToExplode.Cards()) queued->PrepareToExplode();
    }
    // Also reached for an inactive card, which leaves without a match; kept at the front, it would
    // block the rest.
    RemoveFromQueue(card);
}

// Each merge climbs one step: default, horizontal cleaner, plus cleaner, bomb. Four horizontal
// cleaners merged in pairs give two plus cleaners, and those give one bomb. Bombs are the top:
// they yield None and false.
bool LevelController::GetCardTypeAfterMerge(CardType cardType, CardType& result) {
    switch (cardType) {
        case CardType::Default:
            result = CardType::HorizontalCleaner;
            return true;
        case CardType::HorizontalCleaner:
            result = CardType::PlusCleaner;
            return true;
        case CardType::PlusCleaner:
            result = CardType::Bomb;
            return true;
        default:
            result = CardType::None;
            return false;
    }
}

void LevelController::OnCardFinishedMergingMovement(CardExplosive* a, CardExplosive* b) {
    // A merge whose cards have left the board meanwhile (a level load) has nothing to merge.
    if (std::find(_cards.begin(), _cards.end(), a) == _cards.end() ||
        std::find(_cards.begin(), _cards.end(), b) == _cards.end())
        return;
    if (a->Data().type != b->Data().type) {
        Log::Error("Merging two cards of different types should not be possible.");
        return;
    }
    CardType resultType;
    if (!GetCardTypeAfterMerge(a->Data().type, resultType)) {
        Log::Error("Result of merging ${0} and ${1} is undefined.", a->Data().type, b->Data().type);
        return;
    }
    CardData data;
    if (!LevelData::GetCardData(resultType, data)) return;
    Vector3 where = Maths::Average(a->transform()->position(), b->transform()->position());
    CardBase* result = SpawnCard(data, where);
    // If either card was waiting to explode, the result takes over its place in the queue. This is
    // read before the two are despawned below, while their state is still their own.
    if (result && (a->IsWaitingToExplode() || b->IsWaitingToExplode())) {
        if (auto* explosive = dynamic_cast<CardExplosive*>(result)) TryAddToExplosionQueue(explosive);
    }
    DespawnCard(a);
    DespawnCard(b);
    // Two cards leave and the merged one arrives, so one random card restores the count: -2 + 1 +
    // 1 = 0.
    SpawnRandomCards(1);
}

void LevelController::LockKeyStartedMatching(CardLockKey* cardLock, CardLockKey* cardKey) {
    CardMatchData cardMatchData = CardMatchData::New();
    cardMatchData.Add(cardLock);
    cardMatchData.Add(cardKey);
    if (!_levelData) return;
    ObjectivesController* objectives = _levelData->ObjectivesController();
    if (!objectives) return;
    // The pair is counted when it starts to match, so a win can begin while both cards are still
    // on the board. No move is spent.
    objectives->UpdateObjectives(cardMatchData);
    if (objectives->AreAllObjectivesMet()) Win();
}

void LevelController::LockKeyFinishedMatching(CardLockKey* cardLock, CardLockKey* cardKey) {
    // Lock and key leave without replacements, so the board ends up two cards smaller.
    DespawnCard(cardLock);
    DespawnCard(cardKey);
}
