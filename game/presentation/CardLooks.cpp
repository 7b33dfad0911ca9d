/*
 * Moves the parts of the card models by code: breathing, running, hovering, pulsing and wobbling.
 * LateUpdate walks the level controller's cards, and Animate fetches the cached Rig of each and
 * picks a motion from it. A rig holds the rest pose of every part it found, and each frame's pose
 * is worked out from that rest pose instead of the previous frame, so offsets do not pile up.
 * Blends, stride and glow state are what carries over between frames.
 */
#include "presentation/CardLooks.h"

#include <algorithm>
#include <cmath>

#include "cards/CardBase.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "play/LevelController.h"

using namespace Orbel;

namespace {

constexpr float TwoPi = 6.28318530718f;

const int AnimatorKey_Running = Animator::StringToHash("Running");
const int AnimatorKey_ReadyToExplode = Animator::StringToHash("ReadyToExplode");

// Searches depth first and returns the first match, looking at a child before its descendants. The
// starting transform itself is not tested, and a null start gives null, so a card without a model
// simply has no parts.
Transform* FindPart(Transform* under, std::string_view name) {
    if (!under) return nullptr;
    for (Transform* child : under->children()) {
        if (child->gameObject()->name() == name) return child;
        if (Transform* found = FindPart(child, name)) return found;
    }
    return nullptr;
}

// Eases `value` toward `target` at `rate` per second, never overshooting on a long frame.
float Approach(float value, float target, float rate, float dt) {
    // At rate 8 a frame of 0.05 s closes 0.4 of the gap; a frame of 0.2 s would give 1.6, which is
    // capped at 1 and lands on the target.
    return value + (target - value) * std::min(1.0f, rate * dt);
}

// A sine from -1 to 1, with offset counted in cycles, not radians. Whole cycles are removed while
// still in double, so the motion stays smooth when time is large: 100.25 s at one cycle per second
// leaves 0.25, the crest.
float Wave(double time, float perSecond, float offset) {
    double cycles = time * perSecond + offset;
    return Math::Sin(TwoPi * static_cast<float>(cycles - std::floor(cycles)));
}

}  // namespace

void CardLooks::LateUpdate() {
    if (Orbel::Application::IsHeadless() && !animateWithoutWindow) return;
    LevelController* level = LevelController::Instance();
    if (!level) return;
    const float dt = scene().time().deltaTime;
    const double time = scene().time().time;
    for (CardBase* card : level->Cards())
        if (card && !card->IsDestroyed()) Animate(*card, dt, time);
}

// The bubble is animated after the switch, so cards with the Still motion wobble theirs too.
void CardLooks::Animate(CardBase& card, float deltaTime, double time) {
    Rig& rig = RigFor(card);
    switch (rig.motion) {
        case Motion::Character:
            AnimateCharacter(rig, card, deltaTime, time);
            break;
        case Motion::Explosive:
            AnimateExplosive(rig, card, deltaTime, time);
            break;
        case Motion::Hover:
            AnimateHover(rig, time);
            break;
        case Motion::Still:
            break;
    }
    AnimateBubble(rig, time);
}

CardLooks::Rig& CardLooks::RigFor(CardBase& card) {
    auto it = _rigs.find(&card);
    // The address alone does not identify a card, so the stored reference must still point to it.
    // A changed type also forces a rebuild, since motion and glow list depend on it.
    if (it != _rigs.end() && it->second.card.Get() == &card && it->second.type == card.Data().type)
        return it->second;
    if (it == _rigs.end()) {
        // A new card: forget the ones that were destroyed since (environment cards go with
        // their level), so the table follows the board instead of growing forever.
        if (_rigs.size() >= 64) std::erase_if(_rigs, [](const auto& entry) { return !entry.second.card; });
        it = _rigs.emplace(&card, Rig{}).first;
    }
    Build(it->second, card);
    return it->second;
}

void CardLooks::Build(Rig& rig, CardBase& card) {
    // The rig of a card reused at the same address after being destroyed starts afresh.
    rig = Rig{};
    rig.card = &card;
    rig.type = card.Data().type;
    // Cards without an animator beat of their own still should not move in step.
    rig.phase = std::fmod(static_cast<float>(++_rigsMade) * 0.618034f, 1.0f);

    // Whatever pose a part has at this moment becomes its rest pose. A part that was not found
    // keeps a null transform, which the animating methods check before use.
    auto remember = [](Pose& pose, Transform* t) {
        pose.transform = t;
        if (!t) return;
        pose.position = t->localPosition();
        pose.rotation = t->localRotation();
        pose.scale = t->localScale();
    };
    Transform* model = card.ModelParent();
    remember(rig.body, FindPart(model, BodyPart));
    remember(rig.footLeft, FindPart(model, FootLeftPart));
    remember(rig.footRight, FindPart(model, FootRightPart));
    remember(rig.spark, FindPart(model, SparkPart));
    Transform* bubble = nullptr;
    // The bubble is looked for among the card's direct children, not under the model like the
    // other parts.
    for (Transform* child : card.transform()->children())
        if (child->gameObject()->name() == BubblePart) bubble = child;
    remember(rig.bubble, bubble);

    if (rig.type == CardType::Default)
        rig.motion = Motion::Character;
    else if (CardTypeMethods::IsExplosive(rig.type))
        rig.motion = Motion::Explosive;
    else if (rig.type == CardType::Key)
        rig.motion = Motion::Hover;
    else
        rig.motion = Motion::Still;

    if (rig.motion == Motion::Explosive && rig.body.transform) {
        // Everything on the body glows as the explosive gets ready, the spark aside: it burns anyway.
        auto collect = [&](auto&& self, Transform* t) -> void {
            // Stopping here leaves out the spark's children as well. Renderers beyond
            // MaxGlowRenderers are not collected and so do not glow.
            if (t == rig.spark.transform) return;
            if (auto* r = t->gameObject()->GetComponent<MeshRenderer>();
                r && rig.glowCount < MaxGlowRenderers)
                rig.glow[rig.glowCount++] = r;
            for (Transform* child : t->children()) self(self, child);
        };
        collect(collect, rig.body.transform);
    }
}

// Gives the card's place in the cycle. The fallback phase steps by 0.618034 and wraps at 1, so the
// first, second and third rigs get about 0.618, 0.236 and 0.854, well apart from each other.
float CardLooks::Offset(const Rig& rig, const CardBase& card) const {
    Animator* animator = card.GetAnimator();
    if (animator && animator->HasFloat(CardBase::AnimatorKey_TransitionOffset))
        return animator->GetFloat(CardBase::AnimatorKey_TransitionOffset);
    return rig.phase;
}

void CardLooks::AnimateCharacter(Rig& rig, const CardBase& card, float dt, double time) {
    Animator* animator = card.GetAnimator();
    const float speed = animator ? animator->GetFloat(CardBase::AnimatorKey_Velocity) : 0.0f;
    const bool running = animator && animator->GetBool(AnimatorKey_Running);

    // At or below minimumRunningSpeed the card counts as standing. Above it the blend grows with
    // speed: with fullStrideSpeed 4, speed 3 gives 0.75 and speed 6 is clamped to 1. The 0.01
    // floor prevents a division by zero.
    const float target = running && speed > minimumRunningSpeed
                             ? Math::Clamp01(speed / std::max(fullStrideSpeed, 0.01f))
                             : 0.0f;
    rig.runBlend = Approach(rig.runBlend, target, blendRate, dt);
    if (running) {
        // Faster cards take quicker steps, up to a pace that still reads as steps.
        const float stridesPerSecond = std::clamp(speed * stridesPerUnit, 1.2f, 3.4f);
        // The stride advances only while running. After a stop it holds its angle, and the falling
        // runBlend eases the feet back to rest from there.
        rig.stride = std::fmod(rig.stride + TwoPi * stridesPerSecond * dt, TwoPi);
    }
    const float run = rig.runBlend;
    // The two weights add up to 1, so breathing fades out exactly as the run fades in.
    const float stand = 1.0f - run;
    const float s = Math::Sin(rig.stride), c = Math::Cos(rig.stride);

    if (Transform* body = rig.body.transform) {
        const float breath = Wave(time, breathsPerSecond, Offset(rig, card)) * breathAmount * stand;
        // Highest as the feet pass each other, squashed a little as a foot lands.
        const float bob = std::abs(c) * bobHeight * run;
        // Ranges from -0.04 to 0.04 at full run. The width below changes by half as much the other
        // way, which roughly keeps the volume: a height of 1.04 goes with a width of 0.98.
        const float squash = (std::abs(c) - 0.5f) * 0.08f * run;
        body->SetLocalPosition(rig.body.position + Vector3(0, bob, 0));
        body->SetLocalRotation(rig.body.rotation * Math::Euler(leanDegrees * run, 0, swayDegrees * s * run));
        const float wide = 1.0f - 0.5f * (breath + squash);
        body->SetLocalScale(rig.body.scale * Vector3(wide, 1.0f + breath + squash, wide));
    }
    auto step = [&](Pose& foot, float sine, float cosine) {
        if (!foot.transform) return;
        // A foot swinging forward is off the floor; one pushing back is on it.
        const Vector3 offset(0, std::max(0.0f, cosine) * footLift * run, sine * footStride * run);
        foot.transform->SetLocalPosition(foot.position + offset);
        foot.transform->SetLocalRotation(foot.rotation * Math::Euler(-20.0f * cosine * run, 0, 0));
    };
    step(rig.footLeft, s, c);
    // Negating both sine and cosine is the same as adding half a cycle, so the right foot swings
    // forward while the left pushes back.
    step(rig.footRight, -s, -c);
}

void CardLooks::AnimateExplosive(Rig& rig, const CardBase& card, float dt, double time) {
    Animator* animator = card.GetAnimator();
    const bool ready = animator && animator->GetBool(AnimatorKey_ReadyToExplode);
    rig.pulseBlend = Approach(rig.pulseBlend, ready ? 1.0f : 0.0f, blendRate, dt);
    const float offset = Offset(rig, card);

    // Brought into the range 0 to 1. The offset is 0 for every card, so ready explosives pulse in
    // step, while their calm breathing keeps its own offset.
    const float pulse = 0.5f + 0.5f * Wave(time, pulsesPerSecond, 0);
    if (Transform* body = rig.body.transform) {
        // Breathing and hovering fade out as the pulse fades in, so the two motions do not fight
        // over the body's scale.
        const float calm = 1.0f - rig.pulseBlend;
        const float breath = Wave(time, breathsPerSecond, offset) * breathAmount * 0.5f * calm;
        const float swell = 1.0f + pulseAmount * pulse * rig.pulseBlend;
        const float hover = Wave(time, breathsPerSecond * 0.8f, offset + 0.25f) * hoverHeight * 0.6f * calm;
        body->SetLocalPosition(rig.body.position + Vector3(0, hover, 0));
        body->SetLocalScale(rig.body.scale * swell *
                            Vector3(1.0f - 0.5f * breath, 1.0f + breath, 1.0f - 0.5f * breath));
    }
    // The blend approaches 0 in ever smaller steps, so a small threshold decides when the glow is
    // over. The glowing flag then lets the materials be reset to black once instead of on every
    // calm frame.
    if (rig.pulseBlend > 0.001f) {
        const float strength = glowStrength * (0.3f + 0.7f * pulse) * rig.pulseBlend;
        SetGlow(rig, Color(glowColor.r * strength, glowColor.g * strength, glowColor.b * strength, 1));
        rig.glowing = true;
    } else if (rig.glowing) {
        SetGlow(rig, Color::Black());
        rig.glowing = false;
    }
    if (Transform* spark = rig.spark.transform) {
        // Two waves out of step read as a flame's flicker; quicker and bigger when the bomb is ready.
        const float t = static_cast<float>(std::fmod(time, 1000.0)) + offset * 10.0f;
        const float flicker = 0.5f + 0.25f * Math::Sin(t * 29.0f) + 0.25f * Math::Sin(t * 17.0f + 1.3f);
        // The flicker lies between 0 and 1, so a calm spark runs from 0.75 to 1.2 of its rest
        // size, and a ready one reaches up to 1.55 at the top of the pulse.
        spark->SetLocalScale(rig.spark.scale * (0.75f + 0.45f * flicker + 0.35f * rig.pulseBlend * pulse));
    }
}

void CardLooks::AnimateHover(Rig& rig, double time) {
    Transform* body = rig.body.transform;
    if (!body) return;
    const float bob = Wave(time, breathsPerSecond * 0.9f, rig.phase) * hoverHeight;
    // Swings up to 12 degrees to each side, four swings to nine bobs, so the combined motion takes
    // a while to repeat.
    const float turn = Wave(time, breathsPerSecond * 0.4f, rig.phase + 0.3f) * 12.0f;
    body->SetLocalPosition(rig.body.position + Vector3(0, bob, 0));
    body->SetLocalRotation(Math::Euler(0, turn, 0) * rig.body.rotation);
}

void CardLooks::AnimateBubble(Rig& rig, double time) {
    Transform* bubble = rig.bubble.transform;
    if (!bubble) return;
    const float w = Wave(time, 0.9f, rig.phase) * bubbleWobble;
    // Height shrinks as the width grows: a w of 0.05 gives 1.05 across and 0.95 up.
    bubble->SetLocalScale(rig.bubble.scale * Vector3(1.0f + w, 1.0f - w, 1.0f + w));
}

void CardLooks::SetGlow(Rig& rig, Color emission) {
    // Only the first glowCount entries were filled by Build; cards without the Explosive motion
    // have none.
    for (int i = 0; i < rig.glowCount; ++i)
        for (Material& m : rig.glow[i]->materials()) m.SetEmission(emission);
}
