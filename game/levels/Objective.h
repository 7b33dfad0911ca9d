#pragma once
// One goal of a level: clear so many cards carrying these flags. Objective assets are shared
// between levels; Remaining is the run-time count of the level being played, reset each time a
// level that lists the objective is loaded.
#include <string>

#include "foundation/CardTypes.h"

class Objective {
public:
    Objective() = default;
    Objective(CardData cardData_, int targetAmount_, std::string name = {})
        : cardData(cardData_), targetAmount(targetAmount_), _name(std::move(name)) {}

    // The flags a card must carry to count. (Default, None) counts default cards of every
    // colour; (None, Blue) counts blue cards of every kind.
    CardData cardData;
    int targetAmount = 0;

    int Remaining() const { return _remaining; }
    void SetRemaining(int amount) { _remaining = amount; }

    bool IsAchieved() const { return _remaining <= 0; }
    void Restart() { _remaining = targetAmount; }
    void DecrementRemaining(int amount) { _remaining -= amount; }

    // The shared asset's name; empty for an objective written inline in a level.
    const std::string& name() const { return _name; }

private:
    std::string _name;
    int _remaining = 0;
};
