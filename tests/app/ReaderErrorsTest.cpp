// One error model for every kind of data file: a malformed value names the file, the field path
// and what was expected there. (The level, catalogue, card template, game settings and physics
// readers have their own tables beside their tests; these are the other kinds.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assembly/Game.h"
#include "app/RunFolder.h"
#include "app/Scenario.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "play/LevelEnvironments.h"

using namespace Orbel;

namespace {

// One malformed input and the complaint it must cause. The first three tables compare the
// complaint whole, after a prefix naming the source; the preferences table looks for it inside the
// warning, so a row there may give only the start of the message.
struct Row {
    const char* json;
    const char* expected;  // the whole message after the file's name
};

// Each row is well-formed JSON that breaks one rule, so the message can be pinned exactly. The
// layer 4294967302 is 2^32 + 6: cut down to 32 bits it would become 6, a layer within range, so
// the row passes only if the range is checked on the full number.
TEST(ReaderErrors, Environments) {
    const Row rows[] = {
        {R"({"position": [0, 0, 1e300]})", "position[2]: must be a number from -1000 to 1000, not 1e+300"},
        {R"({"floor": {"center": [0, 0, 0], "size": [1, 0, 1]}})",
         "floor.size[1]: must be a number from 0.001 to 1000, not 0"},
        {R"({"walls": [{"center": [0, 0, 0], "size": [1, 1, 1], "layer": 4294967302}]})",
         "walls[0].layer: must be a whole number from 0 to 31, not 4294967302"},
        {R"({"walls": [{"size": [1, 1, 1]}]})", "walls[0]: missing field 'center'"},
        {R"({"cards": [{"type": "Joker", "value": "Red", "position": [0, 0]}]})",
         "cards[0].type: must be a card kind name, not \"Joker\""},
        {R"({"cards": [{"type": "HardBox", "value": "None", "position": [0]}]})",
         "cards[0].position: must be a list of 2 numbers, not [0]"},
        {R"({"floor": {"center": [0, 0, 0], "size": [1, 1, 1], "color": [1, 1, 2]}})",
         "floor.color: must be a colour: a list of 3 or 4 numbers from 0 to 1, not [1, 1, 2]"},
        {R"({"wall": []})", "wall: unknown field"},
    };
    // The data and the error text are new for each row, so nothing left by one row can satisfy the
    // next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EnvironmentData data;
        std::string error;
        EXPECT_FALSE(EnvironmentData::FromJson(nlohmann::json::parse(r.json), "env.json", data, error));
        EXPECT_EQ(error, std::string("env.json: ") + r.expected);
    }
}

// Besides single values out of range, these rows cover rules that join fields, such as far having
// to lie beyond near. The fieldOfView of 1e39 fits a double but not a float, so it has to be
// refused before it is narrowed.
TEST(ReaderErrors, SceneSettings) {
    const Row rows[] = {
        {R"({"levelController": []})", "levelController: must be an object, not []"},
        {R"({"levelController": {"minMatchCount": 0}})",
         "levelController.minMatchCount: must be a whole number from 1 to 1000, not 0"},
        {R"({"playerController": {"clickLayerMask": [0, 8]}})",
         "playerController.clickLayerMask: must include the cards' layer 6, or no tap ever reaches a card"},
        {R"({"camera": {"fieldOfView": 1e39}})", "camera.fieldOfView: must be a number from 1 to 179, not 1e+39"},
        {R"({"camera": {"near": 5, "far": 1}})", "camera.far: must lie beyond near"},
        {R"({"gameManager": {"initialGameState": "Paused"}})",
         "gameManager.initialGameState: must be a game state name"},
        {R"({"notifications": {"texts": ["a", 3]}})", "notifications.texts[1]: must be a text, not 3"},
        {R"({"physics": {"gravity": [0, 0, 1e30]}})", "physics.gravity[2]: must be a number from -1000 to 1000, not 1e+30"},
        {R"({"cardSettings": {"spawnXMin": 0, "spawnXMax": 1, "spawnYMin": 0}})",
         "cardSettings: missing field 'spawnYMax'"},
        {R"({"cameras": {}})", "cameras: unknown field"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        SceneSettings settings;
        std::string error;
        EXPECT_FALSE(SceneSettings::Read(nlohmann::json::parse(r.json), "scene.json", settings, error));
        EXPECT_EQ(error, std::string("scene.json: ") + r.expected);
    }
}

// The play index 4294967296 is 2^32, which would turn into 0, an index within range, if it were
// narrowed to 32 bits before the check.
TEST(ReaderErrors, Scenarios) {
    const Row rows[] = {
        {R"({"until": 1e9})", "until: must be a number from 0 to 86400, not 1000000000"},
        {R"({"actions": [{"at": 0, "play": 4294967296}], "until": 1})",
         "actions[0].play: must be a whole number from 0 to 9999, not 4294967296"},
        {R"({"actions": [{"at": 0, "tap": 1, "focus": true}], "until": 1})",
         "actions[0]: must hold exactly one of tap, tapScreen, tapWorld, play, button, focus, place, ui, drag"},
        {R"({"actions": [{"at": 0, "button": "Pause"}], "until": 1})",
         "actions[0].button: must be a button: EndGameContinue, EndGameRestart, GoHome or InGameRestart, not \"Pause\""},
        {R"({"cards": [{"id": "a", "type": "Default", "value": "Red", "position": [1e300, 0]}], "until": 1})",
         "cards[0].position[0]: must be a number from -1000 to 1000, not 1e+300"},
        {R"({"prefs": {"GlobalLevelIndex": 3000000000}, "until": 1})",
         "prefs.GlobalLevelIndex: must be a whole number from -2147483648 to 2147483647, not 3000000000"},
        {R"({"physics": {"fixedStep": 0}, "until": 1})", "physics.fixedStep: must be a number from 0.0001 to 0.1, not 0"},
        {R"({"actions": []})", "missing field 'until'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        // The runner reports through the log and its return value, not through an error string, so
        // the capture has to be in place before the run. A new one for each row holds that row's
        // messages alone.
        LogCapture log;
        std::ostringstream trace;
        ScenarioOptions options;
        // The source is the name that the expected message carries after the word Scenario.
        options.source = "s.json";
        EXPECT_EQ(ScenarioRunner::Run(nlohmann::json::parse(r.json), trace, options), ScenarioRunner::MALFORMED);
        // Comparing the whole list also proves that a malformed scenario logs exactly one error.
        EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{std::string("Scenario s.json: ") + r.expected});
    }
}

// Here the text goes to a file as it stands and is not parsed by the test first. That lets a row
// hold 1e400, which is too large for a double and which the JSON library refuses while parsing.
TEST(ReaderErrors, Preferences) {
    const Row rows[] = {
        {R"({"GlobalLevelIndex": 3000000000})",
         "GlobalLevelIndex: must be a whole number from -2147483648 to 2147483647, not 3000000000"},
        {R"({"GlobalLevelIndex": "three"})", "GlobalLevelIndex: must be a whole number"},
        {R"({"GlobalLevelIndex": 1e400})", "GlobalLevelIndex: malformed JSON"},
        {R"([1])", "must be an object, not [1]"},
    };
    TemporaryDataFolder folder("huddle-prefs-errors");
    const std::string file = folder.path + "/prefs.json";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
        // the file closed before the preferences are opened. Opening it for writing also empties
        // it, so no text from the row before remains.
        std::ofstream(file) << r.json;
        LogCapture log;
        Prefs::Open(folder.path);
        auto warnings = log.Texts(LogLevel::Warning);
        // This stops the test when there is no warning, since the next line reads the first one.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file + ": " + r.expected), std::string::npos) << warnings[0];
        // A refused file must leave no preferences at all, neither from this row nor from an
        // earlier one.
        EXPECT_TRUE(Prefs::All().empty());
    }
    // The preferences are shared by the whole process, so they are opened again on the
    // application's own data path; otherwise later code would go on using this test's temporary
    // folder.
    Prefs::Open(Application::DataPath());
}

}  // namespace
