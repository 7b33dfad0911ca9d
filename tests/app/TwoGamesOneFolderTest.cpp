// Two `huddle` processes on one data folder, as a player who opens the game twice does. Each
// keeps the progress in memory and writes it back whole, so without a lock the one that saves
// last wipes what the other won. The first holds the folder; the second says it plays without
// saving and writes nothing. Whatever a game did not say it leaves unsaved must be in the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QuickLevels.h"
#include "app/ShellRun.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NotSaving = "plays without saving";

// Taps over the middle of the board from frame `from` on: one of them lands on the pile of a
// one-colour board, which wins it.
std::string Taps(int from) {
    std::string taps;
    int frame = from;
    for (int round = 0; round < 5; ++round)
        for (int x : {200, 360, 520})
            for (int y : {320, 380})
                taps += " --tap " + std::to_string(x) + "," + std::to_string(y) + "@" +
                        std::to_string(frame++ + 30 * round);
    return taps;
}

int StarsOf(const fs::path& prefs, const std::string& level) {
    std::ifstream in(prefs);
    if (!in) return 0;
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    const std::string key = "ProgressionData_" + level + "__StarCount";
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : 0;
}

class TwoGamesOneFolder : public quick_levels::QuickLevelsFolder {
public:
    void SetUp() override {
        // Short levels of one colour: a tap on the pile wins each.
        MakeFolder("huddle-two-games", 3);
    }
    void TearDown() override {
        if (first > 0) {
            ::kill(first, SIGKILL);
            ::waitpid(first, nullptr, 0);
        }
        QuickLevelsFolder::TearDown();
    }

    std::string Huddle() const {
        return std::string("'") + HUDDLE_BINARY + "' --assets '" + assets.string() + "' --data-dir '" +
               data.string() + "' ";
    }

    // The first game: headless in real time (no frame count), its output in `log`.
    void StartFirst(const std::string& arguments, const fs::path& log) {
        first = ::fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string command = "exec " + Huddle() + arguments;
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    pid_t first = -1;
};

TEST_F(TwoGamesOneFolder, TheSecondGamePlaysWithoutSavingAndNoWinIsLost) {
    const fs::path prefs = data / "prefs.json";
    const fs::path firstLog = root / "first.log";
    // The first game wins level 1 about four seconds in: after the second has played and won
    // level 2 on its own copy of the progress.
    StartFirst("play --headless --level 0" + Taps(240), firstLog);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shell_run::Read(firstLog).find("HomePage") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first game did not start:\n"
                                                              << shell_run::Read(firstLog);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const shell_run::Result second =
        shell_run::Shell(Huddle() + "play --headless --level 1 --frames 600" + Taps(120));
    ASSERT_EQ(second.code, 0) << second.output;
    const bool secondSaves = second.output.find(NotSaving) == std::string::npos;
    EXPECT_FALSE(secondSaves) << "the second game on the folder did not say it plays without saving:\n"
                              << second.output;
    EXPECT_NE(second.output.find(data.string()), std::string::npos) << "the line names the folder:\n"
                                                                    << second.output;
    EXPECT_NE(second.output.find("WinPage"), std::string::npos) << "the second game won its level:\n"
                                                                << second.output;

    while (StarsOf(prefs, "Quick0") == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first game never saved its win:\n"
                                                              << shell_run::Read(firstLog);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Some frames after its win for any later save, then the first game is stopped the hard way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    first = -1;
    EXPECT_EQ(shell_run::Read(firstLog).find(NotSaving), std::string::npos) << shell_run::Read(firstLog);
    EXPECT_GT(StarsOf(prefs, "Quick0"), 0) << shell_run::Read(prefs);
    if (secondSaves)
        EXPECT_GT(StarsOf(prefs, "Quick1"), 0) << "the second game's win was lost:\n"
                                               << shell_run::Read(prefs);
    else
        EXPECT_EQ(StarsOf(prefs, "Quick1"), 0) << "the game that said it does not save wrote:\n"
                                               << shell_run::Read(prefs);

    // The lock goes with the process that held it, however it ended: the next game saves.
    const shell_run::Result next =
        shell_run::Shell(Huddle() + "play --headless --level 1 --frames 600" + Taps(120));
    ASSERT_EQ(next.code, 0) << next.output;
    EXPECT_EQ(next.output.find(NotSaving), std::string::npos) << next.output;
    EXPECT_GT(StarsOf(prefs, "Quick1"), 0) << shell_run::Read(prefs);
    EXPECT_GT(StarsOf(prefs, "Quick0"), 0) << shell_run::Read(prefs);
}

}  // namespace
