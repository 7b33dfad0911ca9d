#pragma once
// The coin reward: a handful of coins bursts out of a world point, each pops out upwards while
// spinning, then flies along a gently bent curve to the coin counter; on arrival the counter's
// icon bumps, an event announces the coin, and the coin goes back to the pool.
//
// CoinReward starts a flight on every win (one coin per coin earned) and keeps the player's
// coins in the preference store under "Coins"; CoinWallet reads and adds to them. The win page
// places its own counter icon (a UICoinImage) and hands it to CoinReward::coinUI; until then the
// reward shows a counter of its own at the top of the screen while the win shows.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "levels/CoinWallet.h"
#include "levels/GameState.h"

class EffectTemplates;
namespace Orbel {
class SpriteRenderer;
class TrailRenderer;
class WorldText;
struct Template;
}  // namespace Orbel

struct CoinSpawnSettings {
    int minCoinAmount = 8;
    int maxCoinAmount = 12;
    float minSequenceDelay = 0.25f;
    float maxSequenceDelay = 0.25f;
    float minExplosionRange = 1.5f;
    float maxExplosionRange = 3.5f;
    float explosionDuration = 0.35f;
    Orbel::Ease explosionMovementEase = Orbel::Ease::OutQuad;
    Orbel::Ease apparitionEase = Orbel::Ease::OutBack;
    float apparitionTime = 0.1f;
    float rotationDuration = 1.2f;
    Orbel::Ease rotationEase = Orbel::Ease::OutQuad;
    Orbel::Vector3 coinRotationAxis{0, 1, 0};
    float rotationTurnCount = 3;
    float movementDuration = 0.7f;
    Orbel::Ease movementEase = Orbel::Ease::InQuad;

    // Fields by name; a field of the wrong shape gives false with one message naming it.
    static bool FromJson(const nlohmann::json& json, const std::string& source, CoinSpawnSettings& out,
                         std::string& error);
};

class Coin : public Orbel::Component, public Orbel::IPoolable {
public:
    Orbel::SpriteRenderer* coinSR = nullptr;

    Orbel::TrailRenderer* TrailRenderer() const { return _trailRenderer; }
    Orbel::Transform* CoinSpriteRendererTransform() const;

    void Awake() override;
    void OnSpawn() override {}
    void OnDespawn() override;
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::TrailRenderer* _trailRenderer = nullptr;
};

class UICoinImage : public Orbel::Component {
public:
    float shakeInitialScale = 1.1f;
    float resetSizeTime = 0.2f;
    Orbel::Ease resetSizeEase = Orbel::Ease::OutBack;
    Orbel::Event<> OnShakeStart;
    // Where the icon is drawn: true for the interface layer (its position is in screen pixels),
    // false for an icon seen through the interface camera.
    bool screenSpace = true;

    void Start() override;
    void OnDestroy() override { _shakeSequence.Kill(); }
    bool WantsFrameCallbacks() const override { return false; }
    void Shake();
    // The icon's point on the screen, in pixels.
    Orbel::Vector2 ScreenPoint() const;

private:
    void Build();
    Orbel::Sequence _shakeSequence;
};

class CoinSpawner : public Orbel::Component {
public:
    const Orbel::Template* coinTemplate = nullptr;
    UICoinImage* coinUI = nullptr;
    Orbel::Event<Coin*> CoinArrivedToUI;

    // Starts one burst of a number of coins drawn from the settings' range; returns the number
    // of coins sent (0 when none could be).
    int SpawnCoins(Orbel::Vector3 spawnPosition, const CoinSpawnSettings& settings);
    // The same with the number of coins given (already drawn and kept with a win).
    int SpawnCoins(Orbel::Vector3 spawnPosition, const CoinSpawnSettings& settings, int count);
    // A burst's size, from the settings' inclusive range.
    static int DrawCoinCount(const CoinSpawnSettings& settings);
    static Orbel::Tween DoCurvedPath(Orbel::Transform* trs, Orbel::Vector3 targetPosition, float duration);
    // The bend of that curve: its points in the path's order (C, S, C − d, T, C + d, T).
    static std::vector<Orbel::Vector3> CurvedPathPoints(Orbel::Vector3 start, Orbel::Vector3 target);

    // The world point under the counter, at height `y`, seen through the main camera.
    Orbel::Vector3 TargetPoint(float y) const;
    bool WantsFrameCallbacks() const override { return false; }

    int InFlight() const { return _inFlight; }

private:
    int _inFlight = 0;
};


class CoinReward : public Orbel::Component {
public:
    CoinSpawner* spawner = nullptr;
    CoinSpawnSettings settings;
    Orbel::Vector3 spawnPosition{0, 1, 11};
    // The counter's own label (shows the wallet); hidden outside the win unless the page owns it.
    Orbel::WorldText* counterLabel = nullptr;
    Orbel::GameObject* counter = nullptr;

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }
    void OnGameStateChanged(GameState state);
    // The win was decided: its coins are drawn and kept at once; the win page flies them in.
    void OnLevelClearStart();
    void RefreshLabel();
    // Listens to the spawner's arrivals (done when enabled; again after the spawner is set).
    void Bind();
    // The coins fly to `icon` (a page's own counter) from now on, and the reward's own counter
    // is never shown.
    void UseCounter(UICoinImage* icon);
    // The wallet as the count-up shows it now: the balance before the win's coins, one more per
    // landing coin, the kept balance once all have landed.
    int Shown() const { return _shown; }
    // Raised with Shown() whenever it changes or is set again.
    Orbel::Event<int> Counted;

private:
    Orbel::Subscriptions _subscriptions;
    Orbel::Subscription _arrivals;  // the spawner's arrivals, once bound
    int _shown = 0;                 // the count the label shows, one up per arriving coin
    int _keptForFlight = -1;        // coins kept with the win decided, still to fly; -1 none
};

namespace CoinSetup {
constexpr const char* SETTINGS_ASSET = "effects/CoinSpawnSettings";
// The coin template, the spawner and the reward with its default counter under `parent`.
CoinReward* Build(Orbel::Scene& scene, Orbel::Transform* parent, EffectTemplates& templates);
}  // namespace CoinSetup
