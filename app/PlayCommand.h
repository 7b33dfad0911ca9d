#pragma once
// `huddle play` and `huddle screenshot`: the game in a window (or headless when there is no
// display), and a run of N frames saved as a PNG.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct PlayOptions {
    bool headless = false;
    int frames = -1;  // run this many frames and quit (-1: until the window closes)
    int level = -1;   // catalogue index to start playing at once (-1: the last played one)
    // The catalogue to play (a level file's own, from --level-file); the bundled one when none.
    std::shared_ptr<class LevelDataContainer> catalogue;
    Orbel::Vector2Int size{720, 1280};
    bool hidden = false;
    // With nobody at the screen (headless, a screenshot), the autopilot presses the pages' buttons.
    bool autoplay = true;
    std::string screenshot;  // save the last frame here
    // The share of the screen's pixels each way a screenshot's 3D scene is drawn at (a played
    // window chooses its own from the frame time).
    float renderScale = 1;
    struct Tap {
        Orbel::Vector2 point{0};
        int frame = 0;
    };
    std::vector<Tap> taps;                       // a finger down and up at the point, as a player's would
    std::string record;  // the file the session is recorded to (the caller starts the recorder)
    // Build the game again from changed files at each restart of the level (see PlayWatch.h); a
    // screenshot run then stays open and saves the picture again after each change.
    bool watch = false;
    std::string levelFile;  // the level file the catalogue was made of (--level-file), watched too
    std::shared_ptr<class PlaySession> session;  // watches the session (the recorder, the replayer)
};

int RunPlay(const PlayOptions& options);

class Game;
enum class GameState : int;
namespace Orbel::UI {
class Button;
}
// The button that turns the page shown in `state`: the home page's play button, the win
// page's continue, the lose page's restart; none in other states or while the page is not up.
Orbel::UI::Button* PageButton(Game& game, GameState state);

// The browser's `play`: builds the game, hands its frames to the browser's loop and returns at
// once (the game lives on in the page). Only in the web build.
int RunPlayInBrowser(const PlayOptions& options);
