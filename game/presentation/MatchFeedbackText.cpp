#include "presentation/MatchFeedbackText.h"

#include <algorithm>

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
    const Vector3 p1(screenCenterWorldPosition.x, p0.y, screenCenterWorldPosition.z);
    const float t = CurveFunc(static_cast<float>(std::clamp(n, 0, 100)) / 100.0f);
    plan.position = p0 + t * (p1 - p0);
    plan.scale = scaleMultiplierPerCard * static_cast<float>(n) + 1;
    plan.shakeDuration = appearDuration + stayDuration + stayDurationMultiplier * static_cast<float>(n);
    plan.shakeStrength = shakeStrengthMultiplierPerCard * static_cast<float>(n) / plan.scale;
    plan.totalDuration = plan.shakeDuration + disappearDuration;
    plan.text = std::to_string(n);
    if (n >= 50) plan.text += "!";
    return plan;
}

void MatchFeedbackText::Initialize(CardBase* clickedCard, const CardMatchData& cardMatchData) {
    const int n = cardMatchData.TotalCardCount();
    const Vector3 cardPosition = clickedCard ? clickedCard->transform()->position() : Vector3(0);
    const Plan plan = PlanFor(n, cardPosition);
    Transform* self = transform();
    self->SetPosition(plan.position);
    self->SetLocalScale(Vector3(0));
    if (CameraController* rig = CameraController::Instance())
        if (Orbel::Camera* cam = rig->Camera()) self->SetRotation(cam->transform()->rotation());
    if (feedbackText) feedbackText->SetText(plan.text);

    _sequence.Kill();
    _sequence = Tween::Sequence();
    _sequence.Append(Tween::LocalScale(self, plan.scale, appearDuration).SetEase(Ease::OutBack));
    if (feedbackText) {
        Transform* label = feedbackText->transform();
        _sequence.Join(Tween::ShakeRotation(label, plan.shakeDuration, plan.shakeStrength, shakeVibrato,
                                            shakeRandomness, shakeFadeOut)
                           .SetEase(Ease::InOutSine));
        _sequence.Join(Tween::ShakeScale(label, plan.shakeDuration, plan.shakeStrength, shakeVibrato,
                                         shakeRandomness, shakeFadeOut)
                           .SetEase(Ease::InOutSine));
    } else {
        _sequence.AppendInterval(plan.shakeDuration - appearDuration);
    }
    _sequence.Append(Tween::LocalScale(self, 0.0f, disappearDuration).SetEase(Ease::InBack));
    // Tied to the text's object: a text destroyed mid-animation (the scene closing) stops it.
    _sequence.SetTarget(gameObject());
    _sequence.OnComplete([this] {
        ++GameSession::Of(scene()).matchFeedbackReturned;
        EffectPool::Of(scene()).Despawn(gameObject());
    });
}

void MatchFeedbackText::OnDespawn() {
    // A text handed back early (a level load) stops animating at once.
    _sequence.Kill();
}

void ComboManager::IncrementCombo() {
    const int combo = ++GameSession::Of(scene()).comboCount;
    if (comboCountText) comboCountText->SetText("x" + std::to_string(combo));
}

void ComboManager::PlayFeedback(Vector3 cardPosition) {
    if (feedbackCanvas) feedbackCanvas->transform()->SetPosition(cardPosition + feedbackPositionOffset);
    if (feedbackAnimator) feedbackAnimator->Play("Spawn");
}

void AddScoreFeedback::OnSpawnAnimationStart(LevelData*) {
    if (pointsText) pointsText->transform()->SetLocalScale(Vector3(0));
}

void AddScoreFeedback::Play(int points) {
    if (pointsText) pointsText->SetText("+" + std::to_string(points));
    _feedbackSequence.Restart();
    if (particleSystem) particleSystem->Play(true);
}
