/*
 * Pays out the coins of a win and animates them, keeping the saved balance apart from the number
 * on show. When the clear starts, CoinReward draws an amount and adds it to the wallet; when the
 * state becomes EndWin it sets the shown number back by that amount and has CoinSpawner launch as
 * many pooled coins. Each coin runs its own tween sequence, whose completion bumps the icon,
 * raises CoinArrivedToUI and returns the coin to the pool, and CoinReward answers that event by
 * counting up one. CoinSetup::Build wires the objects together and loads the burst settings.
 */
#include "presentation/Coins.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/TrailRenderer.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/PreferenceKeys.h"
#include "play/LevelController.h"
#include "presentation/CameraController.h"
#include "presentation/EffectPool.h"
#include "presentation/EffectTemplates.h"
#include "presentation/GameSounds.h"
#include "presentation/ScreenAnchor.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// A point spread evenly over the unit sphere, from the shared source.
Vector3 OnUnitSphere() {
    // Drawing the height z and the angle evenly gives equal areas of the sphere equal chances,
    // which drawing two angles would not. The ring at height z has radius sqrt(1 - z * z): z = 0.6
    // gives r = 0.8, and 0.36 + 0.64 = 1. The max keeps rounding from handing sqrt a negative
    // number.
    const float z = SharedRandom::Range(-1.0f, 1.0f);
    const float a = SharedRandom::Range(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * Math::Cos(a), z, r * Math::Sin(a)};
}

}  // namespace

// Whatever `out` holds on entry serves as the fallback for each field, so callers pass in a struct
// already filled with defaults.
bool CoinSpawnSettings::FromJson(const json& j, const std::string& source, CoinSpawnSettings& out,
                                 std::string& error) {
    // A burst of at most a few hundred coins, each a short flight.
    constexpr int MaxCoins = 500;
    constexpr Range Seconds{0, 60};
    constexpr Range Reach{0, 100};
    // An absent key keeps the fallback. The string check comes first, so String() is only asked of
    // a value that is one; a wrong type and an unknown name end in the same message.
    auto ease = [](const Json::Object& o, std::string_view key, Ease fallback) {
        auto v = o.Get(key);
        if (!v) return fallback;
        Ease e = fallback;
        if (!v->IsString() || !Easing::TryParse(v->String(64).c_str(), e))
            v->Fail("must be an easing name (OutBack, InQuad, ...), not " + Json::Quote(v->Raw()));
        return e;
    };
    // Fields are read into a copy that replaces `out` only when the whole object was accepted. A
    // bad field late in the list therefore can't leave `out` half changed.
    CoinSpawnSettings read = out;
    const bool ok = Json::Catch(error, [&] {
        Json::Object o(j, source);
        o.AllowOnly({"minCoinAmount", "maxCoinAmount", "minSequenceDelay", "maxSequenceDelay", "minExplosionRange",
                     "maxExplosionRange", "explosionDuration", "explosionMovementEase", "apparitionEase",
                     "apparitionTime", "rotationDuration", "rotationEase", "coinRotationAxis", "rotationTurnCount",
                     "movementDuration", "movementEase"});
        read.minCoinAmount = o.Int("minCoinAmount", read.minCoinAmount, 0, MaxCoins);
        read.maxCoinAmount = o.Int("maxCoinAmount", read.maxCoinAmount, 0, MaxCoins);
        read.minSequenceDelay = o.Float("minSequenceDelay", read.minSequenceDelay, Seconds);
        read.maxSequenceDelay = o.Float("maxSequenceDelay", read.maxSequenceDelay, Seconds);
        read.minExplosionRange = o.Float("minExplosionRange", read.minExplosionRange, Reach);
        read.maxExplosionRange = o.Float("maxExplosionRange", read.maxExplosionRange, Reach);
        read.explosionDuration = o.Float("explosionDuration", read.explosionDuration, Seconds);
        read.explosionMovementEase = ease(o, "explosionMovementEase", read.explosionMovementEase);
        read.apparitionEase = ease(o, "apparitionEase", read.apparitionEase);
        read.apparitionTime = o.Float("apparitionTime", read.apparitionTime, Seconds);
        read.rotationDuration = o.Float("rotationDuration", read.rotationDuration, Seconds);
        read.rotationEase = ease(o, "rotationEase", read.rotationEase);
        read.coinRotationAxis = o.Vec3("coinRotationAxis", read.coinRotationAxis, Ranges::Offset);
        read.rotationTurnCount = o.Float("rotationTurnCount", read.rotationTurnCount, Range{0, 100});
        read.movementDuration = o.Float("movementDuration", read.movementDuration, Seconds);
        read.movementEase = ease(o, "movementEase", read.movementEase);
    });
    if (ok) out = read;
    return ok;
}

// Null when the coin has no sprite; SpawnCoins then leaves out the spin and still flies the coin.
Transform* Coin::CoinSpriteRendererTransform() const {
    return coinSR ? coinSR->transform() : nullptr;
}

// The sprite is searched for only when none was assigned, so a template that sets coinSR itself
// keeps its choice. The trail has no public field and is found by this search alone.
void Coin::Awake() {
    _trailRenderer = gameObject()->GetComponentInChildren<Orbel::TrailRenderer>(true);
    if (!coinSR) coinSR = gameObject()->GetComponentInChildren<SpriteRenderer>(true);
}

// A pooled coin is used again, so the trail goes off here and stays off through the next burst,
// until the curved flight's OnStart turns it on.
void Coin::OnDespawn() {
    if (_trailRenderer) _trailRenderer->SetEnabled(false);
}

// The zero-length first step snaps the icon to shakeInitialScale, and the second eases it back to
// 1: with the defaults, a jump to 1.1 that settles in 0.2 seconds. Without SetAutoKill(false) the
// sequence would be gone after one bump, and Pause keeps it still until Shake restarts it.
void UICoinImage::Build() {
    Transform* t = transform();
    _shakeSequence = Tween::Sequence();
    _shakeSequence.Append(Tween::LocalScale(t, shakeInitialScale, 0))
        .Append(Tween::LocalScale(t, 1.0f, resetSizeTime).SetEase(resetSizeEase))
        .SetAutoKill(false)
        .Pause();
}

void UICoinImage::Start() {
    Build();
}

// Builds the sequence if Start has not done so yet or it has been killed. Restarting means coins
// landing close together begin the bump afresh, not pile up scales.
void UICoinImage::Shake() {
    if (!_shakeSequence.IsActive()) Build();
    _shakeSequence.Restart();
    OnShakeStart.Raise();
}

// An icon that isn't in screen space has to be projected through the interface camera; without
// that camera its raw x and y are returned.
Vector2 UICoinImage::ScreenPoint() const {
    const Vector3 p = transform()->position();
    if (screenSpace) return {p.x, p.y};
    CameraController* rig = CameraController::Instance();
    Orbel::Camera* ui = rig ? rig->CameraUI() : nullptr;
    if (!ui) return {p.x, p.y};
    const Vector3 s = ui->WorldToScreenPoint(p);
    return {s.x, s.y};
}

// Needs coinUI to be set; SpawnCoins checks that before calling. The result is where the camera
// ray through the icon crosses the horizontal plane at height y.
Vector3 CoinSpawner::TargetPoint(float y) const {
    const Vector2 screen = coinUI->ScreenPoint();
    CameraController* rig = CameraController::Instance();
    Orbel::Camera* main = rig ? rig->Camera() : Orbel::Camera::Main();
    if (!main) return {screen.x, y, screen.y};
    // The point of that height the counter covers on the screen.
    const Ray ray = main->ScreenPointToRay(screen);
    // A nearly level ray hardly meets the plane and would divide by almost zero, so a point 10
    // units along it stands in.
    if (std::abs(ray.direction.y) < 1e-4f) return ray.GetPoint(10);
    // For example, a ray from height 20 with direction.y = -0.8 reaches y = 4 at (4 - 20) / -0.8 =
    // 20 units. A plane behind the camera gives a negative distance, which the clamp below turns
    // into the ray's origin.
    const float distance = (y - ray.origin.y) / ray.direction.y;
    return ray.GetPoint(std::max(0.0f, distance));
}

// Bends the line sideways at its middle by a tenth of its length. From (0, 0, 0) to (10, 0, 0), d
// is (1, 0, 0), the sideways direction is (0, 0, 1) and C is (5, 0, 1), with C - d = (4, 0, 1) and
// C + d = (6, 0, 1). Those two lie opposite each other about C, which keeps the curve smooth
// there.
std::vector<Vector3> CoinSpawner::CurvedPathPoints(Vector3 s, Vector3 t) {
    const Vector3 v = t - s;
    const Vector3 m = s + v * 0.5f;
    const float l = glm::length(v);
    const Vector3 d = l > 0.00001f ? v / l : Vector3(0);
    Vector3 p = glm::cross(d, Vector3(0, 1, 0));
    // A vertical or zero-length line has no sideways direction. The length tests here and on d
    // give a zero vector instead of dividing by zero, and the path then has no bend.
    p = glm::length(p) > 0.00001f ? glm::normalize(p) : Vector3(0);
    const Vector3 c = m + p * (0.1f * l);
    return {c, s, c - d, t, c + d, t};
}

// The points are worked out from where the transform stands at the time of the call.
Tween CoinSpawner::DoCurvedPath(Transform* trs, Vector3 targetPosition, float duration) {
    return Tween::Path(trs, CurvedPathPoints(trs->position(), targetPosition), duration,
                       PathType::CubicBezier, 5);
}

// The upper end of the integer range is left out by the draw, hence the + 1: 8 and 12 become
// Range(8, 13), which gives 8 to 12.
int CoinSpawner::DrawCoinCount(const CoinSpawnSettings& settings) {
    return std::max(0, SharedRandom::Range(settings.minCoinAmount, settings.maxCoinAmount + 1));
}

// The counter and the template are checked before the draw, so a burst that can't start takes no
// number from the shared random source.
int CoinSpawner::SpawnCoins(Vector3 spawnPosition, const CoinSpawnSettings& settings) {
    if (!coinUI) {
        Log::Error("Cannot tween to null coin UI.");
        return 0;
    }
    if (!coinTemplate) return 0;
    return SpawnCoins(spawnPosition, settings, DrawCoinCount(settings));
}

int CoinSpawner::SpawnCoins(Vector3 spawnPosition, const CoinSpawnSettings& settings, int count) {
    if (!coinUI) {
        Log::Error("Cannot tween to null coin UI.");
        return 0;
    }
    if (!coinTemplate || count <= 0) return 0;
    ObjectPool& pool = EffectPool::Of(scene());
    // Estimates the height coins reach in the burst: the mean radius times one half, the mean
    // height of a direction spread evenly over the upper half sphere. With ranges 1.5 and 3.5 that
    // is 0.5 * 5 * 0.5 = 1.25 above the spawn point. One target is computed at this height for the
    // whole burst.
    const float flightY =
        spawnPosition.y + 0.5f * (settings.minExplosionRange + settings.maxExplosionRange) * 0.5f;
    const Vector3 u = TargetPoint(flightY);
    for (int i = 0; i < count; ++i) {
        GameObject* go = pool.Spawn(*coinTemplate);
        if (!go) continue;
        Coin* coin = go->GetComponent<Coin>();
        if (!coin) {
            pool.Despawn(go);
            continue;
        }
        Transform* t = go->transform();
        t->SetPosition(spawnPosition);
        // Each coin starts invisible and is grown to full size by the sequence; this also undoes
        // the scale a reused coin was left with.
        t->SetLocalScale(Vector3(0));
        Vector3 direction = OnUnitSphere();
        // Mirrors the lower half of the sphere upwards, so no coin bursts to below the spawn
        // point.
        direction.y = std::abs(direction.y);
        const float r = SharedRandom::Range(settings.minExplosionRange, settings.maxExplosionRange);
        const Vector3 b = spawnPosition + direction * r;
        // The spin is a tween of its own, outside the sequence, so the sequence's delay doesn't
        // hold it back. It turns only the sprite child: 3 turns are 1080 degrees around the axis.
        if (Transform* sprite = coin->CoinSpriteRendererTransform())
            Tween::LocalRotateBy(sprite, settings.coinRotationAxis * (settings.rotationTurnCount * 360.0f),
                                 settings.rotationDuration)
                .SetEase(settings.rotationEase);

        // The callbacks run later, when the coin or the spawner may already be destroyed, so they
        // hold weak references and check them.
        WeakRef<Coin> weak(coin);
        Sequence s = Tween::Sequence();
        s.Append(Tween::Position(t, b, settings.explosionDuration).SetEase(settings.explosionMovementEase));
        // Join starts the growth together with the burst movement; the Append after it waits for
        // both. With the defaults a coin waits 0.25 seconds, bursts for 0.35 and flies for 0.7,
        // 1.3 in all.
        s.Join(Tween::LocalScale(t, Vector3(1), settings.apparitionTime).SetEase(settings.apparitionEase));
        // The target's x and z come from the shared point, but y is the coin's own burst height,
        // so each coin flies towards the counter on its own level.
        s.Append(DoCurvedPath(t, Vector3(u.x, b.y, u.z), settings.movementDuration)
                     .SetEase(settings.movementEase)
                     .OnStart([weak] {
                         if (Coin* c = weak.Get(); c && c->TrailRenderer()) {
                             // Clearing before enabling drops trail points from an earlier flight,
                             // which would otherwise show as a streak.
                             c->TrailRenderer()->Clear();
                             c->TrailRenderer()->SetEnabled(true);
                         }
                     }));
        s.SetDelay(SharedRandom::Range(settings.minSequenceDelay, settings.maxSequenceDelay));
        ++_inFlight;
        WeakRef<CoinSpawner> self(this);
        // The despawn comes last, so listeners to CoinArrivedToUI receive a coin that is still in
        // use. They should not keep the pointer, since the pool may hand the same coin out again.
        s.OnComplete([self, weak] {
            CoinSpawner* spawner = self.Get();
            Coin* c = weak.Get();
            if (!spawner || !c) return;
            --spawner->_inFlight;
            if (spawner->coinUI) spawner->coinUI->Shake();
            spawner->CoinArrivedToUI.Raise(c);
            EffectPool::Of(spawner->scene()).Despawn(c->gameObject());
        });
    }
    return count;
}

void CoinReward::OnEnable() {
    _subscriptions += GameManager::GameStateChanged.Subscribe([this](GameState s) { OnGameStateChanged(s); });
    _subscriptions += LevelController::LevelClearStart.Subscribe([this] { OnLevelClearStart(); });
    // A level loaded during a win's sweep (nothing in play does that) drops the flight, not the coins.
    _subscriptions += LevelManager::OnLoadLevelData.Subscribe([this](LevelData*) { _keptForFlight = -1; });
    // Does nothing while spawner is still null; Build calls Bind again once it has set it.
    Bind();
    _shown = CoinWallet::Coins();
    RefreshLabel();
}

// Calling this repeatedly is harmless: an active subscription is kept, as a second one would count
// each landing coin twice.
void CoinReward::Bind() {
    if (spawner && isActiveAndEnabled() && !_arrivals.active())
        _arrivals = spawner->CoinArrivedToUI.Subscribe([this](Coin*) {
            // The coins were kept when the level was won; a landing coin only counts up to them.
            // A full wallet is already shown in full: count up without stepping past it.
            if (_shown < CoinWallet::Coins()) ++_shown;
            RefreshLabel();
            // The last argument climbs by 0.04 per coin and starts over at each multiple of five:
            // a count of 7 gives 1.08, and the highest is 1.16.
            GameSounds::Play(GameSound::Coin, 0.6f, 1.0f + 0.04f * static_cast<float>(_shown % 5));
        });
}

// Resetting _arrivals also makes active() false, which lets Bind subscribe again at the next
// enable.
void CoinReward::OnDisable() {
    _subscriptions.Clear();
    _arrivals.Reset();
}

// The label is optional, since UseCounter drops it. Counted is raised either way, so another
// counter can follow the number.
void CoinReward::RefreshLabel() {
    if (counterLabel) counterLabel->SetText(std::to_string(_shown));
    Counted.Raise(_shown);
}

// A null icon changes nothing. The reward's own counter is hidden and forgotten, not destroyed;
// with the pointers cleared, later state changes can't show it again.
void CoinReward::UseCounter(UICoinImage* icon) {
    if (!icon) return;
    // Coins already flying keep the target computed at their launch, but they look coinUI up on
    // landing and so bump the new icon.
    if (spawner) spawner->coinUI = icon;
    if (counter) counter->SetActive(false);
    counter = nullptr;
    counterLabel = nullptr;
}

// The amount is drawn here and not at the flight, and OnGameStateChanged launches this same
// number, so wallet and animation agree.
void CoinReward::OnLevelClearStart() {
    // The reward is kept the moment the win is decided, with the win itself (the level
    // controller writes both together): an app closed during the sweep keeps both.
    _keptForFlight = CoinSpawner::DrawCoinCount(settings);
    CoinWallet::Add(_keptForFlight);
}

void CoinReward::OnGameStateChanged(GameState state) {
    const bool won = state == GameState::EndWin;
    if (counter) counter->SetActive(won);
    // A win announced without its decision (nothing in play does that) keeps its coins now.
    if (won && _keptForFlight < 0) OnLevelClearStart();
    // Read before the reset on the next line. The reset happens on every state change, so an
    // amount is flown at most once, and leaving for a state other than EndWin drops the flight
    // while the wallet keeps the coins.
    const int kept = won ? _keptForFlight : 0;
    _keptForFlight = -1;
    // The label starts from the wallet before the win's coins; the flying coins then show them
    // arriving.
    const int flying = won && spawner ? spawner->SpawnCoins(spawnPosition, settings, kept) : 0;
    // With 100 coins before a win of 10, the wallet already holds 110; 10 flying coins make the
    // label start at 100 and climb back. With nothing flying it shows the full 110 at once.
    _shown = CoinWallet::Coins() - flying;
    RefreshLabel();
}

namespace CoinSetup {

CoinReward* Build(Scene& scene, Transform* parent, EffectTemplates& templates) {
    GameObject* go = scene.CreateGameObject("CoinReward", parent);
    auto* spawner = go->AddComponent<CoinSpawner>();

    CoinSpawnSettings settings;
    std::string error;
    if (auto j = Resources::TryLoadShared(SETTINGS_ASSET, error)) {
        // A rejected file leaves `settings` at its defaults, because FromJson writes only on
        // success.
        if (!CoinSpawnSettings::FromJson(*j, Resources::PathOf(SETTINGS_ASSET), settings, error))
            Log::Error("{0}; the coin burst keeps its defaults.", error);
    } else {
        Log::Error("Coin burst settings: {0}; the defaults are used.", error);
    }

    Template coin;
    coin.name = "coin";
    // The builder captures nothing, so it can run long after this function has returned, once for
    // each coin built.
    coin.build = [](Scene& s, Transform* under) {
        GameObject* root = s.CreateGameObject("Coin", under);
        // The sprite sits on a child so that it can spin while the root alone is moved and scaled.
        GameObject* sprite = s.CreateGameObject("Sprite", root->transform());
        auto* sr = sprite->AddComponent<SpriteRenderer>();
        sr->look.shape = ParticleShape::Coin;
        sr->color = {1.0f, 0.78f, 0.22f, 1};
        sr->size = {1.5f, 1.5f};
        GameObject* trailObject = s.CreateGameObject("Trail", root->transform());
        auto* trail = trailObject->AddComponent<TrailRenderer>();
        trail->time = 0.25f;
        trail->startWidth = 0.7f;
        trail->endWidth = 0.1f;
        trail->startColor = {1.0f, 0.8f, 0.3f, 0.75f};
        trail->endColor = {1.0f, 0.62f, 0.15f, 0};
        trail->SetEnabled(false);
        auto* c = root->AddComponent<Coin>();
        c->coinSR = sr;
        return root;
    };
    // `templates` owns the template and the spawner holds only a pointer to it, so `templates` has
    // to outlive the spawner.
    spawner->coinTemplate = templates.Add(std::move(coin));

    // The counter shown while the win shows, until the win page brings its own.
    GameObject* counter = scene.CreateGameObject("CoinCounter", go->transform());
    auto* anchor = counter->AddComponent<ScreenAnchor>();
    anchor->screenPoint = {0.5f, 0.8f};
    GameObject* icon = scene.CreateGameObject("CoinIcon", counter->transform());
    icon->transform()->SetLocalPosition({-46, 0, 0});
    auto* iconSprite = icon->AddComponent<SpriteRenderer>();
    // The interface layer goes with UICoinImage's default screenSpace = true: ScreenPoint takes
    // this icon's position as pixels. Changing one calls for changing the other.
    iconSprite->look.layer = ParticleLayer::Interface;
    iconSprite->look.shape = ParticleShape::Coin;
    iconSprite->color = {1.0f, 0.78f, 0.22f, 1};
    iconSprite->size = {64, 64};
    auto* image = icon->AddComponent<UICoinImage>();
    GameObject* label = scene.CreateGameObject("CoinCount", counter->transform());
    label->transform()->SetLocalPosition({24, 0, 0});
    auto* text = label->AddComponent<WorldText>();
    text->layer = ParticleLayer::Interface;
    text->height = 52;
    text->color = {1.0f, 0.93f, 0.7f, 1};
    text->outlineColor = {0.35f, 0.2f, 0.05f, 0.8f};
    spawner->coinUI = image;

    auto* reward = go->AddComponent<CoinReward>();
    reward->spawner = spawner;
    // If adding the component has already enabled it, spawner was null then and that Bind did
    // nothing, so the arrivals are bound here.
    reward->Bind();
    reward->settings = settings;
    reward->counterLabel = text;
    reward->counter = counter;
    counter->SetActive(false);
    return reward;
}

}  // namespace CoinSetup
