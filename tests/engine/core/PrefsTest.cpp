// The preference store: values survive reopening, a killed writer never leaves a broken file,
// and a corrupt file is set aside with one warning.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace Orbel;
namespace fs = std::filesystem;

namespace {
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "huddle-prefs-XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        Prefs::SetSyncWrites(false);
        Prefs::Open(dir.path());
    }
    void TearDown() override {
        Prefs::SetRanges({});
        Prefs::SetAfterSaveHook(nullptr);
        Prefs::SetSyncWrites(true);
        Log::SetConsole(true);
    }
    TempDir dir;
};
}  // namespace

TEST_F(PrefsTest, ValuesAreKeptAcrossReopening) {
    EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex"), 0);
    EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex", 4), 4);
    EXPECT_FALSE(Prefs::HasKey("GlobalLevelIndex"));
    Prefs::SetInt("GlobalLevelIndex", 12);
    Prefs::SetInt("ProgressionData_Level1__StarCount", 3);
    Prefs::SetInt("Negative", INT32_MIN);
    Prefs::SetInt("Big", INT32_MAX);
    Prefs::DeleteKey("Nothing");
    EXPECT_EQ(Prefs::FilePath(), dir.file("prefs.json"));

    LogCapture log;
    Prefs::Open(dir.path());
    EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex"), 12);
    EXPECT_EQ(Prefs::GetInt("ProgressionData_Level1__StarCount"), 3);
    EXPECT_EQ(Prefs::GetInt("Negative"), INT32_MIN);
    EXPECT_EQ(Prefs::GetInt("Big"), INT32_MAX);
    Prefs::DeleteKey("Negative");
    Prefs::Open(dir.path());
    EXPECT_FALSE(Prefs::HasKey("Negative"));
    Prefs::DeleteAll();
    Prefs::Open(dir.path());
    EXPECT_TRUE(Prefs::All().empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(fs::exists(dir.file("prefs.json.tmp")));
}

TEST_F(PrefsTest, AValueOutsideItsKeyRangeReadsAsTheDefaultWithOneWarningAndTheRestIsKept) {
    WriteAll(dir.file("prefs.json"),
             R"({"Index": -1, "Level_A_Stars": 4, "Level_B_Stars": 2, "Sound": 7, "Free": -9})");
    Prefs::SetRanges({{"Index", 0, 100, 0}, {"Level_*_Stars", 0, 3, 0}, {"Sound", 0, 1, 1}});
    LogCapture log;
    Prefs::Open(dir.path());
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(log.Contains("Preference Index holds -1, outside 0 to 100; it reads as its default 0."));
    EXPECT_TRUE(log.Contains("Preference Level_A_Stars holds 4, outside 0 to 3"));
    EXPECT_TRUE(log.Contains("Preference Sound holds 7, outside 0 to 1; it reads as its default 1."));
    EXPECT_EQ(Prefs::All(), (std::map<std::string, int>{{"Free", -9}, {"Level_B_Stars", 2}}));
    EXPECT_FALSE(fs::exists(dir.file("prefs.json.corrupt"))) << "one bad key never sets the file aside";

    // A value handed in from outside (a scenario, a recording) is held to the same range.
    log.Clear();
    EXPECT_FALSE(Prefs::SetInt("Level_B_Stars", 9));
    EXPECT_TRUE(log.Contains("Preference Level_B_Stars holds 9"));
    EXPECT_FALSE(Prefs::HasKey("Level_B_Stars"));
    EXPECT_TRUE(Prefs::SetInt("Level_B_Stars", 3));

    // Ranges declared after the store was read apply to what it holds.
    Prefs::SetRanges({{"Free", 0, 5, 0}});
    EXPECT_FALSE(Prefs::HasKey("Free"));
}

TEST_F(PrefsTest, CountersSaturateAtTheEndsOfTheirRange) {
    Prefs::SetRanges({{"Coins", 0, INT32_MAX, 0}});
    Prefs::SetInt("Coins", INT32_MAX - 1);
    EXPECT_EQ(Prefs::AddInt("Coins", 5), INT32_MAX);
    EXPECT_EQ(Prefs::AddInt("Coins", INT32_MAX), INT32_MAX);
    EXPECT_EQ(Prefs::AddInt("Coins", INT32_MIN), 0);
    EXPECT_EQ(Prefs::AddInt("Unranged", INT32_MIN, INT32_MIN), INT32_MIN);
    Prefs::Open(dir.path());
    EXPECT_EQ(Prefs::GetInt("Coins"), 0);
}

TEST_F(PrefsTest, ABatchWritesItsChangesInOneSave) {
    int saves = 0;
    Prefs::SetAfterSaveHook([&] { ++saves; });
    {
        Prefs::Batch outer;
        Prefs::SetInt("A", 1);
        {
            Prefs::Batch inner;
            Prefs::SetInt("B", 2);
        }
        Prefs::AddInt("C", 3);
        EXPECT_EQ(saves, 0);
        EXPECT_FALSE(fs::exists(dir.file("prefs.json")));
    }
    EXPECT_EQ(saves, 1);
    Prefs::Open(dir.path());
    EXPECT_EQ(Prefs::All(), (std::map<std::string, int>{{"A", 1}, {"B", 2}, {"C", 3}}));
    { Prefs::Batch nothing; }
    EXPECT_EQ(saves, 1) << "a batch with no change writes nothing";
}

TEST_F(PrefsTest, CorruptFileIsKeptAsideWithOneWarningAndPlayStartsFromDefaults) {
    const std::vector<std::string> broken = {
        "",                               // empty (a crash on a disk that lost the data)
        "{\"GlobalLevelIndex\": 3",       // cut short
        "[1, 2, 3]",                      // not an object
        "{\"GlobalLevelIndex\": \"3\"}",  // not an integer
        "{\"GlobalLevelIndex\": 2.5}",
        "{\"GlobalLevelIndex\": 99999999999}",  // wider than we ever write
        std::string("\x89PNG\r\n\x1a\n", 8),
    };
    for (const std::string& content : broken) {
        SCOPED_TRACE(content);
        WriteAll(dir.file("prefs.json"), content);
        fs::remove(dir.file("prefs.json.corrupt"));
        LogCapture log;
        Prefs::Open(dir.path());
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex", 7), 7);
        EXPECT_TRUE(Prefs::All().empty());
        EXPECT_EQ(ReadAll(dir.file("prefs.json.corrupt")), content);
        EXPECT_FALSE(fs::exists(dir.file("prefs.json")));

        // Play goes on and saves a sound file; the next start reads it without a word.
        Prefs::SetInt("GlobalLevelIndex", 1);
        log.Clear();
        Prefs::Open(dir.path());
        EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex"), 1);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(PrefsTest, AStaleTemporaryFileIsIgnored) {
    Prefs::SetInt("LastLoadedLevelIndex", 5);
    WriteAll(dir.file("prefs.json.tmp"), "{\"LastLoadedLevelIndex\": 9");  // left by a killed save
    LogCapture log;
    Prefs::Open(dir.path());
    EXPECT_EQ(Prefs::GetInt("LastLoadedLevelIndex"), 5);
    Prefs::SetInt("LastLoadedLevelIndex", 6);
    Prefs::Open(dir.path());
    EXPECT_EQ(Prefs::GetInt("LastLoadedLevelIndex"), 6);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PrefsTest, AFailedSaveSaysSoOnce) {
    // A file where the folder should be: nothing can be written there.
    WriteAll(dir.file("blocker"), "x");
    LogCapture log;
    Prefs::Open(dir.file("blocker") + "/data");
    Prefs::SetInt("GlobalLevelIndex", 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(Prefs::GetInt("GlobalLevelIndex"), 2);  // kept in memory for this run
    EXPECT_FALSE(Prefs::Save());
}

TEST_F(PrefsTest, AWriterKilledMidSaveLeavesTheOldOrTheNewFile) {
    // A large file, so a save takes long enough for the kill to land inside it.
    nlohmann::json start = nlohmann::json::object();
    const int pads = 1000;
    for (int i = 0; i < pads; ++i)
        start["ProgressionData_PaddingLevelWithALongName_" + std::to_string(i)] = i;
    start["Counter"] = 0;
    WriteAll(dir.file("prefs.json"), start.dump(2));

    std::mt19937 rng(7);
    int lastSeen = 0;
    int roundsWithProgress = 0;
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: keeps saving a growing counter, syncing as the game does, and says
            // when its first save is done.
            ::close(ready[0]);
            Log::SetConsole(false);
            Prefs::SetSyncWrites(true);
            Prefs::Open(dir.path());
            for (int v = Prefs::GetInt("Counter") + 1;; ++v) {
                Prefs::SetInt("Counter", v);
                if (ready[1] >= 0) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        // However this round ends, the writer does not outlive it.
        struct Reaper {
            pid_t pid;
            ~Reaper() {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } reaper{child};
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // While it writes, the file on disk must be whole at every look: that is what a kill
        // at that instant would leave behind.
        int looks = 5 + static_cast<int>(rng() % 20);
        for (int i = 0; i < looks; ++i) {
            std::string now = ReadAll(dir.file("prefs.json"));
            ASSERT_TRUE(nlohmann::json::accept(now))
                << "round " << round << ": the file was seen broken (" << now.size() << " bytes)";
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        reaper.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status));

        std::string text = ReadAll(dir.file("prefs.json"));
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "round " << round << ": broken file of " << text.size() << " bytes";
        ASSERT_EQ(j.size(), static_cast<size_t>(pads + 1));
        int counter = j["Counter"].get<int>();
        EXPECT_GE(counter, lastSeen);
        roundsWithProgress += counter > lastSeen;
        lastSeen = counter;

        LogCapture log;
        Prefs::Open(dir.path());
        EXPECT_EQ(Prefs::GetInt("Counter"), counter);
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_GT(roundsWithProgress, 0);  // the writer did get saves in
    EXPECT_FALSE(fs::exists(dir.file("prefs.json.corrupt")));
}
