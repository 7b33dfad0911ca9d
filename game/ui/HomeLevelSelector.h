#pragma once
// The level list of the home screen. Its play button raises ClickedPlayButton with the chosen
// level; the game state machine and the level manager hear it.
//
// The event is an inline static so that the lower layers (levels) can listen to it without
// linking the interface.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class LevelData;

class HomeLevelSelector : public Orbel::Component {
public:
    static inline Orbel::Event<LevelData*> ClickedPlayButton;
};
