#pragma once
// The asset validator: loads every asset of an assets folder (scene settings, game settings,
// card templates, environments, shared spawn entries and objectives, every level file and the
// catalogue) and checks that they fit together: the catalogue's levels exist, every kind a
// level can put on the board (spawn entries, environment cards, the large-match reward cleaner
// and merge results) has a card template, every colour it can spawn has a display colour, and
// every objective counts cards the level can actually produce, in the amount it asks for.
// Level designers run it before committing a level; the test suite runs it on the bundled
// assets.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

struct AssetProblem {
    std::string file;   // the asset file, as a path
    std::string field;  // the field inside it; empty for the file as a whole
    std::string text;

    std::string ToString() const;
};

class AssetValidator {
public:
    // Every problem of the assets folder in use (Application::AssetsPath()). `playLevels` also
    // plays each sound level without a tap over its spawn time (LevelDryRun) and reports what
    // it finds: objectives done before the first move, more objectives than the panel shows.
    // `levelFile`, a level file outside the catalogue (a draft), is checked as a catalogue
    // level is, its problems under its own path.
    static std::vector<AssetProblem> Validate(bool playLevels = true, const std::string& levelFile = "");

    // One level given as JSON, as if it were the file levels/<name>.json of the assets folder in
    // use (a draft from the level studio): the loader's message for the first field it refuses,
    // else the cross-references of that level and (with `playLevel`) its dry run, with the
    // same files, fields and texts `Validate` reports for a level file. The settings and card
    // templates it depends on are checked too, so a draft is never called sound on assets
    // that are not.
    static std::vector<AssetProblem> ValidateLevel(const nlohmann::json& level, const std::string& name,
                                                   bool playLevel = true);

    // The `validate` command: one line per problem on `out`, then a summary; 0 when the
    // assets are sound, 1 when any problem was found.
    static int Run(std::ostream& out, const std::string& levelFile = "");
};
