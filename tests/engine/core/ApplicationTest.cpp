// Data and assets folders, command-line folder flags, resources by name, random draws.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {
// mkdtemp replaces the X's in place, so it needs a writable buffer; the returned pointer leads
// into the local string and is copied into the result before that string goes.
std::string MakeTempDir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

// Restores the folders and environment a test changes.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        // Both folders are read before the test body can change them, since TearDown puts back
        // exactly these values.
        data = Application::DataPath();
        assets = Application::AssetsPath();
        tmp = MakeTempDir("huddle-app");
    }
    void TearDown() override {
        ::unsetenv("HUDDLE_DATA_DIR");
        ::unsetenv("HUDDLE_ASSETS_DIR");
        // The old folders are set again before tmp is deleted, so the process is not left pointing
        // at a removed folder. XDG_DATA_HOME is not restored here; the test that changes it does
        // so itself.
        Application::SetDataPath(data);
        Application::SetAssetsPath(assets);
        fs::remove_all(tmp);
        Log::SetConsole(true);
    }
    std::string data, assets, tmp;
};
}  // namespace

TEST_F(FolderTest, EnvironmentChoosesTheFolders) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because a later setenv may invalidate the text getenv points to. Afterwards
    // the pointer serves only to tell an unset variable from an empty one.
    std::string savedXdg = xdg ? xdg : "";
    ::setenv("HUDDLE_DATA_DIR", (tmp + "/mine").c_str(), 1);
    Application::SetDataPath("");  // forget the chosen folder, look again
    EXPECT_EQ(Application::DataPath(), tmp + "/mine");
    // The test never made this folder, so looking up the path has to create it.
    EXPECT_TRUE(fs::is_directory(tmp + "/mine"));

    ::unsetenv("HUDDLE_DATA_DIR");
    ::setenv("XDG_DATA_HOME", (tmp + "/xdg").c_str(), 1);
    Application::SetDataPath("");
    // XDG_DATA_HOME is shared by many programs, so a "huddle" folder is added below it, while
    // HUDDLE_DATA_DIR is taken as it stands.
    EXPECT_EQ(Application::DataPath(), tmp + "/xdg/huddle");
    if (xdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    ::setenv("HUDDLE_ASSETS_DIR", tmp.c_str(), 1);
    Application::SetAssetsPath("");
    EXPECT_EQ(Application::AssetsPath(), tmp);
    ::unsetenv("HUDDLE_ASSETS_DIR");
    Application::SetAssetsPath("");
    EXPECT_EQ(Application::AssetsPath(), HUDDLE_SOURCE_ASSETS_DIR);  // the bundled assets
}

TEST_F(FolderTest, CommonFlagsAreTakenOutOfTheCommandLine) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> left;
        bool ok;
        std::string dataDir, assetsDir;  // expected, when set
    };
    // A flag followed by another flag has no value: "--data-dir --assets DIR" fails, yet the
    // assets folder is still applied and both flags are removed. Longer names such as
    // "--data-directory" are not matched by their beginning, and everything from "--" on is left
    // alone.
    const std::vector<Case> cases = {
        {{"huddle", "play", "--data-dir", tmp + "/d", "--level", "3"},
         {"huddle", "play", "--level", "3"},
         true,
         tmp + "/d",
         ""},
        {{"huddle", "--assets=" + tmp, "sim"}, {"huddle", "sim"}, true, "", tmp},
        {{"huddle", "--data-dir=" + tmp + "/e", "--assets", tmp}, {"huddle"}, true, tmp + "/e", tmp},
        {{"huddle", "--data-dir"}, {"huddle"}, false, "", ""},
        {{"huddle", "--data-dir", "--assets", tmp}, {"huddle"}, false, "", tmp},
        {{"huddle", "--assets="}, {"huddle"}, false, "", ""},
        {{"huddle", "--data-directory", "x"}, {"huddle", "--data-directory", "x"}, true, "", ""},
        {{"huddle", "--", "--data-dir", "x"}, {"huddle", "--", "--data-dir", "x"}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.size() > 1 ? c.in[1] : "");
        // Each case starts from the saved folders, so an empty expectation in the table means
        // "unchanged" and not "left over from the case before".
        Application::SetDataPath(data);
        Application::SetAssetsPath(assets);
        // argv needs writable text, and its pointers lead into these strings, so storage must stay
        // unchanged until the checks are done.
        std::vector<std::string> storage = c.in;
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        LogCapture log;
        EXPECT_EQ(Application::ParseCommonArgs(argc, argv.data()), c.ok);
        EXPECT_EQ(log.Count(LogLevel::Error), c.ok ? 0 : 1);
        // The parser lowers argc and closes the gaps in argv. In the first case six arguments
        // become four, and the terminating null has to move to argv[4].
        std::vector<std::string> left(argv.begin(), argv.begin() + argc);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(argv[argc], nullptr);
        EXPECT_EQ(Application::DataPath(), c.dataDir.empty() ? data : c.dataDir);
        EXPECT_EQ(Application::AssetsPath(), c.assetsDir.empty() ? assets : c.assetsDir);
    }
}

TEST_F(FolderTest, ResourcesLoadPlainNamesWithOneClearError) {
    fs::create_directories(tmp + "/levels");
    std::ofstream(tmp + "/levels/L1.json") << R"({"name": "L1"})";
    std::ofstream(tmp + "/Broken.json") << R"({"name": )";
    Application::SetAssetsPath(tmp);

    auto level = Resources::Load("levels/L1");
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ((*level)["name"], "L1");
    EXPECT_TRUE(Resources::Exists("levels/L1"));

    struct Bad {
        std::string name, mention;
    };
    // Names that break the rules are reported in quotes as given; the first two pass the rules and
    // are reported by file path. "levels//L1" would reach the real file if it were simply joined
    // to the folder, so the name itself has to be checked.
    const std::vector<Bad> bad = {
        {"Missing", tmp + "/Missing.json"},
        {"Broken", tmp + "/Broken.json"},
        {"../secret", "'../secret'"},
        {"/etc/passwd", "'/etc/passwd'"},
        {"levels//L1", "'levels//L1'"},
        {"levels/", "'levels/'"},
        {"", "''"},
        {"L1.json", "'L1.json'"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        LogCapture log;
        EXPECT_FALSE(Resources::Load(b.name).has_value());
        // Asserted, not just expected, because the next line reads the first entry.
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_NE(log.Lines()[0].text.find(b.mention), std::string::npos) << log.Lines()[0].text;
        EXPECT_EQ(Resources::Exists(b.name), b.name == "Broken");  // there, but unreadable
    }
}

TEST_F(FolderTest, SharedDocumentsOutliveARewriteAndCopiesAreTheCallersOwn) {
    std::ofstream(tmp + "/Shared.json") << R"({"name": "first"})";
    Application::SetAssetsPath(tmp);
    std::string error;

    auto held = Resources::TryLoadShared("Shared", error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(Resources::TryLoadShared("Shared", error), held);  // read once, shared after

    auto copy = Resources::TryLoad("Shared", error);
    ASSERT_TRUE(copy.has_value());
    (*copy)["name"] = "edited";  // a caller's own copy: the shared document is untouched
    EXPECT_EQ((*Resources::TryLoadShared("Shared", error))["name"], "first");

    // The new text also differs in length, so the rewrite shows in the file's size even if both
    // writes get the same timestamp.
    std::ofstream(tmp + "/Shared.json", std::ios::trunc) << R"({"name": "second one"})";
    auto fresh = Resources::TryLoadShared("Shared", error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_EQ((*fresh)["name"], "second one");
    EXPECT_EQ((*held)["name"], "first");  // still whole for whoever kept it

    fs::remove(tmp + "/Shared.json");
    // Tells a file that is gone from one that cannot be read. The document loaded earlier must not
    // be served in its place.
    bool missing = false;
    EXPECT_FALSE(Resources::TryLoadShared("Shared", error, &missing));
    EXPECT_TRUE(missing);
}

TEST(Random, SeededDrawsAreRepeatableAndInRange) {
    Random a(42), b(42), c(43);
    std::vector<uint32_t> da, db, dc;
    for (int i = 0; i < 8; ++i) {
        da.push_back(a.NextUInt());
        db.push_back(b.NextUInt());
        dc.push_back(c.NextUInt());
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    a.Seed(42);
    EXPECT_EQ(a.NextUInt(), da[0]);  // reseeding starts over

    // The draws of a seed are fixed forever: levels are built from them.
    Random pinned(12345);
    std::vector<int32_t> first;
    for (int i = 0; i < 6; ++i) first.push_back(pinned.Next(0, 1000));
    EXPECT_EQ(first, (std::vector<int32_t>{380, 150, 498, 693, 629, 161}));

    Random r(7);
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) {
        // The upper bound is excluded: ten values, -5 to 4, map to indexes 0 to 9. The asserts
        // stop the test before a stray value could index outside counts.
        int v = r.Next(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LT(v, 5);
        ++counts[v + 5];
    }
    // Each value is expected 100000/10 = 10000 times with a standard deviation of about 95, so 500
    // is over five deviations; the fixed seed makes the outcome repeatable.
    for (int n : counts) EXPECT_NEAR(n, 10000, 500);
    // An empty range has no value to draw, so its lower bound comes back.
    EXPECT_EQ(r.Next(5, 5), 5);
    EXPECT_EQ(r.Next(0), 0);
    for (int i = 0; i < 1000; ++i) {
        double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        // The width of this range, 2^32 - 1, does not fit in int32_t, so computing it in that type
        // would overflow.
        int32_t big = r.Next(INT32_MIN, INT32_MAX);
        ASSERT_LT(big, INT32_MAX);
    }
}

TEST(Random, SharedSourceRanges) {
    // The source is shared by the whole process; seeding it here makes the draws independent of
    // the tests that ran before.
    SharedRandom::Seed(99);
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 2000; ++i) {
        // Whole numbers exclude the upper bound, so 3 to 5 can come up; the float overload below
        // may return its upper bound.
        int v = SharedRandom::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        sawMin = sawMin || v == 3;
        sawMaxMinusOne = sawMaxMinusOne || v == 5;
        float f = SharedRandom::Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        float g = SharedRandom::Range(-2.0f, 2.0f);
        ASSERT_GE(g, -2.0f);
        ASSERT_LE(g, 2.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
}

// A worker thread that plays a game of its own has a data folder and log sinks of its own: its
// folder and lines stay its own, and the process's folder and sinks are left as they are.
TEST_F(FolderTest, AWorkerThreadHasItsOwnDataFolderAndLogSinks) {
    Application::SetDataPath(tmp + "/process");
    LogCapture here;
    std::string seenThere, seenAfter;
    std::vector<std::string> heardThere;
    std::thread worker([&] {
        Application::SetThreadDataPath(tmp + "/worker");
        seenThere = Application::DataPath();
        LogCapture there;
        Log::Warning("worker line");
        // The lines are copied out because the capture ends with the thread's function. The main
        // thread reads the results only after join, so no lock is needed.
        heardThere = there.Texts(LogLevel::Warning);
        // An empty path drops the thread's own folder, and the lookup falls back to the process's.
        Application::SetThreadDataPath("");
        seenAfter = Application::DataPath();
    });
    worker.join();
    Log::Warning("main line");
    EXPECT_EQ(seenThere, tmp + "/worker");
    EXPECT_TRUE(fs::is_directory(tmp + "/worker"));
    EXPECT_EQ(seenAfter, tmp + "/process");
    EXPECT_EQ(Application::DataPath(), tmp + "/process");
    EXPECT_EQ(heardThere, std::vector<std::string>{"worker line"});
    EXPECT_EQ(here.Texts(LogLevel::Warning), std::vector<std::string>{"main line"});
}
