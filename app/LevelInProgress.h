#pragma once
// The level in progress, kept in the data folder so that a game that was stopped in the middle
// of a level (a phone reclaiming a game in the background, a browser discarding or reloading a
// tab, a crash) continues it at the next start.
//
// A level plays the same from its seed and its input, so what is kept is what a replay needs:
// the level (catalogue index, name, seed, a checksum of its file), the build and the assets,
// then the time of every frame since the level loaded and the taps on cards the player made,
// each tap naming the card by its place on the board. The file, "level-in-progress.jsonl", is
// JSON lines: the header, then one line for each tap ({"dt": [frames since the line before],
// "tap": {...}}), appended whole as the tap is made, one line for each time a lost level was
// kept going for coins ({"dt": [...], "keep": {"coins", "moves", "wallet"}}, the wallet as it
// was before paying), and one line of frames when the game loses the focus or stops ({"dt":
// [...]}). A won or abandoned level removes it; a lost one is kept while the lose page offers
// to keep playing (the player may still buy more moves), and removed when the level is left.
//
// A level kept going is replayed with the wallet put back to what it held before the first
// payment, and each payment made again: the coins are spent once, whether or not the stopped
// game had saved its payment yet.
//
// At the next start the level is replayed headless from the file (no sound, no reports) up to
// the last frame kept, then shown and played on, the file growing further. A file made by
// another build, with other assets or for a level that is no longer the same is refused with
// one line and the game starts on the home page; a file that is not one is kept aside.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Scene.h"

class Game;
class CardBase;
class LevelData;

class LevelInProgress : public Orbel::SceneSystem {
public:
    static constexpr const char* FILE_NAME = "level-in-progress.jsonl";
    static constexpr int FORMAT = 1;
    // A level is a few minutes; an hour of frames is a few megabytes.
    static constexpr std::size_t MAX_FILE_BYTES = 16u << 20;

    explicit LevelInProgress(Orbel::Scene&) {}
    ~LevelInProgress() override;

    // Keeps the level in progress of `game` in the data folder from now on (`path` instead of
    // the data folder's file when given). Made once per game, after the game is built.
    static LevelInProgress& KeepFor(Game& game, const std::string& path = "");

    enum class Resumed {
        Nothing,    // no level was in progress
        Continued,  // the level is on the board again, as it was left
        Refused,    // the file was refused (said why in one line); the game starts as usual
    };
    // Continues the level kept in the file, if any: the game's first frame and the level's
    // frames are run here, headless, so the next frame shown is the level as it was left.
    // Call it before the game's first frame.
    Resumed ContinueKept();

    // Writes the frames played since the last line (the game is going to the background or
    // stopping).
    void Flush();

    // The level's state in one line: frames since the load, where the cards stand, moves left,
    // what each objective still asks and the coins in the wallet. A level continued is in the state it was kept in.
    std::string StateText() const;
    // The state when the last frames were written (Flush), and when the level was continued
    // (ContinueKept); empty before.
    const std::string& LastFlushedState() const { return _flushedState; }
    const std::string& ContinuedState() const { return _continuedState; }

    // Frames played since the level loaded (none when no level is kept).
    int FramesSinceLoad() const { return _frames; }
    // Whether a level is being kept now.
    bool IsKeeping() const { return _keeping; }
    const std::string& Path() const { return _path; }

    void OnBeginFrame(float frameSeconds) override;

private:
    // A tap on a card, or (`keep`) the lose page's "keep playing" press.
    struct Tap {
        int frame = 0;  // the frame it was made at the start of, counted from the load
        int card = 0;   // the card's place in the board's list
        std::string kind;
        float x = 0, z = 0;
        bool keep = false;
        int price = 0, moves = 0, wallet = 0;  // what keeping on cost and gave, the wallet before
    };
    struct Kept;

    void Attach(Game& game, const std::string& path);
    void LevelLoaded(LevelData* level);
    void CardTapped(CardBase* card);
    void KeptPlaying(int moves, int price);
    void LevelLost();
    bool WriteStep(const std::string& line);  // a tap's or a payment's line, with the header first
    void LevelEnded();
    bool ReadKept(Kept& kept, std::string& error, bool& foreign) const;
    bool PlayTap(const Tap& tap);
    void Drop();  // the level is over: nothing to resume
    bool Append(const std::string& line);
    std::string Header(LevelData* level, int index) const;
    std::string FramesText();

    Game* _game = nullptr;
    std::string _path;
    Orbel::Subscriptions _subscriptions;

    bool _keeping = false;          // a level is in play and kept
    bool _onFile = false;           // its header is on file
    std::string _header;            // written with the first line
    int _frames = 0;                // frames since the load
    std::vector<float> _unwritten;  // the frame times not yet on file

    // While a kept level is replayed: what the next frames do.
    bool _replaying = false;
    int _playLevel = -1;     // press play on this level at the first replayed frame
    std::vector<Tap> _taps;  // the taps still to make, in order
    size_t _nextTap = 0;
    bool _replayFailed = false;
    bool _makingKeptTap = false;  // a tap from the file is being made: it is on file already
    std::string _flushedState, _continuedState;
};

// `huddle replay FILE` for a kept level: replays it headless in a data folder of its own (the
// file itself is left as it is) and prints the state it comes to; 0 when it was continued, 2
// when it was refused. `traceOut` (when not empty) receives the replay's trace.
int ReplayKeptLevel(const std::string& path, std::ostream& out, const std::string& traceOut = "");
