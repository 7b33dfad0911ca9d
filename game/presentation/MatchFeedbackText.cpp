/*
 * Shows the size of a match as a number near the tapped card, and drives the combo badge and the
 * points label. PlanFor turns the card count into place, size, timing and text without touching
 * any object. Initialize applies that plan: it reserves a footprint, moves it clear of the counts
 * already listed in the shared _showing, then builds the animation whose completion hands the
 * object to the effect pool. Every way out (completion, despawn, destruction) takes the text off
 * that list.
 */
#include "presentation/MatchFeedbackText.h"

#include <algorithm>
#include <cmath>

#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "presentation/CameraController.h"
#include "presentation/EffectPool.h"

using namespace Orbel;

MatchFeedbackText::Plan MatchFeedbackText::PlanFor(int n, Vector3 cardPosition) const {
    Plan plan;
    const Vector3 p0 = cardPosition + positionOffsetFromCard;
    // The target takes the height of p0, so a bigger match slides the number level towards the
    // centre and never up or down.
    const Vector3 p1(screenCenterWorldPosition.x, p0.y, screenCenterWorldPosition.z);
    // Clamped so that more than 100 cards stop at the centre instead of passing it; squaring keeps
    // small matches by their card (10 cards move 1% of the way). The scale and the durations are
    // not clamped.
    const float t = CurveFunc(static_cast<float>(std::clamp(n, 0, 100)) / 100.0f);
    plan.position = p0 + t * (p1 - p0);
    plan.scale = scaleMultiplierPerCard * static_cast<float>(n) + 1;
    plan.shakeDuration = appearDuration + stayDuration + stayDurationMultiplier * static_cast<float>(n);
    // Divided by the scale, so the strength levels off: with the defaults it stays below 0.01 /
    // 0.05 = 0.2 however many cards go.
    plan.shakeStrength = shakeStrengthMultiplierPerCard * static_cast<float>(n) / plan.scale;
    plan.totalDuration = plan.shakeDuration + disappearDuration;
    plan.text = std::to_string(n);
    if (n >= 50) plan.text += "!";
    return plan;
}

namespace {

// Share of the label's height a digit is wide, in the count's rounded face (with room for its
// outline); and the room a count takes beyond its settled size (the out-back overshoot, the shake).
constexpr float DIGIT_WIDTH = 0.62f;
constexpr float SWELL = 1.15f;
// Clear space kept between two counts, as a share of the higher one's height.
constexpr float GAP = 0.1f;

}  // namespace

std::vector<const MatchFeedbackText*> MatchFeedbackText::Showing(const Scene& scene) {
    std::vector<const MatchFeedbackText*> out;
    for (const MatchFeedbackText* t : _showing)
        if (&t->gameObject()->scene() == &scene) out.push_back(t);
    return out;
}

// Compares the centres along the camera's axes only, so depth is ignored. Edges that just touch do
// not count as overlapping.
bool MatchFeedbackText::Overlap(const Footprint& a, const Footprint& b, Vector3 right, Vector3 up) {
    const Vector3 d = a.centre - b.centre;
    return std::abs(glm::dot(d, right)) < a.halfWidth + b.halfWidth &&
           std::abs(glm::dot(d, up)) < a.halfHeight + b.halfHeight;
}

void MatchFeedbackText::MakeRoom(Footprint& f, Vector3 right, Vector3 up) const {
    // Every move is upwards, past the one in the way, so this ends; a handful of counts at once
    // is the most a board ever shows.
    for (size_t pass = 0; pass <= _showing.size(); ++pass) {
        // Rising past one count can land on another checked earlier in the pass, so passes repeat
        // until one moves nothing.
        bool moved = false;
        for (const MatchFeedbackText* other : Showing(gameObject()->scene())) {
            if (other == this || !Overlap(f, other->_footprint, right, up)) continue;
            // Centre to centre distance that leaves the gap: two counts of half height 1 end up 1
            // + 1 + 0.1 * 1 * 2 = 2.2 apart.
            const float above = other->_footprint.halfHeight + f.halfHeight +
                                GAP * std::max(f.halfHeight, other->_footprint.halfHeight) * 2;
            // Subtracts the offset already there: 0.5 above the other means a rise of 1.7 to reach
            // 2.2. Sideways position and depth stay.
            f.centre += up * (above - glm::dot(f.centre - other->_footprint.centre, up));
            moved = true;
        }
        if (!moved) return;
    }
}

// Does nothing when the text is not listed, so the several callers need not check first.
void MatchFeedbackText::StopShowing() {
    _showing.erase(std::remove(_showing.begin(), _showing.end(), this), _showing.end());
}

void MatchFeedbackText::Initialize(CardBase* clickedCard, const CardMatchData& cardMatchData) {
    const int n = cardMatchData.TotalCardCount();
    // Without a card the number is placed relative to the world origin.
    const Vector3 cardPosition = clickedCard ? clickedCard->transform()->position() : Vector3(0);
    const Plan plan = PlanFor(n, cardPosition);
    Transform* self = transform();
    Quaternion facing(1, 0, 0, 0);
    if (CameraController* rig = CameraController::Instance())
        if (Orbel::Camera* cam = rig->Camera()) facing = cam->transform()->rotation();
    const Vector3 right = facing * Vector3(1, 0, 0), up = facing * Vector3(0, 1, 0);
    const float height = (feedbackText ? feedbackText->height : 1.0f) * plan.scale * SWELL;
    // Leaves the list before joining it again, so a text started twice is listed once, as the
    // newest.
    StopShowing();
    _footprint = {plan.position, 0.5f * height * DIGIT_WIDTH * static_cast<float>(plan.text.size()), 0.5f * height};
    MakeRoom(_footprint, right, up);
    _showing.push_back(this);
    // Uses the footprint's centre, not plan.position, because MakeRoom may have raised it.
    self->SetPosition(_footprint.centre);
    self->SetLocalScale(Vector3(0));
    self->SetRotation(facing);
    if (feedbackText) feedbackText->SetText(plan.text);

    // The old animation must not go on driving the same transforms as the new one.
    _sequence.Kill();
    _sequence = Tween::Sequence();
    _sequence.Append(Tween::LocalScale(self, plan.scale, appearDuration).SetEase(Ease::OutBack));
    if (feedbackText) {
        Transform* label = feedbackText->transform();
        // The shakes start together with the growth and outlast it, on the label's transform while
        // the growth drives this object's. The shrink appended later waits for them.
        _sequence.Join(Tween::ShakeRotation(label, plan.shakeDuration, plan.shakeStrength, shakeVibrato,
                                            shakeRandomness, shakeFadeOut)
                           .SetEase(Ease::InOutSine));
        _sequence.Join(Tween::ShakeScale(label, plan.shakeDuration, plan.shakeStrength, shakeVibrato,
                                         shakeRandomness, shakeFadeOut)
                           .SetEase(Ease::InOutSine));
    } else {
        // Without a label there is no shake to wait for, so this fills the rest of its time: 1.75
        // - 0.25 = 1.5 seconds for 50 cards.
        _sequence.AppendInterval(plan.shakeDuration - appearDuration);
    }
    _sequence.Append(Tween::LocalScale(self, 0.0f, disappearDuration).SetEase(Ease::InBack));
    // Tied to the text's object: a text destroyed mid-animation (the scene closing) stops it.
    _sequence.SetTarget(gameObject());
    _sequence.OnComplete([this] {
        // Counts only animations that complete; OnDespawn leaves the figure alone.
        ++GameSession::Of(scene()).matchFeedbackReturned;
        StopShowing();
        EffectPool::Of(scene()).Despawn(gameObject());
    });
}

void MatchFeedbackText::OnDespawn() {
    // A text handed back early (a level load) stops animating at once.
    _sequence.Kill();
    StopShowing();
}

void MatchFeedbackText::OnDestroy() {
    // The list holds plain pointers, and Showing would follow one to a destroyed text.
    StopShowing();
}

// The count goes up even when no label is set; from zero, the first call shows "x1".
void ComboManager::IncrementCombo() {
    const int combo = ++GameSession::Of(scene()).comboCount;
    if (comboCountText) comboCountText->SetText("x" + std::to_string(combo));
}

void ComboManager::PlayFeedback(Vector3 cardPosition) {
    // Does not change the number, so IncrementCombo has to come first for the badge to pop up with
    // the new count.
    if (feedbackCanvas) feedbackCanvas->transform()->SetPosition(cardPosition + feedbackPositionOffset);
    if (feedbackAnimator) feedbackAnimator->Play("Spawn");
}

void AddScoreFeedback::OnSpawnAnimationStart(LevelData*) {
    // Scaling to zero hides the label while its object stays active.
    if (pointsText) pointsText->transform()->SetLocalScale(Vector3(0));
}

void AddScoreFeedback::Play(int points) {
    if (pointsText) pointsText->SetText("+" + std::to_string(points));
    _feedbackSequence.Restart();
    if (particleSystem) particleSystem->Play(true);
}
