#pragma once
// Watches one run of the play loop (RunPlay): the recorder and the replayer (see Replay.h).
#include <memory>

#include "engine/platform/Platform.h"

class Game;

class PlaySession {
public:
    virtual ~PlaySession() = default;
    // The platform to play on instead of the window or the headless backend (the replayer's,
    // which feeds the recorded presses).
    virtual std::unique_ptr<Orbel::Platform> MakePlatform(const Orbel::PlatformSettings&) { return nullptr; }
    // The game is built and the first frame is about to run.
    virtual void Started(Game& game, Orbel::Platform& platform, bool autoPilot) = 0;
    // The loop is over after `frames` frames. False when the session failed (a recording that
    // could not be written), with its error logged: the play then exits with failure.
    virtual bool Ended(int frames) = 0;
};
