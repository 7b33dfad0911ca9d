/*
 * Shakes this object's own transform after a match whose clicked card is a cleaner or a bomb. The
 * handler, subscribed while enabled, asks ShakeFor for a strength and duration, then starts a
 * position shake and a rotation shake that run together.
 */
#include "play/CameraController.h"

#include "cards/CardBase.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "play/LevelController.h"

using namespace Orbel;

void CameraController::OnEnable() {
    _subscriptions += LevelController::OnCardMatchPostAnimation.Subscribe(
        [this](CardBase* card, CardMatchData data) { OnCardMatchPostAnimation(card, data); });
}

void CameraController::OnDisable() {
    _subscriptions.Clear();
}

bool CameraController::ShakeFor(CardType type, float& strength, float& duration) {
    switch (type) {
        case CardType::HorizontalCleaner:
            strength = 0.35f;
            duration = 0.2f;
            return true;
        case CardType::PlusCleaner:
            strength = 0.9f;
            duration = 0.4f;
            return true;
        case CardType::Bomb:
            strength = 3.0f;
            duration = 0.7f;
            return true;
        default:
            // Strength and duration are left as they came in, so a caller must test the result
            // before using them.
            return false;
    }
}

void CameraController::OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData&) {
    if (!clickedCard) return;
    float strength = 0, duration = 0;
    if (!ShakeFor(clickedCard->Data().type, strength, duration)) return;
    Tween::ShakePosition(transform(), duration, strength, 20, 90, false, true);
    Tween::ShakeRotation(transform(), duration, strength, 20, 90, true);
}
