#pragma once
// Recorded play sessions: `huddle play --record FILE` writes every frame's time step, every
// pointer event, focus and screen-size change, with the build's version, the build's own
// checksum and the assets' checksum; `huddle replay FILE` plays the session again headless
// through the same play loop and checks that the game did the same thing, frame by frame.
//
// A recording is JSON lines: a header, then one line per frame ({"f", "dt", and "events",
// "focus", "screen" when there are any}), with the game's trace lines ({"f", "trace"}) between
// them: levels loaded, states, moves, taps on cards, matches, and every 30 frames a checksum of
// where every card on the board stands.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/PlaySession.h"

struct PlayOptions;

struct BuildIdentity {
    std::string version;  // the game's version
    std::string build;    // checksum of the running program
    std::string assets;   // checksum of every file in the assets folder
    static BuildIdentity OfThisRun();
    // Where the program cannot read itself (a browser page), the build as its page names it;
    // set before the first OfThisRun.
    static void SetProgramName(std::string name);
};

// 64-bit FNV-1a of every file under `folder`, names included, in name order, as 16 hex digits.
std::string FolderChecksum(const std::string& folder);

// Reads a recording's text (`source` names it in messages) as replay does; false with
// "<source> line <n>: <field>: <what was expected>" when it cannot be replayed.
bool CheckRecording(std::string_view text, const std::string& source, std::string& error);

// Starts recording to `path`; nullptr with one error line when the file cannot be written.
std::unique_ptr<PlaySession> StartRecording(const std::string& path, const PlayOptions& options);

// `huddle replay FILE`: 0 when the replay did exactly what the recording did (a level kept in
// progress is replayed by ReplayKeptLevel, app/LevelInProgress.h); 1 (naming the
// first frame and line that differ) when it did not; 2 when the file cannot be read, or was
// made by another build or with other assets. `traceOut` (when not empty) receives the
// replay's own trace.
int RunReplay(const std::string& path, std::ostream& out, const std::string& traceOut = "");
