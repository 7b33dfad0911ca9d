#pragma once
// Obstacle boxes. A simple box goes with a neighbouring match of default cards but never passes
// the match on; a hard box is cleared only by explosions. Each box shows its model turned by a
// random quarter turn so that the boxes on a board do not all look alike.
#include <array>

#include "cards/CardBase.h"

class CardBox : public CardBase {
public:
    static constexpr const char* ClassName = "CardBox";

    // Quarter turns about each local axis, in Euler degrees.
    static const std::array<Orbel::Vector3, 3> _rotations;

    bool IsAnimated() const override { return false; }
    bool IsInteractableOnInit() const override { return false; }
    bool IsFullySpawnedOnInit() const override { return true; }
    bool ControlledRotation() const override { return false; }
    std::vector<CardBase*> CreateMatchGroup() override { return {this}; }
    // Only waits the match animation time.
    Orbel::Tween DoMatchAnimationAndDespawn() override;
    // A box passes no match on: it has no neighbours.
    std::vector<CardBase*> GetNeighbours(CardData) override { return {}; }

protected:
    void OnInitialize() override;
};
