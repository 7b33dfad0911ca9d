/*
 * Carries a finger tap from the input event to OnClickedCard through a chain of early returns:
 * game state, interface, hold, then camera ray. The tap handler reads the hold flag and callback
 * that HoldTaps and ReleaseTaps set. The tap subscription lasts from OnEnable to OnDisable.
 */
#include "play/PlayerController.h"

#include "cards/CardBase.h"
#include "engine/core/GameObject.h"
#include "engine/input/TapInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "levels/GameManager.h"
#include "play/CameraController.h"

using namespace Orbel;

void PlayerController::OnEnable() {
    _subscriptions += TapInput::OnFingerTap(scene()).Subscribe([this](const Finger& finger) { OnFingerTap(finger); });
}

void PlayerController::OnDisable() {
    _subscriptions.Clear();
}

void PlayerController::OnFingerTap(const Finger& finger) {
    if (GameManager::CurrentState() != GameState::InGame) return;
    // A press that began on the interface and slid onto the board is dropped too, before a holder
    // could hear of it.
    if (finger.startedOverGui || finger.isOverGui) return;
    if (_tapsHeld) {
        // Copied: the holder may release (and so replace) it while it runs.
        if (std::function<void()> onHeldTap = _onHeldTap) onHeldTap();
        return;
    }
    CameraController* rig = CameraController::Instance();
    if (!rig || !rig->Camera()) return;
    Ray ray;
    if (!finger.TryGetRay(ray, rig->Camera())) return;
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, RAY_DISTANCE, clickLayerMask, hit)) return;
    if (!hit.collider) return;
    // The card component must sit on the collider's own object.
    if (auto* card = CardBase::CardOf(hit.collider)) ClickedCard(card);
}

// Holds do not nest: a second call replaces the first callback, and one ReleaseTaps ends both.
void PlayerController::HoldTaps(std::function<void()> onHeldTap) {
    _tapsHeld = true;
    _onHeldTap = std::move(onHeldTap);
}

void PlayerController::ReleaseTaps() {
    _tapsHeld = false;
    _onHeldTap = nullptr;
}
