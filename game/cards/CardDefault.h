#pragma once
// The ordinary coloured card that fills the board. Tapping one gathers every card of its colour
// reachable through touching cards, plus the simple boxes touching that chain.
#include "cards/CardBase.h"
#include "cards/ColourMark.h"

namespace Orbel {
class MeshRenderer;
}

class CardDefault : public CardBase {
public:
    static constexpr const char* ClassName = "CardDefault";

    // Renderer of the character; its first two materials carry the card's colour.
    Orbel::MeshRenderer* characterRenderer = nullptr;
    float explosionScale = 1.25f;
    // Where the colour assist's mark goes on the body (a pivot of the model); none: no mark.
    Orbel::Transform* colourMark = nullptr;

    bool IsAnimated() const override { return true; }
    bool IsInteractableOnInit() const override { return true; }
    bool IsFullySpawnedOnInit() const override { return true; }
    bool ControlledRotation() const override { return true; }

    // Breadth first from this card: the tapped card, the cards touching it, those touching
    // them, and so on. Every hop compares against this card's colour (plus Special).
    std::vector<CardBase*> CreateMatchGroup() override;
    Orbel::Tween DoMatchAnimationAndDespawn() override { return Explode(); }
    // Grows the card to explosionScale times its size over the match animation time.
    Orbel::Tween Explode();
    void SetCharacterColor(Orbel::Color color);
    // Shows the mark of this card's colour while the colour assist is on, and hides it otherwise.
    void RefreshColourMark();
    const ColourMark& Mark() const { return _mark; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnInitialize() override;

private:
    ColourMark _mark;
    Orbel::Subscription _assistChanged;
};

// A second component type for default-card templates; it behaves exactly as CardDefault.
class CardDefaultHorizontal : public CardDefault {
public:
    static constexpr const char* ClassName = "CardDefaultHorizontal";
};
