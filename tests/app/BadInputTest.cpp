// Bad input, as a careless level designer or a damaged phone gives it, through the real game
// binary: one row per class of fault. Each row breaks a copy of the bundled assets or a data
// folder, runs the game (validate, headless play or a scenario) and asserts that the process
// exits by itself, that its output names the file and the field with what was expected, and
// that no good file was changed.
//
// HUDDLE_BAD_INPUT_BINARY runs the table against another build of the game (an older one, to
// see each row fail there).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one shell command left behind. The defaults are also the answer when the pipe cannot be
// opened: not exited, code -1 and no output, so a command that never started fails the exit check
// in Check.
struct RunResult {
    bool exited = false;  // false: killed by a signal (an abort, a stack overflow)
    // The exit status as the shell gave it, or -1 where the shell itself did not exit normally. It
    // stays raw even when exited is false: a run stopped by `timeout` has code 124.
    int code = -1;
    std::string output;
};

// Runs the command through the shell and blocks until its output ends. The exit status and the
// text come back together, so a row can check both.
RunResult RunCommand(const std::string& command) {
    RunResult run;
    // The redirection is added to the end of the text, so in a list such as "a; b" it covers b
    // alone. Rows with a shell prefix still have the game's errors captured, because the game is
    // the last command there.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    // The pipe is read to its end before pclose; a child that fills an unread pipe would otherwise
    // block and never finish. Appending by count keeps any NUL bytes in the output.
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // `timeout` and the shell report a child's death by signal as 124 or 128 + signal.
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) < 124;
    // Codes 0 to 123 count as an exit of the process's own. An abort shows as 134 (128 + 6) and a
    // binary that cannot be found as 127, so both leave exited false while the code still tells
    // which it was.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads the bytes as they are, with no line-end translation. A missing file gives an empty string,
// the same as an empty file, so a test for existence needs fs::exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders and replaces any file already there. Rows use the folder creation
// too: writing "slot/keep" makes a folder named slot. A folder that cannot be made throws.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every regular file under `root` with its content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // An ordered map from path to content, so two snapshots compare with == and show a changed,
    // lost or added file.
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code forms keep the walk from throwing; an error ends it and what was gathered so
    // far is returned. Symlinked folders are not entered, which is the iterator's default.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links and special files are left out. One row plants a link that points to itself, and
        // another plants FIFOs, where opening one to read would block until a writer came.
        std::error_code e;
        if (it->is_symlink(e) || !it->is_regular_file(e)) continue;
        // Keys are relative to root, so "prefs.json" in a row's mayChange matches the key as it
        // stands.
        files[fs::relative(it->path(), root).string()] = ReadFile(it->path());
    }
    return files;
}

// Declared ahead because the two types need each other: Row's functions take a BadInput&, and
// BadInput::Check takes a Row.
class BadInput;

// One class of fault: how to break the copy, what to run, what the output must name.
struct Row {
    // Put in the failure message through SCOPED_TRACE, which is how a failed check tells which row
    // it came from.
    const char* fault;
    // Runs on the fresh copy before the snapshots are taken, so the damage it does is part of the
    // "before" state. It must hold a function, since Check calls it without a test; rows with
    // nothing to break pass an empty lambda.
    std::function<void(BadInput&)> breakIt;
    // May hold the words SCENARIO, TRACE, RECORDING and @ROOT@, which Check replaces with paths of
    // the row's own folder.
    std::string command;                 // after the binary and its folders
    // Each part must occur somewhere in the joined stdout and stderr; their order does not matter.
    // An empty list leaves the checking to extra.
    std::vector<std::string> expected;   // parts of the output: file, field, what was expected
    // Compared as whole relative paths, not patterns. A file the game creates during the run need
    // not be listed, since Check looks only at those that were there before.
    std::vector<std::string> mayChange;  // files the game may rewrite (relative to the data folder)
    // Called last, when set. Exit codes are checked here, because Check itself asks only that the
    // process ended by itself.
    std::function<void(BadInput&, const RunResult&)> extra;  // further checks of the row
    // Placed directly before the `timeout` command with nothing between, so it must end in "; " or
    // in a program that runs the rest as its arguments, as setpriv and faketime do.
    std::string shell;  // shell commands run before the binary (limits, a clock, a user)
    // For rows about how the game finds its data folder, where a --data-dir added by Huddle()
    // would hide the fault.
    bool bare = false;  // the binary without a data folder of its own
};

// The fixture: one temporary folder with a copy of the assets, an empty data folder and room
// beside them for scenarios, traces and recordings. Check rebuilds it for each row, so no row sees
// another's damage.
class BadInput : public ::testing::Test {
public:
    // Set anew by each SetUp under a new random folder name. A row's functions must read them from
    // the BadInput& they get, since a path taken earlier points to a deleted folder.
    fs::path assets, data, scenario;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "huddle-bad-input-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer
        // with its own terminating NUL, not the string's constant data.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        _root = buffer.data();
        assets = _root / "assets";
        data = _root / "data";
        scenario = _root / "scenario.json";
        // Rows damage this copy; the source assets are read and not written, so the next row can
        // start from whole files again.
        fs::copy(HUDDLE_SOURCE_ASSETS_DIR, assets, fs::copy_options::recursive);
        fs::create_directories(data);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form keeps a failed clean-up from throwing out of TearDown. Links are
        // removed as links, not followed.
        fs::remove_all(_root, ec);
    }

    // The game on the copied assets, with no data folder of its own.
    std::string BareHuddle() const {
        // An environment variable that is set but empty counts as not set, and the binary built
        // with the tests is used.
        const char* other = std::getenv("HUDDLE_BAD_INPUT_BINARY");
        std::string binary = other && *other ? other : HUDDLE_BINARY;
        // The limit turns a hang into exit code 124 after 120 seconds, which RunCommand reports as
        // not exited. The quotes let paths hold spaces, and the last space lets the row's command
        // be appended directly.
        return "timeout 120 '" + binary + "' --assets '" + assets.string() + "' ";
    }
    std::string Huddle() const { return BareHuddle() + "--data-dir '" + data.string() + "' "; }

    // The folder holding the assets, the data folder and whatever a row adds.
    const fs::path& Root() const { return _root; }

    // Where the commands' TRACE goes.
    fs::path Trace() const { return data.parent_path() / "trace.jsonl"; }

    // Levels the bundled catalogue lists, by file.
    std::string Level(const std::string& name) const {
        return (assets / "levels" / (name + ".json")).string();
    }

    // Breaks a fresh copy as the row says, runs it and checks what the row expects.
    void Check(const Row& row) {
        SCOPED_TRACE(row.fault);
        // The test framework calls SetUp and TearDown once per test, not once per row, so they are
        // called here by hand. The first row discards the folder made for the test, and the last
        // row's folder is removed by the framework's own TearDown.
        TearDown();
        SetUp();
        // A failed ASSERT inside breakIt returns from that lambda alone, so the command below
        // still runs; the failure is recorded all the same.
        row.breakIt(*this);
        // Taken after the damage and before the run, so a difference later on is the game's doing
        // and not the row's.
        auto assetsBefore = Snapshot(assets);
        auto dataBefore = Snapshot(data);

        // The order is the shell prefix, then `timeout` with the binary and its folders, then the
        // row's arguments. The words are replaced after joining, so the prefix can use @ROOT@ too.
        std::string command = row.shell + (row.bare ? BareHuddle() : Huddle()) + row.command;
        // Replaces each occurrence of the key. The search goes on behind the inserted value, so a
        // value that contains its own key cannot make the loop run for ever.
        auto put = [&](const std::string& key, const std::string& value) {
            for (size_t at = command.find(key); at != std::string::npos;
                 at = command.find(key, at + value.size()))
                command.replace(at, key.size(), value);
        };
        // These three values bring their own quotes, so rows write the words bare. @ROOT@ is put
        // in without quotes, which lets a row add to it, as in @ROOT@/report.html, or quote the
        // whole path itself.
        put("SCENARIO", "'" + scenario.string() + "'");
        put("TRACE", "'" + Trace().string() + "'");
        put("RECORDING", "'" + (data.parent_path() / "session.rec").string() + "'");
        put("@ROOT@", Root().string());
        RunResult run = RunCommand(command);

        // The exit code is left open here, since some faults must end the run with an error while
        // others must let play go on.
        EXPECT_TRUE(run.exited) << "the process must end by itself, code " << run.code << "\n" << run.output;
        for (const std::string& part : row.expected)
            EXPECT_NE(run.output.find(part), std::string::npos) << "missing: " << part << "\n" << run.output;
        // A bound in bytes on the whole output. It catches a message repeated for each frame or
        // card, which a search for the expected parts would pass.
        EXPECT_LT(run.output.size(), 200000u) << "one error per problem, not a flood";
        // The maps are compared whole, so a new file among the assets fails this as well as a
        // changed one. The data folder below is judged file by file, because the game may add
        // files there.
        EXPECT_EQ(Snapshot(assets), assetsBefore) << "the game never writes its assets";
        auto dataAfter = Snapshot(data);
        // Walks the files that were there before the run: each must still exist with the same
        // bytes unless the row lists it.
        for (const auto& [file, content] : dataBefore) {
            bool mayChange = false;
            for (const std::string& m : row.mayChange) mayChange = mayChange || file == m;
            if (mayChange) continue;
            auto it = dataAfter.find(file);
            EXPECT_TRUE(it != dataAfter.end() && it->second == content) << file << " was changed or lost";
        }
        // Runs even when a check above failed, as those are EXPECTs, so one run of the test shows
        // a row's problems together.
        if (row.extra) row.extra(*this, run);
    }

private:
    // Holds whatever a row makes, including the trace and the recording that lie beside the data
    // folder, so removing it clears up the row.
    fs::path _root;
};

// Brackets opened and closed to the given depth: Nested(3) is "[[[]]]". The text is well-formed
// JSON, so its depth is the one thing wrong with it.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// A scenario on one still board: three blue cards placed, popped by a tap, the board refilled
// with red cards from the pool, then a late tap on a popped card's id.
const char* LateTapScenario = R"({
  "levels": { "T": { "seed": 3, "boardCardCount": 0, "maxMoveCount": 9, "levelEnvironmentTemplate": "Board",
      "cardSpawnDatas": [{ "cardData": { "type": "Default", "value": "Red" } }],
      "objectives": [{ "cardData": { "type": "Default", "value": "Blue" }, "targetAmount": 30 }] } },
  "catalogue": ["T"],
  "physics": { "gravity": [0, 0] },
  "actions": [
    { "at": 0.1, "play": 0 },
    { "at": 0.2, "place": { "id": "b0", "type": "Default", "value": "Blue", "position": [-1, 8] } },
    { "at": 0.2, "place": { "id": "b1", "type": "Default", "value": "Blue", "position": [0, 8] } },
    { "at": 0.2, "place": { "id": "b2", "type": "Default", "value": "Blue", "position": [1, 8] } },
    { "at": 4.0, "tap": "b1" },
    { "at": 6.0, "tap": "b1" }
  ],
  "until": 7
})";

// One level won by one tap, with a wallet already full and a star count no win can give.
const char* FullWalletWinScenario = R"({
  "levels": { "QuickWin": { "seed": 3, "boardCardCount": 0, "maxMoveCount": 2, "levelEnvironmentTemplate": "Board",
      "cardSpawnDatas": [{ "cardData": { "type": "Default", "value": "Red" } }],
      "objectives": [{ "cardData": { "type": "Default", "value": "Blue" }, "targetAmount": 3 }] } },
  "catalogue": ["QuickWin"],
  "prefs": { "Coins": 2147483647, "ProgressionData_QuickWin__StarCount": 7 },
  "physics": { "gravity": [0, 0] },
  "actions": [
    { "at": 0.1, "play": 0 },
    { "at": 0.2, "place": { "id": "b0", "type": "Default", "value": "Blue", "position": [-1, 8] } },
    { "at": 0.2, "place": { "id": "b1", "type": "Default", "value": "Blue", "position": [0, 8] } },
    { "at": 0.2, "place": { "id": "b2", "type": "Default", "value": "Blue", "position": [1, 8] } },
    { "at": 4.0, "tap": "b1" }
  ],
  "until": 11
})";

// The "final" line of a scenario trace.
nlohmann::json FinalLine(const fs::path& trace) {
    std::ifstream in(trace);
    std::string line, last;
    // Keeps the last line that holds the word in quotes, so an earlier one with the same text does
    // not count.
    while (std::getline(in, line))
        if (line.find("\"final\"") != std::string::npos) last = line;
    // Parsing is told not to throw. A missing trace leaves `last` empty, the parse gives a
    // discarded value, and the caller gets an empty object whose value() calls return their
    // defaults; its checks then fail with a readable message.
    auto j = nlohmann::json::parse(last, nullptr, false);
    return j.is_object() && j.contains("final") ? j["final"] : nlohmann::json::object();
}

TEST_F(BadInput, EveryClassOfFaultGivesOneClearErrorAndLosesNothing) {
    // The row's fault is a scenario, written as given.
    auto scenarioOf = [](const char* text) { return [text](BadInput& t) { WriteFile(t.scenario, text); }; };
    // A row whose scenario plays to its end (code 0) with a further check of what it left.
    auto playedScenario = [&](const char* fault, const char* text, std::vector<std::string> expected,
                              std::function<void(BadInput&)> check) {
        // The fields are given in the order of Row, so the {} stands for mayChange, and shell and
        // bare keep their defaults.
        return Row{fault,
                   scenarioOf(text),
                   "scenario SCENARIO --out TRACE",
                   std::move(expected),
                   {},
                   [check](BadInput& t, const RunResult& run) {
                       // An EXPECT, so the row's own check still runs and reports after a wrong
                       // exit code.
                       EXPECT_EQ(run.code, 0) << run.output;
                       check(t);
                   }};
    };
    // A failed write must end the run with an error, not success.
    auto failed = [](BadInput&, const RunResult& run) { EXPECT_NE(run.code, 0) << run.output; };
    // Each entry fills Row's fields by position. An empty {} in the middle stands for a list that
    // is not needed, so that a later field can be reached; adding a field to Row anywhere but at
    // its end shifts the meaning of these entries.
    const Row rows[] = {
        {"a number a float cannot hold",
         [](BadInput& t) {
             // 1e400 is beyond even a double, whose largest value is about 1.8e308, so the number
             // is refused while the text is parsed and not by a range check on the field.
             WriteFile(t.Level("Level01"), R"({"seed": 1, "delayBeforeInitialSpawn": 1e400})");
         },
         "validate",
         {"Level01.json: delayBeforeInitialSpawn: malformed JSON", "number overflow"}},
        {"an integer beyond 64 bits",
         [](BadInput& t) { WriteFile(t.Level("Level01"), R"({"seed": 123456789012345678901234567890})"); },
         "validate",
         {"Level01.json: seed: malformed JSON: the whole number 123456789012345678901234567890 does not "
          "fit"}},
        {"an integer narrowed silently (a huge level index)",
         [](BadInput& t) {
             // 4294967296 is 2 to the power 32. Cut to 32 bits it becomes 0, a valid index, and
             // level 0 would play with no error at all.
             WriteFile(t.scenario, R"({"actions": [{"at": 0, "play": 4294967296}], "until": 1})");
         },
         "scenario SCENARIO",
         {"scenario.json: actions[0].play: must be a whole number from 0 to 9999, not 4294967296"}},
        {"nesting deep enough to overflow the stack",
         [](BadInput& t) { WriteFile(t.Level("Level01"), "{\"seed\": " + Nested(200000) + "}"); },
         "validate",
         {"Level01.json: seed", "nested deeper than 64 levels"}},
        {"a byte that is not UTF-8, quoted into the trace",
         [](BadInput& t) {
             // A lone byte E9 followed by a plain letter is not valid UTF-8. The C++ escape ends
             // before "r", which is no hex digit. The message that quotes this byte also goes to
             // the trace, where it must appear as the text \xE9.
             WriteFile(t.Level("Level01"), "{\"levelEnvironmentTemplate\": \"Bo\xE9rd\"}");
             WriteFile(t.scenario, R"({"catalogue": ["Level01"], "until": 1})");
         },
         "scenario SCENARIO --out TRACE",
         {"Level01.json: levelEnvironmentTemplate: malformed JSON", "\\xE9"},
         {},
         [](BadInput& t, const RunResult&) {
             // Every line of the trace is still JSON.
             std::ifstream in(t.Trace());
             std::string line;
             int lines = 0;
             while (std::getline(in, line)) {
                 ++lines;
                 // Parsing throws on a malformed line, so a raw byte copied into the trace shows
                 // here with the line that holds it.
                 EXPECT_NO_THROW({
                     auto parsed = nlohmann::json::parse(line);
                     (void)parsed;
                 }) << line;
             }
             // Without this, a missing or empty trace would pass, since the loop above would check
             // nothing.
             EXPECT_GT(lines, 0);
         }},
        {"a symlink loop in the assets",
         [](BadInput& t) { fs::create_symlink("Loop.json", t.assets / "levels" / "Loop.json"); },
         "validate",
         {"levels/Loop.json", "cannot be read"}},
        {"a folder where a file should be",
         [](BadInput& t) { fs::create_directories(t.assets / "environments" / "Yard.json"); },
         "validate",
         {"environments/Yard.json", "not a regular file"}},
        {"a card radius near the float limit",
         [](BadInput& t) {
             std::string text = ReadFile(t.assets / "cards" / "default.json");
             // 13 is the length of the text searched for. The edit relies on the bundled file
             // holding exactly that text: if it is not found, replace throws. 3e38 still fits a
             // float, whose limit is about 3.4e38, so the range check has to refuse it.
             text.replace(text.find("\"radius\": 0.5"), 13, "\"radius\": 3e38");
             WriteFile(t.assets / "cards" / "default.json", text);
         },
         "validate",
         {"cards/default.json: capsule.radius: must be a number from 0.01 to 100, not 3e+38"}},
        {"a position of 1e300 in an environment",
         [](BadInput& t) {
             // 1e300 fits a double but not a float, so it has to be caught before the value is
             // narrowed.
             WriteFile(t.assets / "environments" / "Board.json", R"({"position": [0, 0, 1e300]})");
         },
         "play --headless --frames 30",
         {"environments/Board.json: position[2]: must be a number from -1000 to 1000, not 1e+300"}},
        {"a board card count of two billion",
         [](BadInput& t) { WriteFile(t.Level("Level01"), R"({"boardCardCount": 2000000000})"); },
         "play --headless --frames 30",
         {"Level01.json: boardCardCount: must be a whole number from 0 to 1000, not 2000000000"}},
        {"spawn caps whose sum overflows the validator",
         [](BadInput& t) {
             // Each cap fits a 32-bit integer, but their sum of 4000000000 does not, as the limit
             // is 2147483647. The range check on the single field has to come before any adding
             // up.
             WriteFile(t.Level("Level01"), R"({"cardSpawnDatas": [
                 {"cardData": {"type": "Default", "value": "Blue"}, "maxSpawnCount": 2000000000},
                 {"cardData": {"type": "Default", "value": "Blue"}, "maxSpawnCount": 2000000000}],
               "objectives": [{"cardData": {"type": "Default", "value": "Blue"}, "targetAmount": 5}]})");
         },
         "validate",
         {"Level01.json: cardSpawnDatas[0].maxSpawnCount: must be a whole number from 0 to 100000"}},
        {"a bad settings asset, reported for every card spawned",
         [](BadInput& t) { WriteFile(t.assets / "GameSettings.json", R"({"MaxVelocity": "fast"})"); },
         "play --headless --frames 60",
         {"GameSettings.json: MaxVelocity: must be a number from 0.001 to 1000, not \"fast\""},
         {"prefs.json"},
         [](BadInput&, const RunResult& run) {
             // Counts the message by searching on from one character past the last hit. Exactly
             // one is right: none would mean the fault went unreported, and more would mean it was
             // repeated.
             size_t count = 0;
             for (size_t at = run.output.find("Couldn't get instance of GameSettings");
                  at != std::string::npos;
                  at = run.output.find("Couldn't get instance of GameSettings", at + 1))
                 ++count;
             EXPECT_EQ(count, 1u) << "one error per problem, once";
         }},
        {"a second corrupt preference file",
         [](BadInput& t) {
             // The usual name for a set-aside file is taken, so the game has to move on to the
             // next one and not overwrite what an earlier run kept.
             WriteFile(t.data / "prefs.json.corrupt", "the first one");
             WriteFile(t.data / "prefs.json", "{\"GlobalLevelIndex\": ");
         },
         "play --headless --frames 5",
         {"prefs.json is unreadable", "GlobalLevelIndex: malformed JSON", "kept aside as",
          "prefs.json.corrupt.2"},
         {"prefs.json"},
         [](BadInput& t, const RunResult&) {
             // Both files are compared in full: the older one is untouched and the newer one holds
             // the damaged text exactly as it was.
             EXPECT_EQ(ReadFile(t.data / "prefs.json.corrupt"), "the first one");
             EXPECT_EQ(ReadFile(t.data / "prefs.json.corrupt.2"), "{\"GlobalLevelIndex\": ");
         }},
        {"a corrupt preference file that cannot be set aside",
         [](BadInput& t) {
             // Fills ten names: n = 1 gives prefs.json.corrupt, and 2 to 10 give
             // prefs.json.corrupt.2 to prefs.json.corrupt.10. Each is a folder with a file inside,
             // and a file cannot be renamed over a folder.
             for (int n = 1; n <= 10; ++n) {
                 fs::path slot = t.data / (n == 1 ? std::string("prefs.json.corrupt")
                                                  : "prefs.json.corrupt." + std::to_string(n));
                 WriteFile(slot / "keep", "a folder in the way");
             }
             WriteFile(t.data / "prefs.json", "[");
         },
         "play --headless --frames 5",
         {"prefs.json is unreadable", "could not be kept aside", "the next save replaces it"},
         {"prefs.json"}},
        {"a saved level index outside the catalogue",
         [](BadInput& t) { WriteFile(t.data / "prefs.json", R"({"LastLoadedLevelIndex": 4000})"); },
         "-v play --headless --frames 5",
         {"the last played level 4000 is not in the catalogue", "Orbel: Loading level"},
         {"prefs.json"}},
        {"wrong types in the scene settings' sections",
         [](BadInput& t) {
             auto scene = nlohmann::json::parse(ReadFile(t.assets / "scene.json"));
             // One section gets the wrong type, and the rest of the file keeps its values through
             // the parse and dump, so the error can come from this section alone.
             scene["levelController"] = nlohmann::json::array();
             WriteFile(t.assets / "scene.json", scene.dump(2));
         },
         "validate",
         {"scene.json: levelController: must be an object, not []"}},
        {"an unknown key in the catalogue",
         [](BadInput& t) {
             std::string text = ReadFile(t.assets / "levels" / "catalogue.json");
             // Puts the extra key right after the first brace. The comma at its end relies on the
             // catalogue having another key after it.
             text.replace(text.find('{'), 1, "{\"level\": [],");
             WriteFile(t.assets / "levels" / "catalogue.json", text);
         },
         "validate",
         {"levels/catalogue.json: level: unknown field"}},
        {"a negative level index in the preferences (and one beyond any catalogue)",
         [](BadInput& t) {
             // -1 lies below the range of its field, and 2147483647 is the largest 32-bit integer,
             // where adding one would wrap round.
             WriteFile(t.data / "prefs.json",
                       R"({"GlobalLevelIndex": -1, "LastLoadedLevelIndex": 2147483647})");
         },
         "play --headless --frames 30",
         {"Preference GlobalLevelIndex holds -1, outside 0 to 10000; it reads as its default 0.",
          "Preference LastLoadedLevelIndex holds 2147483647"},
         {"prefs.json"},
         [](BadInput& t, const RunResult& run) {
             EXPECT_EQ(run.code, 0);
             // A value out of range is not a damaged file: the file must not be set aside, as that
             // would drop the player's other keys with it.
             EXPECT_FALSE(fs::exists(t.data / "prefs.json.corrupt")) << "the other keys are kept";
         }},
        playedScenario("a win with the wallet at the integer limit, and a scenario's star count out of range",
                       FullWalletWinScenario,
                       {"Preference ProgressionData_QuickWin__StarCount holds 7, outside 0 to 3"},
                       [](BadInput& t) {
                           nlohmann::json final = FinalLine(t.Trace());
                           // A trace without a final line gives the default "", so the check fails
                           // here and does not throw.
                           EXPECT_EQ(final.value("state", ""), "EndWin");
                           nlohmann::json prefs = final.value("prefs", nlohmann::json::object());
                           // One coin more would wrap a 32-bit integer to a negative number, so
                           // the sum has to stop at the limit.
                           EXPECT_EQ(prefs.value("Coins", 0), 2147483647) << "coins saturate, never wrap";
                           // The stored 7 read as none: the win keeps the 2 stars it earned.
                           EXPECT_EQ(prefs.value("ProgressionData_QuickWin__StarCount", 0), 2);
                       }),
        {"a recording written to a full device",
         [](BadInput&) {},
         "play --headless --frames 10 --record /dev/full",
         {"Cannot write the recording: /dev/full: No space left on device"},
         {"prefs.json"},
         failed},
        {"a scenario trace written to a full device",
         scenarioOf(FullWalletWinScenario),
         "scenario SCENARIO --out /dev/full",
         {"Cannot write the trace: /dev/full: No space left on device"},
         {},
         failed},
        {"an autoplayer's scenario written to a full device",
         [](BadInput&) {},
         "autoplay --level 0 --jobs 0 --scenario-out /dev/full",
         {"Autoplay: cannot write the scenario: /dev/full: No space left on device"},
         {},
         failed},
        {"a replay's trace written to a full device",
         [](BadInput& t) {
             // Makes a real recording first, at the path that RECORDING stands for in the command.
             // It runs before the snapshots, so the files this first play leaves in the data
             // folder are part of what the replay must not change.
             RunResult recorded = RunCommand(t.Huddle() + "play --headless --frames 20 --level 0 --record '" +
                                             (t.data.parent_path() / "session.rec").string() + "'");
             ASSERT_EQ(recorded.code, 0) << recorded.output;
         },
         "replay RECORDING --trace-out /dev/full",
         {"Replay: cannot write the trace: /dev/full: No space left on device"},
         {},
         failed},
        {"a report appended to a file at the size limit (a full disk)",
         [](BadInput& t) {
             // Whole report lines up to 30 bytes short of 8 KiB; the shell then caps files at 8 KiB
             // (sh counts the limit in blocks of 512 bytes).
             std::string line =
                 R"({"report":"LevelStarted","levelKey":"x","utc":"2026-12-25T17:25:33.065Z"})";
             // The target is 8162 bytes. A line with its newline is 74 bytes, so the loop stops
             // after 110 lines at 8140; 21 "x" and a newline fill the rest. As the loop stops
             // below the target, the count of "x" cannot go below zero.
             std::string text;
             while (text.size() + line.size() + 1 < 8192 - 30) text += line + "\n";
             text += std::string(8192 - 30 - text.size() - 1, 'x') + "\n";
             // The row's shell prefix ignores XFSZ, the signal for passing the size limit, and the
             // game inherits that. A write past 16 blocks of 512 bytes then fails with an error
             // and does not kill the process.
             WriteFile(t.data / "analytics.jsonl", text);
         },
         "play --headless --frames 30 --level 0",
         {"Cannot write analytics report to", "analytics.jsonl: File too large"},
         {"prefs.json", "analytics.jsonl"},
         [](BadInput& t, const RunResult&) {
             std::string text = ReadFile(t.data / "analytics.jsonl");
             // Only 30 bytes were free, less than a report line, so part of one may reach the file
             // before the write fails. The size shows that this part was taken away again.
             EXPECT_EQ(text.size(), 8192u - 30) << "nothing of the report that did not fit is left";
             EXPECT_EQ(text.back(), '\n');
         },
         "trap '' XFSZ; ulimit -f 16; "},
        {"a second corrupt notification schedule",
         [](BadInput& t) {
             WriteFile(t.data / "notifications.json.corrupt", "the first one");
             // Well-formed JSON with a number where a text belongs, so the schedule is set aside
             // for a wrong type and not just for broken syntax.
             WriteFile(t.data / "notifications.json", R"({"pending": [{"title": 5}]})");
         },
         "play --headless --frames 5",
         {"notifications.json is unreadable", "pending[0].title: must be a text",
          "notifications.json.corrupt.2"},
         {"prefs.json", "notifications.json"},
         [](BadInput& t, const RunResult&) {
             EXPECT_EQ(ReadFile(t.data / "notifications.json.corrupt"), "the first one");
             EXPECT_EQ(ReadFile(t.data / "notifications.json.corrupt.2"), R"({"pending": [{"title": 5}]})");
         }},
        {"a page that includes itself, and pages that include each other with fan-out",
         [](BadInput& t) {
             // A list of four children that include the same page, so the number of pages grows
             // fourfold with each level of includes.
             auto four = [](const std::string& include) {
                 nlohmann::json child = {{"include", include}};
                 return nlohmann::json::array({child, child, child, child});
             };
             // The page includes itself, so following it without a check for cycles would never
             // end.
             WriteFile(t.assets / "ui" / "pages" / "loop.json",
                       nlohmann::json{{"name", "Loop"}, {"children", four("pages/loop")}}.dump());
             // fan0 includes fan1 and so on to fan12, a chain of twelve includes where eight are
             // allowed. Seven levels of four already make 4^7 = 16384 pages, past the limit of
             // 10000 objects, so both limits are met.
             for (int i = 0; i < 12; ++i)
                 WriteFile(
                     t.assets / "ui" / "pages" / ("fan" + std::to_string(i) + ".json"),
                     nlohmann::json{{"name", "Fan"}, {"children", four("pages/fan" + std::to_string(i + 1))}}
                         .dump());
             WriteFile(t.assets / "ui" / "pages" / "fan12.json", R"({"name": "Leaf"})");
         },
         "validate",
         {"pages/loop.json: Loop/children[0].include: documents include each other in a cycle: ",
          "pages/loop.json → ", "include: documents include each other more than 8 deep",
          "the page grows beyond 10000 objects with its includes"}},
        {"an included page whose name is a number",
         [](BadInput& t) {
             // The fault lies in the included page, and the message must name that file and not
             // the one that includes it.
             WriteFile(t.assets / "ui" / "pages" / "named.json", R"({"name": 5})");
             WriteFile(t.assets / "ui" / "pages" / "usesnamed.json",
                       R"({"name": "UsesNamed", "children": [{"include": "pages/named"}]})");
         },
         "validate",
         {"ui/pages/named.json: pages/named.name: must be a text, not 5"},
         {},
         [](BadInput&, const RunResult& run) {
             // This text would mean that the wrong type ended the whole validation, leaving the
             // files after it without a check.
             EXPECT_EQ(run.output.find("validation stopped"), std::string::npos)
                 << "the other files are checked";
         }},
        {"a field of the wrong kind in the backgrounds file, played",
         [](BadInput& t) {
             auto skins = nlohmann::json::parse(ReadFile(t.assets / "skins" / "Backgrounds.json"));
             skins["backgrounds"][0]["props"][0]["name"] = 5;
             WriteFile(t.assets / "skins" / "Backgrounds.json", skins.dump(1));
         },
         "play --headless --frames 30",
         {"skins/Backgrounds.json: backgrounds[0].props[0].name: must be a text, not 5"},
         {"prefs.json"}},
        {"bad backgrounds and a bad effect, validated with the rest",
         [](BadInput& t) {
             // Three files of different kinds are broken at once: the backgrounds, an effect and a
             // level. One run of validate has to report them all, so the first fault must not end
             // it.
             auto skins = nlohmann::json::parse(ReadFile(t.assets / "skins" / "Backgrounds.json"));
             skins["backgrounds"][1]["sky"] = nlohmann::json::array({1, 2});
             WriteFile(t.assets / "skins" / "Backgrounds.json", skins.dump(1));
             auto pop = nlohmann::json::parse(ReadFile(t.assets / "effects" / "pop_default.json"));
             pop["rateOverTime"] = 1e30;
             WriteFile(t.assets / "effects" / "pop_default.json", pop.dump(1));
             WriteFile(t.Level("Level01"), R"({"boardCardCount": -1})");
         },
         "validate",
         {"skins/Backgrounds.json: backgrounds[1].sky: must be a colour",
          "effects/pop_default.json: rateOverTime: must be a number from 0 to 10000, not 1e+30",
          "Level01.json: boardCardCount: must be a whole number from 0 to 1000"}},
        {"a recording whose header is nested a few hundred thousand deep",
         [](BadInput& t) {
             // The first line of a recording is its header. The depth sits in a known field, so
             // the message can name both the line and the field.
             WriteFile(t.data.parent_path() / "session.rec",
                       R"({"recording": "huddle", "format": )" + Nested(300000) + "}\n");
         },
         "replay RECORDING",
         {"session.rec line 1: format", "nested deeper than 64 levels"},
         {},
         failed},
        {"a recording frame number beyond the integer range",
         [](BadInput& t) {
             WriteFile(
                 t.data.parent_path() / "session.rec",
                 R"({"recording": "huddle", "format": 1, "version": "v", "build": "b", "assets": "a",)"
                 R"( "screen": [720, 1280], "level": 0, "autoPilot": false, "window": false, "prefs": {}})"
                 "\n"
                 R"({"f": 4294967296, "dt": 0.016})"
                 "\n");
         },
         "replay RECORDING",
         {"session.rec line 2: f: must be a whole number from 0 to 2147483647, not 4294967296"},
         {},
         failed},
        {"FIFOs where the data folder's schedule and reports should be",
         [](BadInput& t) {
             // Opening a FIFO to read waits for a writer, and none ever comes here. The game has
             // to look at the kind of file before it opens it, or the run would hang until
             // `timeout` stops it.
             ASSERT_EQ(::mkfifo((t.data / "notifications.json").c_str(), 0600), 0);
             ASSERT_EQ(::mkfifo((t.data / "analytics.jsonl").c_str(), 0600), 0);
         },
         "play --headless --frames 30 --level 0",
         {"notifications.json is unreadable", "not a regular file", "Cannot write analytics report to",
          "analytics.jsonl"},
         {"prefs.json"},
         [](BadInput&, const RunResult& run) { EXPECT_EQ(run.code, 0) << "play goes on without them"; }},
        {"a frame count below 1",
         [](BadInput&) {},
         "play --headless --frames 0",
         {"--frames: Value 0 not in range 1 to"},
         {},
         failed},
        {"insets larger than the screen",
         [](BadInput&) {},
         "--safe-area 5000,10 play --headless --frames 3",
         {"--safe-area: insets 5000,10,0,0 leave nothing of the 720x1280 screen"},
         {},
         failed},
        {"an isolated autoplay whose every worker is stopped",
         [](BadInput&) {},
         "autoplay --level 0 --runs 2 --jobs 2 --isolate --job-timeout 0.001",
         {"Autoplay: level 0, seed 1 (greedy): the worker hung"},
         {},
         failed},
        {"ten thousand drags at once",
         [](BadInput& t) {
             // Borrows the level of the other scenario and replaces its actions, so no blue cards
             // are placed and no tap is made.
             nlohmann::json s = nlohmann::json::parse(FullWalletWinScenario);
             s.erase("prefs");
             // array() makes this a list with one object in it, the action that starts the level;
             // the drags are added behind it.
             nlohmann::json actions = nlohmann::json::array({{{"at", 0.1}, {"play", 0}}});
             // The drags start between 0.5 and 1.4999 seconds and last 2 seconds each, so the
             // first is still going when the last begins and all ten thousand overlap. The last
             // ends before 3.5, inside the 4 seconds played.
             for (int i = 0; i < 10000; ++i)
                 actions.push_back({{"at", 0.5 + i * 0.0001},
                                    {"drag", {{"from", {360, 600}}, {"to", {360, 700}}, {"seconds", 2}}}});
             s["actions"] = actions;
             s["until"] = 4;
             WriteFile(t.scenario, s.dump());
         },
         "scenario SCENARIO --out TRACE",
         {},
         {},
         [](BadInput& t, const RunResult& run) {
             EXPECT_EQ(run.code, 0) << run.output;
             // The trace must reach its final line with the level still running, which also shows
             // that the trace was written to its end.
             EXPECT_EQ(FinalLine(t.Trace()).value("state", ""), "InGame");
         }},
        playedScenario("a late tap on a card that has left the board", LateTapScenario,
                       {"card '\"b1\"' is not on the board; its tap is skipped"},
                       [](BadInput& t) {
                           std::string trace = ReadFile(t.Trace());
                           size_t clicks = 0;
                           // Counts the clicks in the trace. The scenario taps "b1" at 4.0 and
                           // again at 6.0, when the card has popped; a second hit would mean that
                           // the old id reached some card.
                           for (size_t at = trace.find("PlayerController.OnClickedCard");
                                at != std::string::npos;
                                at = trace.find("PlayerController.OnClickedCard", at + 1))
                               ++clicks;
                           EXPECT_EQ(clicks, 1u) << "only the first tap reaches a card";
                       }),
    };

    // Rows run in the order of the table, and a failed row does not stop those after it.
    for (const Row& row : rows) Check(row);
}

// The third probe's classes: the balancing tools' inputs, half-written files, signals, the data
// folder, the clock and the theme and effects files.
TEST_F(BadInput, TheToolsTrustNothingTheyReadAndLeaveNothingHalfDone) {
    // The same kind of table, with rows that also look at the files left beside the data folder,
    // which Check does not compare by itself.
    const Row rows[] = {
        {"a win band no count of runs can measure",
         [](BadInput&) {},
         "generate --like Level01 --random-wins 33-33 --runs 4 --candidates 1 --jobs 2 --out @ROOT@/made",
         {"Generate: the band cannot be met: with --runs 4 the random player's share of wins moves in steps "
          "of "
          "25% (0%, 25%, 50%, 75%, 100%), and none lies in 33%-33%"},
         {},
         [](BadInput& t, const RunResult& run) {
             // Four runs can give only 0, 25, 50, 75 or 100 percent of wins, so a band of 33 to 33
             // is refused as a bad argument with code 2.
             EXPECT_EQ(run.code, 2);
             EXPECT_EQ(run.output.find("candidate"), std::string::npos)
                 << "refused before anything is played";
             // The output folder must not appear either, so the refusal comes before anything is
             // made.
             EXPECT_FALSE(fs::exists(t.Root() / "made"));
         }},
        {"a report page cut by a full disk",
         [](BadInput&) {},
         "autoplay --level 0 --runs 2 --jobs 0 --html @ROOT@/report.html",
         {"report.html: File too large"},
         {"prefs.json"},
         [](BadInput& t, const RunResult& run) {
             EXPECT_NE(run.code, 0);
             // Looks for the name inside each file name and not for the exact file, so a temporary
             // file such as report.html with a suffix would be found too.
             for (const auto& entry : fs::directory_iterator(t.Root()))
                 EXPECT_EQ(entry.path().filename().string().find("report.html"), std::string::npos)
                     << entry.path() << ": nothing of the page is left behind";
         },
         // sh counts the limit in blocks of 512 bytes: 4 KiB, less than the page.
         "trap '' XFSZ; ulimit -f 8; "},
        {"another writer's temporary preference file in the way",
         [](BadInput& t) {
             // A folder with a file in it cannot be opened for writing or replaced by a file, so a
             // save that insisted on this name would fail.
             WriteFile(t.data / "prefs.json.tmp" / "keep", "a folder where the old name went");
         },
         "play --headless --frames 30 --level 0",
         {},
         {"prefs.json", "analytics.jsonl", "notifications.json"},
         [](BadInput& t, const RunResult& run) {
             EXPECT_EQ(run.code, 0);
             EXPECT_EQ(run.output.find("Cannot save preferences"), std::string::npos) << run.output;
             // The absence of an error is not enough: the file must be there, which shows that the
             // save found its way past the folder.
             EXPECT_TRUE(fs::exists(t.data / "prefs.json"));
         }},
        {"an empty data folder on the command line",
         [](BadInput&) {},
         "--data-dir '' play --headless --frames 5",
         {"--data-dir: needs a folder"},
         {},
         [](BadInput& t, const RunResult& run) {
             EXPECT_NE(run.code, 0);
             // The shell prefix points both HOME and XDG_DATA_HOME into the row's folder. If the
             // empty argument were taken as "not given", the default data folder would show up
             // here and not in the account of whoever runs the tests.
             EXPECT_FALSE(fs::exists(t.Root() / "home" / "huddle"))
                 << "the player's own data folder was used";
         },
         "export HOME='@ROOT@/home' XDG_DATA_HOME='@ROOT@/home'; ",
         true},
        {"no home folder at all",
         [](BadInput& t) {
             fs::create_directories(t.Root() / "started-here");
             // mkdtemp makes the folder for its owner alone. The command runs as another user, who
             // needs the execute right to pass through it to the assets and to the starting
             // folder.
             fs::permissions(t.Root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
             // Open to everyone, so the game could write here if it tried. An empty folder
             // afterwards then means that it did not try, not that it was not allowed to.
             fs::permissions(t.Root() / "started-here", fs::perms::all);
         },
         "play --headless --frames 5",
         {"No data folder for saved progress: HOME and XDG_DATA_HOME are not set and the account has no home "
          "folder; give --data-dir DIR"},
         {},
         [](BadInput& t, const RunResult& run) {
             EXPECT_EQ(run.code, 2);
             EXPECT_TRUE(fs::is_empty(t.Root() / "started-here"))
                 << "nothing is written where the game started";
         },
         // An account the system's user database does not know, so it has no home either.
         "cd '@ROOT@/started-here' && exec env -u HOME -u XDG_DATA_HOME -u HUDDLE_DATA_DIR "
         "setpriv --reuid=54321 --regid=54321 --clear-groups ",
         true},
        {"a clock past 2262",
         [](BadInput&) {},
         "play --headless --frames 30 --level 0",
         {},
         {"prefs.json", "analytics.jsonl", "notifications.json"},
         [](BadInput& t, const RunResult& run) {
             // A signed 64-bit count of nanoseconds since 1970 runs out in 2262, so a clock at
             // 2300 shows any time kept that way. Without faketime on the machine the command ends
             // with 127 and the row fails.
             EXPECT_EQ(run.code, 0) << run.output;
             std::string reports = ReadFile(t.data / "analytics.jsonl");
             // The pattern stops after the tens digit of the minutes, so a report written at any
             // time in the first ten minutes of the faked day matches.
             EXPECT_NE(reports.find(R"("utc":"2300-01-01T00:0)"), std::string::npos) << reports;
         },
         "faketime '2300-01-01 00:00:00' "},
        {"a merged part edited to hold a win of 7 stars",
         [](BadInput& t) {
             const fs::path part = t.Root() / "part.json";
             // Starts from a part made by a real run, so the changed star count is the one thing
             // wrong with the file that is merged.
             RunResult made =
                 RunCommand(t.Huddle() + "autoplay --level 1 --runs 2 --jobs 0 --shard 1/1 --out '" +
                            part.string() + "'");
             ASSERT_EQ(made.code, 0) << made.output;
             auto j = nlohmann::json::parse(ReadFile(part));
             // Changes the first run that was won and leaves the others. If no run was won,
             // nothing changes, the expected message does not come and the row fails.
             for (auto& entry : j["runs"])
                 if (entry["run"]["outcome"] == "won") {
                     entry["run"]["stars"] = 7;
                     break;
                 }
             WriteFile(part, j.dump());
         },
         "autoplay --merge @ROOT@/part.json",
         {"part.json holds a run no game can play (job ", "7 stars (a win shows 1 to 3)"},
         {},
         [](BadInput&, const RunResult& run) { EXPECT_EQ(run.code, 2); }},
        {"an empty shard",
         [](BadInput&) {},
         "autoplay --level 1 --runs 2 --jobs 0 --shard '' --out @ROOT@/part.json",
         {"--shard: '' is not I/N"},
         {},
         [](BadInput& t, const RunResult& run) {
             EXPECT_EQ(run.code, 2);
             // An empty shard must be refused as an argument and not read as "no shard", which
             // would play all the runs.
             EXPECT_EQ(run.output.find("runs in"), std::string::npos) << "nothing is played";
             EXPECT_FALSE(fs::exists(t.Root() / "part.json"));
         }},
        {"a balancing run stopped by SIGTERM",
         [](BadInput& t) { fs::create_directories(t.Root() / "tmp"); },
         "autoplay --all --runs 3 --jobs 4 > /dev/null 2>&1 & pid=$!; "
         "for i in $(seq 2000); do [ -n \"$(ls -A \"$TMPDIR\")\" ] && break; sleep 0.01; done; "
         "kill -TERM $pid; wait $pid; echo \"stopped with $?\"; ls -A \"$TMPDIR\"",
         {"stopped with 143"},
         {"prefs.json"},
         [](BadInput&, const RunResult& run) {
             // The command waits up to 20 seconds for something to appear in TMPDIR, then sends
             // SIGTERM; 143 is 128 + 15. The closing `ls` lists what is left there, so a working
             // folder that was not removed shows by its name. The game's own output goes to
             // /dev/null and cannot be mistaken for it.
             EXPECT_EQ(run.output.find("huddle-"), std::string::npos) << "folders left behind:\n"
                                                                      << run.output;
         },
         "export TMPDIR='@ROOT@/tmp'; "},
        {"a theme font size and effect fields no screen can take",
         [](BadInput& t) {
             auto theme = nlohmann::json::parse(ReadFile(t.assets / "ui" / "theme.json"));
             // 1e39 fits a double but is past the float limit of about 3.4e38, so it must be
             // refused before it is narrowed.
             theme["textStyles"]["title"]["fontSize"] = 1e39;
             WriteFile(t.assets / "ui" / "theme.json", theme.dump(1));
             auto effects = nlohmann::json::parse(ReadFile(t.assets / "effects" / "Effects.json"));
             effects["cardTypeToPooledParticleSettings"]["Bomb"]["localScale"] = 1e30;
             // The type is right but the name leads nowhere, so this is found only by looking up
             // the effect and not by checking the field alone.
             effects["endWinConfetti"]["effect"] = "Streamers";
             WriteFile(t.assets / "effects" / "Effects.json", effects.dump(1));
         },
         "validate",
         {"ui/theme.json: textStyles.title.fontSize: must be a number from 1 to 1000, not 1e+39",
          "effects/Effects.json: cardTypeToPooledParticleSettings.Bomb.localScale: must be a number from "
          "0.01 to "
          "100, not 1e+30",
          "effects/Effects.json: endWinConfetti.effect: names the effect 'Streamers', but there is no "},
         {},
         [](BadInput&, const RunResult& run) { EXPECT_EQ(run.code, 1); }},
    };
    // Each row again gets its own fresh folders, so the order of the table does not matter to the
    // results.
    for (const Row& row : rows) Check(row);
}

}  // namespace
