#pragma once
// Crossing points: the level controller's win and loss announcements.
//
// `LevelController` (game/play) decides when a level is won or lost; the game state machine
// (`GameManager`, game/levels, lower down) moves to the end screens when it hears so. The three
// events are declared here and `LevelController` inherits them, so `LevelController::LevelFail`
// and `LevelControllerAnnouncements::LevelFail` are one and the same event: code above play
// uses the first name, code below it the second.
#include "engine/core/Event.h"
#include "session/GameSession.h"

class LevelControllerAnnouncements {
public:
    // The moves ran out without meeting the objectives (raised after the last match settles).
    static inline SessionEvent<> LevelFail;
    // The last objective was met: the win clear (remaining explosives going off) starts.
    static inline SessionEvent<> LevelClearStart;
    // The win clear has ended: the level is won.
    static inline SessionEvent<> LevelClearEnd;

protected:
    LevelControllerAnnouncements() = default;
};
