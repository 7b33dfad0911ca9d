#pragma once
// Turns level events into particle effects: a burst for every card that leaves the board
// (tinted with the card's colour for ordinary cards), the blast of an explosive as it is about
// to go, confetti when a level is cleared, the celebration behind the win page, and the
// floating match count after every match. It only listens; nothing calls it but events.
//
// Effects come from the effect pool and go back by themselves (PooledParticleSystem). An
// effect switched off before its particles stopped is not despawned by its stop notification;
// the manager hands such leftovers back to the pool at the next level load, so none leak.
#include <map>
#include <memory>
#include <vector>
#include "engine/core/Event.h"

#include "cards/CardMatchData.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Singleton.h"
#include "foundation/CardTypes.h"
#include "levels/GameState.h"

class CardBase;
class LevelData;
class EffectTemplates;
namespace Orbel {
class ParticleSystem;
struct Template;
class GameObject;
}  // namespace Orbel

struct PooledParticleSettings {
    std::vector<const Orbel::Template*> particleSystemTemplates;
    Orbel::Vector3 positionOffset{0};
    float localScale = 1;
};

class CardTypeToPooledParticleSystemSettings {
public:
    void Set(CardType type, PooledParticleSettings settings) { _map[type] = std::move(settings); }
    bool TryGetValue(CardType type, const PooledParticleSettings*& settings) const {
        auto it = _map.find(type);
        if (it == _map.end()) return false;
        settings = &it->second;
        return true;
    }
    int Count() const { return static_cast<int>(_map.size()); }
    void Clear() { _map.clear(); }

private:
    std::map<CardType, PooledParticleSettings> _map;
};

class EffectsManager : public Orbel::SingletonComponent<EffectsManager> {
public:
    static constexpr const char* TypeName = "EffectsManager";

    // Authored.
    const Orbel::Template* defaultMatchFXTemplate = nullptr;
    CardTypeToPooledParticleSystemSettings cardTypeToPooledParticleSettings;
    Orbel::ParticleSystem* endGameWinUIFX = nullptr;
    Orbel::ParticleSystem* endWinConfetti = nullptr;
    Orbel::ParticleSystem* endWinConfettiLoop = nullptr;
    const Orbel::Template* matchFeedbackTextTemplate = nullptr;
    // Where the templates live (kept alive as long as the manager).
    std::shared_ptr<EffectTemplates> templates;

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

    void OnGameStateChanged(GameState state);
    void OnPrepareToDespawnCard(CardBase* card);
    void OnDespawnCard(CardBase* card);
    void LevelClearStart();
    void LevelClearEnd() {}
    void OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData& cardMatchData);
    void DoDefaultMatchFX(CardBase* card);
    void DoBubbleMatchFX(CardBase* card);
    // Hands back effects that were switched off before they stopped (at each level load).
    void ReclaimStrayEffects();

    // Effects and texts spawned since the start, and those out of the pool now (soak figures).
    int SpawnedCount() const { return _spawnedTotal; }
    int OutstandingCount() const;

private:
    Orbel::Subscriptions _subscriptions;
    // `onBoard`: the effect is kept over the board's floor (see ParticleSystem::SetClipArea).
    void SpawnEffectSet(CardBase* card, const PooledParticleSettings& settings, bool tint, bool onBoard = false);
    Orbel::GameObject* Spawn(const Orbel::Template& t);

    std::vector<Orbel::WeakRef<Orbel::GameObject>> _spawned;
    int _spawnedTotal = 0;
};
