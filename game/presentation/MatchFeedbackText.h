#pragma once
// The number that pops up near the tapped card after every match: the count of cards the match
// removed. Bigger matches give a bigger, longer, shakier number that sits closer to the middle
// of the board; 50 cards or more earn an exclamation mark. Spawned from the effect pool by the
// effects manager; it goes back to the pool when its animation ends.
//
// Also here: the combo counter badge and the points label with its burst, which no code drives
// (their operations can be bound to scene events).
#include <string>
#include <vector>

#include "cards/CardMatchData.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Tween.h"
#include "session/GameSession.h"

class CardBase;
class LevelData;
namespace Orbel {
class Scene;
class WorldText;
class ParticleSystem;
class Animator;
class GameObject;
}  // namespace Orbel

class MatchFeedbackText : public Orbel::Component, public Orbel::IPoolable {
public:
    static constexpr const char* TypeName = "MatchFeedbackText";

    // Authored.
    Orbel::Vector3 screenCenterWorldPosition{0, 0, 11};
    Orbel::Vector3 positionOffsetFromCard{0, 2, 2};
    float scaleMultiplierPerCard = 0.05f;
    float appearDuration = 0.25f;
    float disappearDuration = 0.2f;
    float stayDuration = 0.5f;
    float stayDurationMultiplier = 0.02f;
    float shakeStrengthMultiplierPerCard = 0.01f;
    int shakeVibrato = 20;
    float shakeRandomness = 20;
    bool shakeFadeOut = false;
    Orbel::WorldText* feedbackText = nullptr;

    static float CurveFunc(float f) { return f * f; }

    // What Initialize works out for a match of `n` cards tapped at `cardPosition`.
    struct Plan {
        Orbel::Vector3 position{0};
        float scale = 1;          // s
        float shakeDuration = 0;  // D
        float shakeStrength = 0;  // k
        float totalDuration = 0;  // D + disappearDuration
        std::string text;
    };
    Plan PlanFor(int n, Orbel::Vector3 cardPosition) const;

    void Initialize(CardBase* clickedCard, const CardMatchData& cardMatchData);

    void OnSpawn() override {}
    void OnDespawn() override;
    void OnDestroy() override;
    bool WantsFrameCallbacks() const override { return false; }

    // Counts handed back to the pool in the current scene.
    static int ReturnedCount() { return GameSession::Current().matchFeedbackReturned; }

    // The room a count takes at its full size, facing the camera: its middle and half extents
    // along the camera's right and up.
    struct Footprint {
        Orbel::Vector3 centre{0};
        float halfWidth = 0;
        float halfHeight = 0;
    };
    // Set when the count is placed; valid while it shows.
    const Footprint& footprint() const { return _footprint; }
    // The counts of this scene on screen now, in the order they came.
    static std::vector<const MatchFeedbackText*> Showing(const Orbel::Scene& scene);
    // Whether two footprints cover any of the same screen.
    static bool Overlap(const Footprint& a, const Footprint& b, Orbel::Vector3 right, Orbel::Vector3 up);

private:
    // Moves `f` up (along the camera's up) past every count still showing, so that a count
    // that lands on another is read on its own.
    void MakeRoom(Footprint& f, Orbel::Vector3 right, Orbel::Vector3 up) const;
    void StopShowing();

    Orbel::Sequence _sequence;
    Footprint _footprint;
    // The counts showing in this thread's scenes (Showing picks one scene's).
    static inline thread_local std::vector<MatchFeedbackText*> _showing;
};

class ComboManager : public Orbel::Component {
public:
    Orbel::Vector3 feedbackPositionOffset{0, 2, 0};
    Orbel::GameObject* feedbackCanvas = nullptr;
    Orbel::WorldText* comboCountText = nullptr;
    Orbel::Animator* feedbackAnimator = nullptr;

    // Matches in a row in the current scene.
    static int ComboCount() { return GameSession::Current().comboCount; }

    void IncrementCombo();
    void ResetCombo() { GameSession::Of(scene()).comboCount = 0; }
    void PlayFeedback(Orbel::Vector3 cardPosition);
    bool WantsFrameCallbacks() const override { return false; }
};

class AddScoreFeedback : public Orbel::Component {
public:
    Orbel::WorldText* pointsText = nullptr;
    Orbel::ParticleSystem* particleSystem = nullptr;
    float apparitionTime = 0.15f;
    float showDuration = 0.75f;

    void OnSpawnAnimationStart(LevelData* levelData);
    void Play(int points);
    bool WantsFrameCallbacks() const override { return false; }

private:
    Orbel::Sequence _feedbackSequence;
};
