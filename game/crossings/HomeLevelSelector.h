#pragma once
// Crossing point: the home screen's play button.
//
// The level list of the home screen belongs to the interface (game/ui); its play button raises
// `HomeLevelSelector::ClickedPlayButton` with the chosen level, which the game state machine
// and the level manager (game/levels, lower down) hear. The class is declared here, in the
// crossings library, so that they can listen without linking the interface.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class LevelData;

class HomeLevelSelector : public Orbel::Component {
public:
    // Raised with the level the player chose to play.
    static inline Orbel::Event<LevelData*> ClickedPlayButton;
};
