#pragma once
// Turns a tap on the screen into the news that the player tapped a card: taps outside play or
// on the interface are dropped, a tap while the board is held (the level's intro dims it) goes
// to the holder, the card
// under the finger is found with a ray from the main camera and announced through
// OnClickedCard. Whether it may match is the level controller's decision.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "session/GameSession.h"

class CardBase;
namespace Orbel {
struct Finger;
}

class PlayerController : public Orbel::Component {
public:
    static constexpr float RAY_DISTANCE = 100.0f;

    // Authored: the layers the tap ray may hit (the cards' layer must be among them).
    int clickLayerMask = 1 << 6;

    static inline SessionEvent<CardBase*> OnClickedCard;

    static void ClickedCard(CardBase* clickedCard) { OnClickedCard.Raise(clickedCard); }

    void OnEnable() override;
    void OnDisable() override;
    bool WantsFrameCallbacks() const override { return false; }

    void OnFingerTap(const Orbel::Finger& finger);

    // While held the board takes no tap: a tap on it calls `onHeldTap` instead. The level's
    // intro holds it until the player can see the cards, and a tap skips the intro: neither an
    // early tap nor a press meant for the page before spends a move.
    void HoldTaps(std::function<void()> onHeldTap);
    void ReleaseTaps();
    bool TapsHeld() const { return _tapsHeld; }

private:
    bool _tapsHeld = false;
    std::function<void()> _onHeldTap;
    Orbel::Subscriptions _subscriptions;  // filled in OnEnable, cleared in OnDisable
};
