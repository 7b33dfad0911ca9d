// Recorded sessions: a window session under Xvfb with scripted finger taps is recorded and
// replayed headless to the same trace; a headless session too. A recording from another build
// or with other assets is refused with a clear message, and a replay that does something else
// names the first line that differs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "huddle-replay-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) path = buffer.data();
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

struct Result {
    int exitCode = -1;
    std::string output;
};

Result Shell(const std::string& command) {
    Result result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Huddle(const Folder& data) {
    return std::string("'") + HUDDLE_BINARY + "' --data-dir '" + data.path + "' ";
}

// Replays `recording` and checks it matches; the recording must show the level being played.
void ExpectReplayMatches(const Folder& data, const std::string& recording) {
    const std::string text = Read(recording);
    EXPECT_NE(text.find("state InGame"), std::string::npos) << "the session never reached the board";
    EXPECT_NE(text.find("\"events\""), std::string::npos) << "no pointer events were recorded";
    Result replay = Shell("env -u DISPLAY " + Huddle(data) + "replay '" + recording + "'");
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_NE(replay.output.find("The replay matches the recording"), std::string::npos) << replay.output;
}

TEST(SessionReplay, AWindowSessionUnderXvfbReplaysHeadlessToTheSameTrace) {
    if (Shell("command -v xvfb-run >/dev/null").exitCode != 0) GTEST_SKIP() << "xvfb-run is not installed";
    Folder data;
    const std::string recording = data.path + "/session.jsonl";
    // The first tap (the home screen's play button, above the tab bar) leaves the home screen
    // for the board, the others tap cards.
    Result play = Shell("xvfb-run -a -s '-screen 0 720x1280x24' " + Huddle(data) +
                        "play --size 360x640 --frames 80 --tap 180,132@10 --tap 180,280@40 --tap 150,250@60 "
                        "--tap 210,330@70 --record '" +
                        recording + "'");
    ASSERT_EQ(play.exitCode, 0) << play.output;
    ASSERT_EQ(play.output.find("headless"), std::string::npos) << "no display was there:\n" << play.output;
    EXPECT_NE(Read(recording).find("\"window\":true"), std::string::npos);
    ExpectReplayMatches(data, recording);
}

TEST(SessionReplay, AHeadlessSessionReplaysAndTamperingIsCaught) {
    Folder data;
    const std::string recording = data.path + "/session.jsonl";
    Result play =
        Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + Huddle(data) +
              "play --level 1 --frames 300 --tap 360,600@150 --tap 300,520@220 --record '" + recording + "'");
    ASSERT_EQ(play.exitCode, 0) << play.output;
    ExpectReplayMatches(data, recording);
    const std::string text = Read(recording);

    // Another build: refused before anything is played.
    {
        std::string other = text;
        const size_t at = other.find("\"build\":\"");
        ASSERT_NE(at, std::string::npos);
        other.replace(at + 9, 16, "0123456789abcdef");
        std::ofstream(data.path + "/other-build.jsonl") << other;
        Result replay = Shell(Huddle(data) + "replay '" + data.path + "/other-build.jsonl'");
        EXPECT_EQ(replay.exitCode, 2) << replay.output;
        EXPECT_NE(replay.output.find("was made by another build"), std::string::npos) << replay.output;
        EXPECT_NE(replay.output.find("0123456789abcdef"), std::string::npos) << replay.output;
    }
    // Other assets: one level changed in a copy of the folder.
    {
        const fs::path assets = fs::path(data.path) / "assets";
        fs::copy(fs::path(HUDDLE_TESTS_DIR).parent_path() / "assets", assets, fs::copy_options::recursive);
        std::ofstream(assets / "levels" / "Level02.json", std::ios::app) << "\n";
        Result replay = Shell(Huddle(data) + "--assets '" + assets.string() + "' replay '" + recording + "'");
        EXPECT_EQ(replay.exitCode, 2) << replay.output;
        EXPECT_NE(replay.output.find("was made with other assets"), std::string::npos) << replay.output;
    }
    // A game that went otherwise: the first line that differs is named.
    {
        std::string other = text;
        const size_t at = other.find("\"trace\":\"t=");
        ASSERT_NE(at, std::string::npos);
        other.insert(at + 9, "x");
        std::ofstream(data.path + "/other-trace.jsonl") << other;
        Result replay = Shell(Huddle(data) + "replay '" + data.path + "/other-trace.jsonl'");
        EXPECT_EQ(replay.exitCode, 1) << replay.output;
        EXPECT_NE(replay.output.find("differs from the recording at trace line 1"), std::string::npos)
            << replay.output;
    }
    // Not a recording at all.
    {
        std::ofstream(data.path + "/junk.jsonl") << "{\"hello\": 1}\n";
        Result replay = Shell(Huddle(data) + "replay '" + data.path + "/junk.jsonl'");
        EXPECT_EQ(replay.exitCode, 2) << replay.output;
        EXPECT_NE(replay.output.find("is not a recorded session"), std::string::npos) << replay.output;
    }
}

}  // namespace
