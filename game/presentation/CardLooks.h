#pragma once
// Brings the cards on the board to life: reads each card's animator ("Velocity", "Running",
// "TransitionOffset", "ReadyToExplode") after the frame's tweens and moves the parts of its
// model.
//
// Characters run with a bob, a lean and alternating foot steps that follow their speed, and
// breathe when they stand still, each on its own beat ("TransitionOffset"). Explosives breathe
// gently and pulse and glow while they wait to go off; their fuse spark flickers. Keys hover in
// their bubble; bubbles wobble softly. Boxes and locks stand still.
//
// Only named parts under the card's model are touched, never the card root (the match
// animation scales it), nor the model itself (boxes turn it, keys are turned by their lock):
//   "Body"                    the pivot that bobs, leans, breathes and pulses (with everything
//                             under it)
//   "FootLeft", "FootRight"   a character's feet, stepping in turn
//   "Spark"                   the flickering spark on a bomb's fuse
//   "Bubble"                  the bubble around an explosive or a key (a child of the card)
// Each frame starts from the part's pose as the template made it, so the looks never drift
// and a pooled card comes back as it was. Once every card has been seen, a frame allocates
// nothing.
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "foundation/CardTypes.h"

class CardBase;
namespace Orbel {
class MeshRenderer;
class Transform;
}  // namespace Orbel

class CardLooks : public Orbel::Component {
public:
    static constexpr const char* BodyPart = "Body";
    static constexpr const char* FootLeftPart = "FootLeft";
    static constexpr const char* FootRightPart = "FootRight";
    static constexpr const char* SparkPart = "Spark";
    static constexpr const char* BubblePart = "Bubble";

    // The looks only move what is drawn: a headless run (scenarios, the autoplayer) has nothing
    // to show and skips them, unless asked to animate anyway (tests of the looks themselves).
    bool animateWithoutWindow = false;

    // Running.
    float stridesPerUnit = 0.55f;       // full walk cycles per unit run
    float fullStrideSpeed = 4.0f;       // speed (units per second) at which the stride is full
    float minimumRunningSpeed = 0.25f;  // slower than this a running card stands and breathes
    float bobHeight = 0.09f;
    float leanDegrees = 11.0f;
    float swayDegrees = 5.0f;
    float footStride = 0.17f;
    float footLift = 0.1f;
    // How fast the looks follow a change of pace (per second).
    float blendRate = 8.0f;

    // Standing.
    float breathsPerSecond = 0.55f;
    float breathAmount = 0.045f;

    // Explosives about to go off.
    float pulsesPerSecond = 2.6f;
    float pulseAmount = 0.13f;
    Orbel::Color glowColor{1.0f, 0.42f, 0.16f, 1.0f};
    float glowStrength = 0.5f;

    // Keys and bubbles.
    float hoverHeight = 0.06f;
    float bubbleWobble = 0.03f;

    void LateUpdate() override;
    unsigned FrameCallbacks() const override { return LateFrame; }
    // Moves the parts of one card for a frame of `deltaTime` seconds at game time `time`.
    void Animate(CardBase& card, float deltaTime, double time);

    // Cards whose parts the looks know (tests).
    size_t KnownCardCount() const { return _rigs.size(); }

private:
    enum class Motion { Still, Character, Explosive, Hover };

    struct Pose {
        Orbel::Transform* transform = nullptr;
        Orbel::Vector3 position{0};
        Orbel::Quaternion rotation{1, 0, 0, 0};
        Orbel::Vector3 scale{1};
    };

    static constexpr int MaxGlowRenderers = 12;

    struct Rig {
        Orbel::WeakRef<CardBase> card;
        CardType type = CardType::None;
        Motion motion = Motion::Still;
        Pose body, footLeft, footRight, spark, bubble;
        Orbel::MeshRenderer* glow[MaxGlowRenderers] = {};
        int glowCount = 0;
        float phase = 0;       // own beat for cards the animator gives none
        float stride = 0;      // walk cycle, radians
        float runBlend = 0;    // 0 standing .. 1 full stride
        float pulseBlend = 0;  // 0 calm .. 1 about to go off
        bool glowing = false;
    };

    Rig& RigFor(CardBase& card);
    void Build(Rig& rig, CardBase& card);
    void AnimateCharacter(Rig& rig, const CardBase& card, float dt, double time);
    void AnimateExplosive(Rig& rig, const CardBase& card, float dt, double time);
    void AnimateHover(Rig& rig, double time);
    void AnimateBubble(Rig& rig, double time);
    static void SetGlow(Rig& rig, Orbel::Color emission);
    float Offset(const Rig& rig, const CardBase& card) const;

    std::unordered_map<const CardBase*, Rig> _rigs;
    int _rigsMade = 0;
};
