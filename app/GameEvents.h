#pragma once
// The game's static events that the app's tools follow — the replay's and the scenario's traces
// and the autoplayer's tally — subscribed in one place. A follower derives from GameEventListener
// and overrides what it hears; a GameEventTracer keeps it subscribed to every event for as long
// as the tracer lives, each event through one subscription made when the tracer is made (so a
// tracer made before the game hears each event before the game's own subscribers do).
#include "engine/core/Event.h"

namespace Orbel {
class Scene;
}

class CardBase;
class CardExplosive;
class CardLockKey;
class LevelData;
class ObjectivesController;
class CardMatchData;
enum class GameState;
enum class GameSound;

class GameEventListener {
public:
    virtual ~GameEventListener() = default;

    // GameManager, LevelManager, LevelData and ObjectivesController.
    virtual void GameStateChanged(GameState) {}
    virtual void LoadLevelData(LevelData*) {}
    virtual void MoveCountUpdated(int) {}
    virtual void ObjectivesUpdated(ObjectivesController*) {}
    // The player and the level.
    virtual void ClickedCard(CardBase*) {}
    virtual void CardMatchPostAnimation(CardBase*, const CardMatchData&) {}
    virtual void DespawnCard(CardBase*) {}
    virtual void PrepareToDespawnCard(CardBase*) {}
    virtual void LevelClearStart() {}
    virtual void LevelClearEnd() {}
    virtual void LevelFail() {}
    // The special cards.
    virtual void ExplosivesFinishedMerging(CardExplosive*, CardExplosive*) {}
    virtual void ExplosiveReadyToExplode(CardExplosive*) {}
    virtual void LockStartedMatching(CardLockKey* /*lock*/, CardLockKey* /*key*/) {}
    virtual void LockFinishedMatching(CardLockKey* /*lock*/, CardLockKey* /*key*/) {}
    // The interface's buttons with a static event, the level list's play button, the sounds.
    virtual void EndGameContinueClicked() {}
    virtual void EndGameRestartClicked() {}
    virtual void GoHomeClicked() {}
    virtual void InGameRestartClicked() {}
    virtual void ClickedPlayButton(LevelData*) {}
    virtual void SoundPlayed(GameSound, float /*volume*/) {}
};

class GameEventTracer {
public:
    // Hears the events of `scene`'s game (of the current scene when none is given).
    explicit GameEventTracer(GameEventListener& listener, Orbel::Scene* scene = nullptr);
    GameEventTracer(const GameEventTracer&) = delete;
    GameEventTracer& operator=(const GameEventTracer&) = delete;

private:
    Orbel::Subscriptions _subscriptions;
};
