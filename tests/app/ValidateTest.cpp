// The asset validator: the bundled assets are sound (this is the check the test suite runs on
// every build), and broken copies of them in a temporary folder report each problem with its
// file and field, through the library and through `huddle validate`.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/Validate.h"
#include "engine/core/Application.h"

using namespace Orbel;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Feeds the validator assets with a known fault and compares what it reports with what the tests
// expect. The fixture copies the source assets into a temporary folder and points the
// application's assets path there; that path is shared state, and it is how a validator call
// without a folder finds the copy. The table tests apply one change per case, validate, and look
// for the expected file, field or words among the problems. Other tests pass a draft as JSON or as
// a file path, or run the binary and look at its exit code. Describe turns a problem list into the
// text of a failure message.
std::string Describe(const std::vector<AssetProblem>& problems) {
    std::string out;
    for (auto& p : problems) out += "  " + p.ToString() + "\n";
    return out;
}

TEST(ValidateBundled, TheBundledAssetsHaveNoProblems) {
    // The path is set here because this test has no fixture to set it, and the validator call
    // below is given no folder.
    Application::SetAssetsPath(HUDDLE_SOURCE_ASSETS_DIR);
    std::vector<AssetProblem> problems = AssetValidator::Validate();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

// A copy of the bundled assets to break.
class ValidateCopy : public ::testing::Test {
public:
    // Also called by hand from the table test, so it must build a complete new copy each time and
    // rely on nothing left from an earlier one.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "huddle-assets-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
        // null character, not the string's own constant text.
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        fs::copy(HUDDLE_SOURCE_ASSETS_DIR, root, fs::copy_options::recursive);
        Application::SetAssetsPath(root.string());
    }
    void TearDown() override {
        // The assets path goes back to the source folder before the copy is deleted, so it doesn't
        // point at a folder that is gone.
        Application::SetAssetsPath(HUDDLE_SOURCE_ASSETS_DIR);
        // With an error code, remove_all reports a failure through it and does not throw, so a
        // folder that cannot be deleted does not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Throws when the file is missing or is not valid JSON, so a file broken with WriteText cannot
    // be read back or edited through here.
    json Read(const std::string& file) {
        std::ifstream in(root / file);
        return json::parse(in);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on file
    // before the validator opens it.
    void Write(const std::string& file, const json& j) { std::ofstream(root / file) << j.dump(2); }
    // Takes raw text for faults that a json value cannot hold, such as a cut-off list or a
    // trailing comma.
    void WriteText(const std::string& file, const std::string& text) { std::ofstream(root / file) << text; }
    // The change works on the parsed document by reference, and the whole file is then written
    // again. Layout and key order may differ from the source file, so a case that depends on line
    // and column positions uses WriteText.
    void Edit(const std::string& file, const std::function<void(json&)>& change) {
        json j = Read(file);
        change(j);
        Write(file, j);
    }

    fs::path root;
};

// One row of the table. The change receives the fixture itself, so it can edit, write or copy
// files under root; those members are public for that reason.
struct BrokenCase {
    const char* what;
    std::function<void(ValidateCopy&)> breakIt;
    const char* file;  // the problem's file ends with this
    const char* text;  // and its line holds this
    bool plays = false;  // found only by playing the levels
};

TEST_F(ValidateCopy, EveryBrokenReferenceIsReportedWithItsFileAndField) {
    // Builds one objective entry. A braced list whose items are all pairs starting with a string
    // becomes a JSON object, so the result is {"cardData": {"type", "value"}, "targetAmount"}.
    auto objective = [](const char* type, const char* value, int target) {
        return json{{"cardData", {{"type", type}, {"value", value}}}, {"targetAmount", target}};
    };
    const BrokenCase cases[] = {
        {"catalogue names a missing level",
         [](ValidateCopy& c) {
             // Only the name is added, with no levels/Level99.json behind it.
             c.Edit("levels/catalogue.json", [](json& j) { j["levels"].push_back("Level99"); });
         },
         "levels/catalogue.json", "names level 'Level99', but there is no"},
        {"a level in no difficulty band",
         [](ValidateCopy& c) {
             // The file is copied first so that the new name does resolve; what remains wrong is
             // that the bands were not extended to cover the added level.
             fs::copy_file(c.root / "levels/Level40.json", c.root / "levels/LevelExtra.json");
             c.Edit("levels/catalogue.json", [](json& j) { j["levels"].push_back("LevelExtra"); });
         },
         "levels/catalogue.json", "('LevelExtra') is in no difficulty band"},
        {"a band past the last level",
         [](ValidateCopy& c) {
             // Item 1 of a band's levels is its upper end, so the last band now runs far beyond
             // the catalogue.
             c.Edit("levels/catalogue.json", [](json& j) { j["bands"].back()["levels"][1] = 99; });
         },
         "levels/catalogue.json", ".levels: runs to level 99, but the catalogue has"},
        {"a band upside down",
         [](ValidateCopy& c) {
             // The low end 0.9 is now above the high end 0.5, and the problem is reported on index
             // 1, the high end.
             c.Edit("levels/catalogue.json", [](json& j) { j["bands"][0]["randomWinBand"] = {0.9, 0.5}; });
         },
         "levels/catalogue.json", "bands[0].randomWinBand[1]: must not be below the low end"},
        {"objective colour never spawned",
         [&](ValidateCopy& c) {
             c.Edit("levels/Level01.json",
                    [&](json& j) { j["objectives"] = {objective("Default", "Purple", 10)}; });
         },
         "levels/Level01.json", "objectives[0]: counts purple cards, but the level never puts one"},
        {"unknown environment",
         [](ValidateCopy& c) {
             c.Edit("levels/Level02.json", [](json& j) { j["levelEnvironmentTemplate"] = "Nowhere"; });
         },
         "levels/Level02.json", "levelEnvironmentTemplate: environment 'Nowhere' cannot be used"},
        {"malformed environment file",
         [](ValidateCopy& c) { c.WriteText("environments/Corner.json", "{ \"walls\": [ "); },
         "environments/Corner.json", "Corner.json"},
        {"display colour missing",
         [](ValidateCopy& c) {
             // The fault is made in GameSettings.json but is expected under the level that needs
             // the colour. The template cases below work the same way: the map is edited, and the
             // level that can spawn the card is named.
             c.Edit("GameSettings.json", [](json& j) { j["valueToRealColor"].erase("Cyan"); });
         },
         "levels/Level05.json", "has no colour for Cyan"},
        {"no template for a kind a level spawns",
         [](ValidateCopy& c) {
             c.Edit("cards/CardTypeToTemplate.json", [](json& j) { j.erase("SimpleBox"); });
         },
         "levels/Level06.json", "can put SimpleBox cards on the board, but"},
        {"no template for the merge result",
         [](ValidateCopy& c) {
             c.Edit("cards/CardTypeToTemplate.json", [](json& j) { j.erase("PlusCleaner"); });
         },
         "levels/Level01.json", "can put PlusCleaner cards on the board"},
        {"broken template file",
         [](ValidateCopy& c) { c.Edit("cards/bomb.json", [](json& j) { j["capsule"]["radius"] = "wide"; }); },
         "cards/bomb.json", "radius"},
        {"more locks asked for than can spawn",
         [&](ValidateCopy& c) {
             // One lock more than the level can put on the board: 5 asked for, 4 possible.
             c.Edit("levels/Level08.json",
                    [&](json& j) { j["objectives"] = {objective("Lock", "Special", 5)}; });
         },
         "levels/Level08.json", "objectives[0].targetAmount: asks for 5 locks, but at most 4"},
        {"locks without keys",
         [](ValidateCopy& c) {
             c.Edit("levels/Level08.json", [](json& j) {
                 json kept = json::array();
                 // Spawn entries may be plain strings, the names of shared entries, and indexing a
                 // string by key would throw; is_object is therefore tested first, and the strings
                 // are kept. Only inline entries of type Key are dropped.
                 for (auto& e : j["cardSpawnDatas"])
                     if (!(e.is_object() && e["cardData"]["type"] == "Key")) kept.push_back(e);
                 j["cardSpawnDatas"] = kept;
             });
         },
         "levels/Level08.json",
         "objectives[0]: counts locks, but nothing on the board can ever clear"},
        {"objective met before the first move",
         [&](ValidateCopy& c) {
             // A target of 0 needs no cards, so the count is reached before anything is played.
             c.Edit("levels/Level03.json",
                    [&](json& j) { j["objectives"] = {objective("Default", "Blue", 0)}; });
         },
         "levels/Level03.json", "objectives[0].targetAmount: is met before the first move"},
        {"no objectives at all",
         [](ValidateCopy& c) { c.Edit("levels/Level02.json", [](json& j) { j["objectives"] = json::array(); }); },
         "levels/Level02.json", "objectives: is empty, so the level is won by the first match"},
        {"more objectives than the in-game panel shows",
         [&](ValidateCopy& c) {
             c.Edit("levels/Level04.json", [&](json& j) {
                 j["objectives"] = {objective("Default", "Blue", 5), objective("Default", "Yellow", 5),
                                    objective("Default", "Pink", 5), objective("Default", "Green", 5),
                                    objective("Default", "None", 5)};
             });
         },
         "levels/Level04.json", "objectives: lists 5 objectives, but the in-game panel has 4 slots", true},
        {"keys that open the locks while the board spawns",
         [](ValidateCopy& c) {
             // A crowded board of locks and keys: some touch as soon as the cards land.
             c.Edit("levels/Level08.json", [](json& j) {
                 // Only inline entries can be raised here, since a string entry has no fields of
                 // its own to set. The comma joins both assignments under the one if.
                 for (json& e : j["cardSpawnDatas"])
                     if (e.is_object()) e["spawnChance"] = 400, e["maxSpawnCount"] = 30;
                 // The target of 20 goes with the raised spawn limit of 30.
                 j["objectives"] = {{{"cardData", {{"type", "Lock"}, {"value", "Special"}}}, {"targetAmount", 20}}};
             });
         },
         "levels/Level08.json", "locks it asks for are opened before the first move", true},
        {"a level file no catalogue names",
         [](ValidateCopy& c) { fs::copy_file(c.root / "levels/Level05.json", c.root / "levels/Draft.json"); },
         "levels/Draft.json", "is a level no catalogue names: add \"Draft\" to the levels of"},
        {"a comma after the last item of a list",
         [](ValidateCopy& c) {
             // Column 46 is the comma itself, counted from 1: the opening bracket is at 21, "Blue"
             // fills 22 to 27, "Yellow" 30 to 37, "Pink" 40 to 45. Changing the text before it on
             // that line moves the expected column.
             c.WriteText("levels/Level03.json",
                         "{\n  \"cardSpawnDatas\": [\"Blue\", \"Yellow\", \"Pink\",\n  ],\n"
                         "  \"objectives\": [\"AnyCards100\"],\n  \"maxMoveCount\": 13\n}\n");
         },
         "levels/Level03.json",
         "cardSpawnDatas: malformed JSON: a comma after the last item of the list at line 2, column 46"},
        {"a comma after the last field of an object",
         [](ValidateCopy& c) {
             c.WriteText("levels/Level03.json",
                         "{\n  \"cardSpawnDatas\": [\"Blue\", \"Yellow\", \"Pink\"],\n"
                         "  \"objectives\": [\"AnyCards100\"],\n  \"maxMoveCount\": 13,\n}\n");
         },
         "levels/Level03.json", "Level03.json: malformed JSON: a comma after the last field of the object at line 4, column 21"},
        {"malformed shared spawn entry",
         [](ValidateCopy& c) {
             c.Edit("levels/spawns/Blue.json", [](json& j) { j["cardData"]["value"] = "Bleu"; });
         },
         "levels/spawns/Blue.json", "Bleu"},
        {"taps cannot reach cards",
         [](ValidateCopy& c) {
             // The mask becomes a list holding only layer 8, which leaves out the cards' layer 6.
             c.Edit("scene.json", [](json& j) { j["playerController"]["clickLayerMask"] = {8}; });
         },
         "scene.json", "playerController.clickLayerMask: must include the cards' layer 6"},
        {"interface theme with a bad colour",
         [](ValidateCopy& c) { c.Edit("ui/theme.json", [](json& j) { j["palette"]["ink"] = "navy"; }); },
         "ui/theme.json", "palette.ink: expected \"#RRGGBB\""},
        {"page document with a misspelt field and a dangling reference",
         [](ValidateCopy& c) {
             // This page holds two faults, the misspelt fontsize and the reference to a missing
             // "List". The row looks for the first one only; the next row keeps just the
             // reference.
             c.Write("ui/BrokenPage.json",
                     json::parse(R"({"name": "BrokenPage", "components": [{"type": "ScrollRect", "content": "List"}],
                                     "children": [{"name": "Title", "components": [{"type": "Text", "fontsize": 40}]}]})"));
         },
         "ui/BrokenPage.json", "BrokenPage/Title.Text.fontsize: unknown field"},
        {"page document referring to a missing object",
         [](ValidateCopy& c) {
             c.Write("ui/BrokenPage.json",
                     json::parse(R"({"name": "BrokenPage", "components": [{"type": "ScrollRect", "content": "List"}]})"));
         },
         "ui/BrokenPage.json", "BrokenPage.ScrollRect.content: no object \"List\" in this document"},
    };
    // A row passes when at least one problem matches; further problems caused by the same change
    // are allowed.
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh copy, otherwise the faults of earlier rows would pile up.
        // The first pass discards the copy the framework made before the test, and the copy of the
        // last row is removed by the framework's own TearDown.
        TearDown();
        SetUp();
        c.breakIt(*this);
        // Rows marked plays ask the validator to play the levels too; the others leave that out.
        std::vector<AssetProblem> problems = AssetValidator::Validate(c.plays);
        bool found = false;
        for (const AssetProblem& p : problems) {
            std::string line = p.ToString();
            // The reported file need only end with the expected one. Its length is compared first
            // because the subtraction is unsigned: a shorter name would wrap round to a huge
            // position, and compare would throw. The words are sought in the whole line, so they
            // may span field and message, as in "objectives: is empty".
            found = found || (p.file.size() >= std::string(c.file).size() &&
                              p.file.compare(p.file.size() - std::string(c.file).size(), std::string::npos,
                                             c.file) == 0 &&
                              line.find(c.text) != std::string::npos);
        }
        EXPECT_TRUE(found) << "expected " << c.file << ": …" << c.text << "\ngot:\n" << Describe(problems);
    }
}

// A level given as JSON (the level studio's draft) gets the lines `huddle validate` gives the
// same level written as its file, with the field kept apart for the form to show it beside.
TEST_F(ValidateCopy, ADraftLevelGetsTheLinesItsFileGets) {
    // Unlike the table above, field and text are checked apart: the field must match exactly, the
    // text need only be contained in the message.
    struct DraftCase {
        const char* what;
        std::function<void(json&)> edit;
        const char* field;  // of the draft's first problem; nullptr: no problem at all
        const char* text;
        bool plays = false;
    };
    // The bundled Level08 can spawn at most 4 locks, so lock(5) asks for one too many, while
    // lock(20) goes with the raised spawn limits of the last row.
    auto lock = [](int target) {
        return json{{"cardData", {{"type", "Lock"}, {"value", "Special"}}}, {"targetAmount", target}};
    };
    const DraftCase cases[] = {
        {"as bundled", [](json&) {}, nullptr, "", true},
        {"no moves", [](json& j) { j["maxMoveCount"] = 0; }, "maxMoveCount", "must be a whole number from 1"},
        {"a chance that is text", [](json& j) { j["cardSpawnDatas"][0] = {{"cardData", {{"type", "Default"}, {"value", "Blue"}}}, {"spawnChance", "lots"}}; },
         "cardSpawnDatas[0].spawnChance", "lots"},
        {"a field no level has", [](json& j) { j["moves"] = 3; }, "moves", "unknown field"},
        {"a colour it never spawns",
         [](json& j) { j["objectives"] = {{{"cardData", {{"type", "Default"}, {"value", "Purple"}}}, {"targetAmount", 5}}}; },
         "objectives[0]", "counts purple cards, but the level never puts one on the board"},
        {"more locks than can spawn", [&](json& j) { j["objectives"] = {lock(5)}; }, "objectives[0].targetAmount",
         "asks for 5 locks, but at most 4"},
        {"keys that open the locks while the board spawns",
         [&](json& j) {
             for (json& e : j["cardSpawnDatas"])
                 if (e.is_object()) e["spawnChance"] = 400, e["maxSpawnCount"] = 30;
             j["objectives"] = {lock(20)};
         },
         "objectives[0]", "locks it asks for are opened before the first move", true},
    };
    // Kept unchanged in memory: each draft starts as a copy of it, and the file is restored from
    // it after each comparison.
    const json bundled = Read("levels/Level08.json");
    for (const DraftCase& c : cases) {
        SCOPED_TRACE(c.what);
        json draft = bundled;
        c.edit(draft);
        // Checked from the JSON alone, before the draft is written to the folder, so the result
        // cannot come from the file.
        std::vector<AssetProblem> mine = AssetValidator::ValidateLevel(draft, "Level08", c.plays);
        if (!c.field) {
            EXPECT_TRUE(mine.empty()) << Describe(mine);
            continue;
        }
        // Stops the test on an empty list, since the lines below read its first item.
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine[0].field, c.field) << Describe(mine);
        EXPECT_NE(mine[0].text.find(c.text), std::string::npos) << Describe(mine);
        if (c.plays) continue;  // the whole catalogue's dry runs are the other tests'
        // The same level as the file levels/Level08.json: the same lines for that file.
        Write("levels/Level08.json", draft);
        // The folder run may list problems of other files too, so only those under the draft's
        // file name are kept. The two lists must then agree in number, order and wording.
        std::vector<std::string> theirs, ours;
        for (const AssetProblem& p : AssetValidator::Validate(false))
            if (p.file == mine[0].file) theirs.push_back(p.ToString());
        for (const AssetProblem& p : mine) ours.push_back(p.ToString());
        EXPECT_EQ(ours, theirs);
        // Puts the sound level back, so the next draft is checked beside an unbroken folder.
        Write("levels/Level08.json", bundled);
    }
    // A name that could not be a level file's.
    std::vector<AssetProblem> named = AssetValidator::ValidateLevel(bundled, "../Level08", false);
    // The content is the sound bundled level, so the name is the one thing left to report. It
    // belongs to no field of the level, which is why the field is empty.
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].field, "");
    EXPECT_NE(named[0].text.find("is not a plain level name"), std::string::npos) << named[0].ToString();
}

// The counterpart of the row with a level in no band: the same copied level, this time with a band
// of its own, gives no problem.
TEST_F(ValidateCopy, ALevelAddedWithItsBandIsSound) {
    fs::copy_file(root / "levels/Level40.json", root / "levels/LevelExtra.json");
    int added = 0;
    Edit("levels/catalogue.json", [&](json& j) {
        j["levels"].push_back("LevelExtra");
        // Bands count levels from 1, so the list's size after the push is the new level's number.
        // With 40 levels before, added is 41 and the new band runs from 41 to 41.
        added = static_cast<int>(j["levels"].size());
        j["bands"].push_back({{"levels", {added, added}}, {"randomWinBand", {0.0, 0.3}}, {"greedyWinMin", 0.9}});
    });
    std::vector<AssetProblem> problems = AssetValidator::Validate();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST_F(ValidateCopy, TheCommandExitsWithOneOnProblemsAndZeroOnSoundAssets) {
    const std::string binary = HUDDLE_BINARY;
    // The output goes into the copy, so it is removed together with it. The shell creates the file
    // before the command starts, so it already lies in the assets folder while that is validated.
    const std::string out = (root / "validate.txt").string();
    auto run = [&](const std::string& assets) {
        std::string command = binary + " validate --assets '" + assets + "' > '" + out + "' 2>&1";
        int status = std::system(command.c_str());
        // A command ended by a signal has no exit code and gives -1, which matches neither
        // expected value.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(root.string()), 0);
    Edit("levels/Level04.json", [](json& j) { j["levelEnvironmentTemplate"] = "Nowhere"; });
    EXPECT_EQ(run(root.string()), 1);
    // Each run truncates the output file, so this reads the second run only. The extra brackets
    // around the first iterator below keep the line from being parsed as a function declaration.
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Level04.json: levelEnvironmentTemplate: environment 'Nowhere'"), std::string::npos)
        << text;
}

// `validate --level-file`: a draft is checked as a catalogue level is, its problems under its
// own path, and a draft kept in levels/ before the catalogue names it is no orphan.
TEST_F(ValidateCopy, ADraftLevelFileIsCheckedAsACatalogueLevelIs) {
    // The same file that is reported as a level no catalogue names when the whole folder is
    // validated; passing its path as the draft is what lifts that here.
    fs::copy_file(root / "levels/Level05.json", root / "levels/Draft.json");
    const std::string inLevels = (root / "levels/Draft.json").string();
    std::vector<AssetProblem> problems = AssetValidator::Validate(true, inLevels);
    EXPECT_TRUE(problems.empty()) << Describe(problems);

    // Shows that a draft need not lie among the levels: its path is used as given.
    const std::string outside = (root / "Draft.json").string();  // beside levels/, not in it
    json draft = Read("levels/Level08.json");
    for (json& e : draft["cardSpawnDatas"])
        if (e.is_object()) e["spawnChance"] = 400, e["maxSpawnCount"] = 30;
    draft["objectives"] = {{{"cardData", {{"type", "Lock"}, {"value", "Special"}}}, {"targetAmount", 20}}};
    std::ofstream(outside) << draft.dump(2);
    // Another file is the draft from here on, so this copy would count as an uncatalogued level
    // and add a second problem.
    fs::remove(root / "levels/Draft.json");
    problems = AssetValidator::Validate(true, outside);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    // The problem carries the full path that was passed in, not one relative to the assets folder.
    EXPECT_EQ(problems[0].file, outside);
    EXPECT_EQ(problems[0].field, "objectives[0]");
    EXPECT_NE(problems[0].text.find("locks it asks for are opened before the first move"), std::string::npos);

    // Replaces the objectives of the same draft, so the lock problem gives way to an empty list.
    // That shows without playing, hence false in the call below.
    draft["objectives"] = json::array();
    std::ofstream(outside) << draft.dump(2);
    problems = AssetValidator::Validate(false, outside);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    // Compares the complete line, which fixes its form: file, field and message, joined by a colon
    // and a space.
    EXPECT_EQ(problems[0].ToString(),
              outside + ": objectives: is empty, so the level is won by the first match: give it at least one objective");
}

}  // namespace
