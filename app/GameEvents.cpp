/*
 * Passes the static events of the game's managers, cards, buttons and sounds on to one listener.
 * Each lambda holds only a raw pointer and calls one virtual with the event's arguments as they
 * came, so an override sees the event with nothing stored or changed on the way. The subscriptions
 * gather in a single member, which ties their lifetime to the tracer's.
 */
#include "app/GameEvents.h"

#include "cards/CardExplosive.h"
#include "cards/CardLockKey.h"
#include "levels/GameManager.h"
#include "levels/LevelData.h"
#include "levels/LevelManager.h"
#include "levels/ObjectivesController.h"
#include "play/LevelController.h"
#include "play/PlayerController.h"
#include "presentation/GameSounds.h"
#include "ui/Buttons.h"
#include "ui/HomeLevelSelector.h"

GameEventTracer::GameEventTracer(GameEventListener& l) {
    // The lambdas copy this pointer and stay in use after the constructor returns, so the listener
    // must live at least as long as the tracer.
    GameEventListener* to = &l;
    auto& s = _subscriptions;
    s += GameManager::GameStateChanged.Subscribe([to](GameState state) { to->GameStateChanged(state); });
    s += LevelManager::OnLoadLevelData.Subscribe([to](LevelData* level) { to->LoadLevelData(level); });
    s += LevelData::MoveCountUpdated.Subscribe([to](int moves) { to->MoveCountUpdated(moves); });
    s +=
        ObjectivesController::OnUpdate.Subscribe([to](ObjectivesController* o) { to->ObjectivesUpdated(o); });
    s += PlayerController::OnClickedCard.Subscribe([to](CardBase* card) { to->ClickedCard(card); });
    // The match data comes by reference, so a listener that needs it after the call has to copy
    // it.
    s += LevelController::OnCardMatchPostAnimation.Subscribe(
        [to](CardBase* card, const CardMatchData& match) { to->CardMatchPostAnimation(card, match); });
    s += LevelController::OnDespawnCard.Subscribe([to](CardBase* card) { to->DespawnCard(card); });
    s += LevelController::OnPrepareToDespawnCard.Subscribe(
        [to](CardBase* card) { to->PrepareToDespawnCard(card); });
    s += LevelController::LevelClearStart.Subscribe([to] { to->LevelClearStart(); });
    s += LevelController::LevelClearEnd.Subscribe([to] { to->LevelClearEnd(); });
    s += LevelController::LevelFail.Subscribe([to] { to->LevelFail(); });
    s += CardExplosive::FinishedMergingMovement.Subscribe(
        [to](CardExplosive* a, CardExplosive* b) { to->ExplosivesFinishedMerging(a, b); });
    s += CardExplosive::ReadyToExplode.Subscribe([to](CardExplosive* c) { to->ExplosiveReadyToExplode(c); });
    // The lock goes first and the key second, here and in the next event; both have the same type,
    // so the compiler would not catch a swap.
    s += CardLockKey::StartedMatching.Subscribe(
        [to](CardLockKey* lock, CardLockKey* key) { to->LockStartedMatching(lock, key); });
    s += CardLockKey::FinishedMatching.Subscribe(
        [to](CardLockKey* lock, CardLockKey* key) { to->LockFinishedMatching(lock, key); });
    s += EndGameContinueButton::Clicked.Subscribe([to] { to->EndGameContinueClicked(); });
    s += EndGameRestartButton::Clicked.Subscribe([to] { to->EndGameRestartClicked(); });
    s += GoHomeButton::Clicked.Subscribe([to] { to->GoHomeClicked(); });
    s += InGameRestartButton::Clicked.Subscribe([to] { to->InGameRestartClicked(); });
    s +=
        GameSounds::Played.Subscribe([to](GameSound sound, float volume) { to->SoundPlayed(sound, volume); });
    s += HomeLevelSelector::ClickedPlayButton.Subscribe(
        [to](LevelData* level) { to->ClickedPlayButton(level); });
}
