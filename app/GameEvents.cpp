/*
 * Passes the game's events on to one listener, each as a call to the method that matches it, with
 * the arguments unchanged and in the same order. The constructor does all the work: it picks a
 * game session, subscribes to each event in that session alone and keeps the subscriptions in one
 * member. The listener is held by bare pointer, so it must outlive them.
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

GameEventTracer::GameEventTracer(GameEventListener& l, Orbel::Scene* scene) {
    GameEventListener* to = &l;
    auto& s = _subscriptions;
    // The session is chosen once, here: that of the given scene, or with null the one current at
    // this moment. A later change of the current session does not move the tracer. Each
    // subscription below must name `game`, or events could come from another game running beside
    // it.
    GameSession& game = scene ? GameSession::Of(*scene) : GameSession::Current();
    s += GameManager::GameStateChanged.In(game).Subscribe(
        [to](GameState state) { to->GameStateChanged(state); });
    s += LevelManager::OnLoadLevelData.In(game).Subscribe(
        [to](LevelData* level) { to->LoadLevelData(level); });
    s += LevelData::MoveCountUpdated.In(game).Subscribe([to](int moves) { to->MoveCountUpdated(moves); });
    s += ObjectivesController::OnUpdate.In(game).Subscribe(
        [to](ObjectivesController* o) { to->ObjectivesUpdated(o); });
    // Cards, levels and controllers are handed on as bare pointers, with no check for null and no
    // share in their ownership.
    s += PlayerController::OnClickedCard.In(game).Subscribe([to](CardBase* card) { to->ClickedCard(card); });
    s += LevelController::OnCardMatchPostAnimation.In(game).Subscribe(
        [to](CardBase* card, const CardMatchData& match) { to->CardMatchPostAnimation(card, match); });
    s += LevelController::OnDespawnCard.In(game).Subscribe([to](CardBase* card) { to->DespawnCard(card); });
    s += LevelController::OnPrepareToDespawnCard.In(game).Subscribe(
        [to](CardBase* card) { to->PrepareToDespawnCard(card); });
    s += LevelController::LevelClearStart.In(game).Subscribe([to] { to->LevelClearStart(); });
    s += LevelController::LevelClearEnd.In(game).Subscribe([to] { to->LevelClearEnd(); });
    s += LevelController::LevelFail.In(game).Subscribe([to] { to->LevelFail(); });
    s += CardExplosive::FinishedMergingMovement.In(game).Subscribe(
        [to](CardExplosive* a, CardExplosive* b) { to->ExplosivesFinishedMerging(a, b); });
    s += CardExplosive::ReadyToExplode.In(game).Subscribe(
        [to](CardExplosive* c) { to->ExplosiveReadyToExplode(c); });
    // The lock comes first and the key second. Both have the same type, so the compiler would not
    // notice a swap.
    s += CardLockKey::StartedMatching.In(game).Subscribe(
        [to](CardLockKey* lock, CardLockKey* key) { to->LockStartedMatching(lock, key); });
    s += CardLockKey::FinishedMatching.In(game).Subscribe(
        [to](CardLockKey* lock, CardLockKey* key) { to->LockFinishedMatching(lock, key); });
    s += EndGameContinueButton::Clicked.In(game).Subscribe([to] { to->EndGameContinueClicked(); });
    s += EndGameRestartButton::Clicked.In(game).Subscribe([to] { to->EndGameRestartClicked(); });
    // GoBack raises this event too, so the call does not prove that the button on screen was
    // pressed.
    s += GoHomeButton::Clicked.In(game).Subscribe([to] { to->GoHomeClicked(); });
    s += InGameRestartButton::Clicked.In(game).Subscribe([to] { to->InGameRestartClicked(); });
    s += GameSounds::Played.In(game).Subscribe(
        [to](GameSound sound, float volume) { to->SoundPlayed(sound, volume); });
    // WriteContactSheet raises this event itself to start a level, so it can also come without a
    // press.
    s += HomeLevelSelector::ClickedPlayButton.In(game).Subscribe(
        [to](LevelData* level) { to->ClickedPlayButton(level); });
}
