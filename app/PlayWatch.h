#pragma once
// `play --watch` and `screenshot --watch`: the game built again from its files while the window
// stays open, so a level designer sees an edit without starting the program again.
//
// It watches the files a game is built from that a designer edits: the catalogue, the level
// files with their shared spawn entries and objectives, the environments, the card templates,
// the scene settings, and the level file given with --level-file. At the next restart of the
// level (the in-game restart button, the end pages' restart, or the reload key at once) a
// change is checked by the validator the `validate` command runs; when it finds nothing the
// level starts again from the new files, and otherwise the last good files play on with the
// validator's first problem shown over the board until the next restart finds them sound.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

#include "assembly/Game.h"
#include "engine/core/Event.h"

class LevelDataContainer;
namespace Orbel::UI {
class Text;
}

class PlayWatch {
public:
    // The key that reloads and restarts the level at once.
    static constexpr std::string_view RELOAD_KEY = "R";
    // The panel that shows a problem over the board (assets/ui/parts).
    static constexpr const char* ERROR_PANEL = "parts/reload-error";

    // `levelFile`: the draft played instead of the catalogue (--level-file), or empty.
    // `gameOptions`: how every game is built (its catalogue is set here).
    PlayWatch(std::string levelFile, GameOptions gameOptions);
    ~PlayWatch();

    // The first game: `catalogue`'s level `index` (-1: the one the progress last played)
    // playing at once, with the validator's first problem shown when the files already have
    // one. None, with `error`, when no game can be built.
    std::unique_ptr<Game> Start(std::shared_ptr<LevelDataContainer> catalogue, int index, std::string& error);

    // What the window tells it: a key went down, and the frame is about to run.
    void KeyPressed(std::string_view key);
    // A new game to play from now on when a restart (or the reload key) found changed files,
    // or the key asked; none otherwise. The caller drops `current` for it.
    std::unique_ptr<Game> Frame(Game& current);
    // The files read again and checked now, and the level started again: from the new files
    // when they are sound, else from the last good ones with the problem shown. None only when
    // no game can be built at all (the current one then plays on).
    std::unique_ptr<Game> Reload(Game& current);

    // Whether a watched file differs from the files the last good game was built from.
    bool Changed() const;
    // Whether a watched file changed since the last reload (or the start), sound or not.
    bool ChangedSinceReload() const { return ReadStamps(_levelFile) != _seenStamps; }
    // The problem shown over the board now; empty when none is.
    const std::string& shownProblem() const { return _shown; }

    // Every watched file and its stamp (size, modification time; "missing" for a file that went).
    static std::map<std::string, std::string> ReadStamps(const std::string& levelFile);

private:
    std::unique_ptr<Game> Build(const std::shared_ptr<LevelDataContainer>& catalogue, int index, std::string& error);
    void Listen(Game& game);
    void ShowProblem(Game& game, const std::string& problem, bool atStart);
    // The validator's first problem of the files as they are now (of the `changed` ones first),
    // with how many more there are; empty when they are sound.
    std::string FirstProblem(const std::set<std::string>& changed);

    std::string _levelFile;
    GameOptions _gameOptions;
    std::shared_ptr<LevelDataContainer> _good;    // the catalogue the last good files made
    std::map<std::string, std::string> _goodStamps;
    std::map<std::string, std::string> _seenStamps;  // at the last reload
    std::map<std::string, std::string> _triedStamps;  // the files last found unsound, and why
    std::string _triedProblem;
    std::string _shown;
    bool _restartPressed = false;
    bool _reloadAsked = false;
    Orbel::Subscriptions _listening;  // on the current game's restart presses
};
