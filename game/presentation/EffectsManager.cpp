/*
 * Plays the visual effects of a level: bursts where cards go away, match texts, confetti and the
 * win effect. Subscriptions made in OnEnable bring in card, level and game state events. Card
 * effects and texts are taken from the scene's shared pool through Spawn, which notes each object
 * in _spawned, while the confetti and win systems are fixed objects that are only started and
 * stopped. ReclaimStrayEffects tidies that list and sends inactive objects back to the pool.
 */
#include "presentation/EffectsManager.h"

#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "foundation/GameSettings.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "play/LevelController.h"
#include "presentation/EffectPool.h"
#include "presentation/MatchFeedbackText.h"
#include "presentation/PooledParticleSystem.h"

using namespace Orbel;

void EffectsManager::OnEnable() {
    // The capacity reserved here is also the threshold at which Spawn first tidies the list.
    _spawned.reserve(512);
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    _subscriptions +=
        LevelController::OnPrepareToDespawnCard.Subscribe([this](CardBase* c) { OnPrepareToDespawnCard(c); });
    _subscriptions += LevelController::OnDespawnCard.Subscribe([this](CardBase* c) { OnDespawnCard(c); });
    _subscriptions += LevelController::LevelClearStart.Subscribe([this] { LevelClearStart(); });
    _subscriptions += LevelController::LevelClearEnd.Subscribe([this] { LevelClearEnd(); });
    _subscriptions += LevelController::OnCardMatchPostAnimation.Subscribe(
        [this](CardBase* c, const CardMatchData& d) { OnCardMatchPostAnimation(c, d); });
    // Effects left inactive by the previous level go back to the pool when the next one loads.
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData*) { ReclaimStrayEffects(); });
}

// Ends only the listening; effects already spawned play on and stay in _spawned.
void EffectsManager::OnDisable() {
    _subscriptions.Clear();
}

// Returns null when the pool gives no object, and such a call isn't counted.
GameObject* EffectsManager::Spawn(const Template& t) {
    GameObject* go = EffectPool::Of(scene()).Spawn(t);
    if (!go) return nullptr;
    ++_spawnedTotal;
    // A full list is tidied before it may grow. It reallocates only if every entry is still in
    // use, and the threshold then rises with the new capacity.
    if (_spawned.size() == _spawned.capacity()) ReclaimStrayEffects();
    _spawned.push_back(go);
    return go;
}

// Spawns each template of the set at the card's position plus the offset. With onBoard the
// particles are clipped to the board's area; when there is no level controller to give that area,
// they play unclipped.
void EffectsManager::SpawnEffectSet(CardBase* card, const PooledParticleSettings& settings, bool tint, bool onBoard) {
    Vector2 boardMin(0), boardMax(0);
    if (onBoard) {
        if (LevelController* level = LevelController::Instance())
            level->GetBoardArea(boardMin, boardMax);
        else
            onBoard = false;
    }
    const Vector3 at = card->transform()->position() + settings.positionOffset;
    for (const Template* t : settings.particleSystemTemplates) {
        if (!t) continue;
        GameObject* go = Spawn(*t);
        if (!go) continue;
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(Vector3(settings.localScale));
        auto* pooled = go->GetComponent<PooledParticleSystem>();
        if (!pooled) continue;
        // A pooled effect keeps its clip from its last use: set or clear it on every spawn.
        if (auto* system = go->GetComponent<ParticleSystem>()) {
            if (onBoard)
                system->SetClipArea(boardMin, boardMax);
            else if (system->HasClipArea())
                system->ClearClipArea();
        }
        // The tint follows the card's value and is skipped without a renderer or game settings.
        // Clip and colour are both set before Play, so the first particles already have them.
        if (tint && pooled->Renderer())
            if (GameSettings* gs = GameSettings::Instance())
                pooled->Renderer()->material().SetColor(gs->ValueToRealColor(card->Data().value));
        pooled->Play();
    }
}

// Explosive cards get their effect here, before they despawn, and the others in OnDespawnCard.
// Both look in the same map, so the opposite IsExplosive tests are what keep a card from getting
// its effect twice. A type without an entry plays nothing.
void EffectsManager::OnPrepareToDespawnCard(CardBase* card) {
    if (!card) return;
    const CardType type = card->Data().type;
    const PooledParticleSettings* settings = nullptr;
    // A cleaner's beams run along the board to its walls, never past them.
    const bool beams = type == CardType::HorizontalCleaner || type == CardType::PlusCleaner;
    if (CardTypeMethods::IsExplosive(type) && cardTypeToPooledParticleSettings.TryGetValue(type, settings))
        SpawnEffectSet(card, *settings, false, beams);
}

// Only cards of type Default are tinted with their value's colour; other types keep the look of
// their template.
void EffectsManager::OnDespawnCard(CardBase* card) {
    if (!card) return;
    const CardType type = card->Data().type;
    const PooledParticleSettings* settings = nullptr;
    if (!CardTypeMethods::IsExplosive(type) && cardTypeToPooledParticleSettings.TryGetValue(type, settings))
        SpawnEffectSet(card, *settings, type == CardType::Default);
}

void EffectsManager::LevelClearStart() {
    if (endWinConfetti) endWinConfetti->Play(true);
    if (endWinConfettiLoop) endWinConfettiLoop->Play(true);
}

// EndWin returns early so that the confetti begun by LevelClearStart isn't stopped by the code
// below.
void EffectsManager::OnGameStateChanged(GameState state) {
    if (state == GameState::EndWin) {
        if (endGameWinUIFX) endGameWinUIFX->Play(true);
        return;
    }
    if (endGameWinUIFX && endGameWinUIFX->IsPlaying())
        endGameWinUIFX->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    // Home lets the confetti in the air finish falling; a new level starts on a clear board,
    // with nothing left falling over its panel.
    const auto stop = state == GameState::InGame ? ParticleStopBehavior::StopEmittingAndClear
                                                 : ParticleStopBehavior::StopEmitting;
    if (endWinConfettiLoop) endWinConfettiLoop->Stop(true, stop);
    // The one-shot confetti is cut off only when a new level starts; in other states it runs out
    // by itself.
    if (state == GameState::InGame && endWinConfetti && endWinConfetti->IsAlive())
        endWinConfetti->Stop(true, stop);
}

// No position is set here; the text gets the card and the match data through Initialize.
void EffectsManager::OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData& cardMatchData) {
    if (!matchFeedbackTextTemplate) return;
    GameObject* go = Spawn(*matchFeedbackTextTemplate);
    if (!go) return;
    if (auto* text = go->GetComponent<MatchFeedbackText>()) text->Initialize(clickedCard, cardMatchData);
}

void EffectsManager::DoDefaultMatchFX(CardBase* card) {
    if (!card || !defaultMatchFXTemplate) return;
    GameObject* go = Spawn(*defaultMatchFXTemplate);
    if (!go) return;
    // Places the effect above the card and slightly towards negative z, a little larger than the
    // card: one at (2, 0, 3) with scale 1 gets it at (2, 1.5, 2.25) with scale 1.35.
    go->transform()->SetPosition(card->transform()->position() + Vector3(0, 1.5f, -0.75f));
    go->transform()->SetLocalScale(card->transform()->localScale() * 1.35f);
}

void EffectsManager::DoBubbleMatchFX(CardBase* card) {
    DoDefaultMatchFX(card);
}

void EffectsManager::ReclaimStrayEffects() {
    ObjectPool& pool = EffectPool::Of(scene());
    // Entries whose object is destroyed or already back in the pool are just dropped. One still
    // spawned but inactive, itself or through a parent, is returned first. An object reused since
    // its first entry can be listed twice; once the first entry returns it, the second fails
    // IsSpawned and is dropped.
    std::erase_if(_spawned, [&](const WeakRef<GameObject>& ref) {
        GameObject* go = ref.Get();
        if (!go || !pool.IsSpawned(go)) return true;
        if (!go->activeInHierarchy()) {
            pool.Despawn(go);
            return true;
        }
        return false;
    });
}

// Leaves the list as it is: entries for destroyed or returned objects are passed over here and
// removed by the next ReclaimStrayEffects.
int EffectsManager::OutstandingCount() const {
    ObjectPool& pool = EffectPool::Of(scene());
    int n = 0;
    for (auto& ref : _spawned)
        if (GameObject* go = ref.Get(); go && pool.IsSpawned(go)) ++n;
    return n;
}
