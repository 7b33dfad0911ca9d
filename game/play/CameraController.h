#pragma once
// The camera rig: where the game finds the main camera (board) and the interface camera, and
// the object that shakes when an explosive's match has played, harder for stronger explosives.
#include "cards/CardMatchData.h"
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"

class CardBase;
namespace Orbel {
class Camera;
}

class CameraController : public Orbel::SingletonComponent<CameraController> {
public:
    static constexpr const char* TypeName = "CameraController";

    // Authored.
    Orbel::Camera* camera = nullptr;
    Orbel::Camera* cameraUI = nullptr;

    Orbel::Camera* Camera() const { return camera; }
    Orbel::Camera* CameraUI() const { return cameraUI; }

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

    void OnCardMatchPostAnimation(CardBase* clickedCard, const CardMatchData& cardMatchData);

    // Strength and duration of the shake for a kind; false for kinds that do not shake.
    static bool ShakeFor(CardType type, float& strength, float& duration);

private:
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
