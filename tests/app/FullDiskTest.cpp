// Every file the game and its tools write, written on a full disk: each is left as the whole old
// file (and nothing half-made beside it) and, once there is room again, as the whole new one.
// The disk is a small tmpfs; where it cannot be mounted (not root, no privilege) the test is
// skipped with a message.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ShellRun.h"

namespace fs = std::filesystem;

namespace {

using shell_run::MakeFolder;
using shell_run::Read;
using shell_run::Shell;

// An empty file fails here, so a file cut to nothing by a failed write does not pass as whole.
// accept() reports bad text by returning false and does not throw.
bool IsJson(const std::string& text) {
    return !text.empty() && nlohmann::json::accept(text);
}

// The last character must be a newline, so a line cut short at the end of the file fails even when
// all the lines before it parse. A blank line fails too, because empty text is not JSON.
bool IsJsonLines(const std::string& text) {
    if (text.empty() || text.back() != '\n') return false;
    size_t start = 0;
    // With "{}\n{}\n" the newlines are at 2 and 5, so the checked pieces start at 0 and 3; start
    // then becomes 6, nothing more is found and the loop ends.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        if (!nlohmann::json::accept(text.substr(start, end - start))) return false;
    return true;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = MakeFolder("huddle-full-disk");
        // An empty scratch would turn the mount point below into a relative path in the working
        // folder, so setup stops here.
        ASSERT_FALSE(scratch.empty());
        disk = scratch / "disk";
        fs::create_directories(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") != 0) {
            // The reason is copied before the clean-up, whose own system calls may change errno.
            const std::string reason = std::strerror(errno);
            fs::remove_all(scratch);
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << reason << "): full-disk writes not checked";
        }
        // Set only once the mount has succeeded; after a skip TearDown still runs, and must not
        // unmount anything.
        mounted = true;
    }
    void TearDown() override {
        // The unmount comes before the removal, since a folder in use as a mount point cannot be
        // deleted. MNT_DETACH lets it go through even while some process still has a file open
        // there.
        if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
        if (!scratch.empty()) fs::remove_all(scratch);
    }

    // Fills what is left of the disk.
    void Fill() {
        std::ofstream filler(disk / "filler", std::ios::binary | std::ios::app);
        const std::string chunk(4096, 'f');
        // Each chunk is flushed so that it reaches the disk and a lack of room shows in the stream
        // at once. The loop ends at the first failure, after at most 128 chunks of 4096 bytes on a
        // 512k disk.
        while (filler.write(chunk.data(), chunk.size()) && filler.flush()) {
        }
    }
    void Free() { fs::remove(disk / "filler"); }

    // Whatever is in `folder` besides the writer's own files: a temporary left behind.
    static std::vector<std::string> Strays(const fs::path& folder, const std::vector<std::string>& own) {
        std::vector<std::string> strays;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            // Names are relative to the folder, so a stray in a subfolder is listed with its path.
            // The filler has to be passed over because the check runs while the disk is still
            // full.
            const std::string name = fs::relative(entry.path(), folder).string();
            // The data folder's lock, held by a game while it plays, stays as a file.
            if (name == "filler" || name == "huddle.lock" || entry.is_directory()) continue;
            if (std::find(own.begin(), own.end(), name) == own.end()) strays.push_back(name);
        }
        return strays;
    }

    fs::path scratch, disk;
    bool mounted = false;
};

TEST_F(FullDisk, EveryWriterLeavesTheWholeOldFileOrTheWholeNewOne) {
    const std::string huddle = std::string("'") + HUDDLE_BINARY + "'";
    const std::string data = (scratch / "data").string();  // off the full disk, for the tools
    const fs::path recording = scratch / "session.rec";
    // The replay writer below needs this recording, so it is made first, away from the small disk,
    // and the test stops if that fails.
    ASSERT_EQ(Shell(huddle + " --data-dir '" + data + "' play --headless --frames 20 --level 0 --record '" +
                    recording.string() + "'")
                  .code,
              0);

    struct Target {
        std::string file;  // on the disk
        std::string old;   // what it held before
        std::function<bool(const std::string&)> isWholeNew;
        bool appended = false;  // added to line by line: the old lines and whole new ones
    };
    struct Writer {
        const char* what;
        std::string command;  // DISK stands for the full disk's folder
        std::vector<Target> targets;
    };
    // The old text is valid JSON itself, so parsing alone would not tell a new file from the old
    // one.
    auto json = [](const std::string& text) { return IsJson(text) && text != R"({"old": true})"; };
    // The closing tag shows that the page was written through to its end.
    auto page = [](const std::string& text) { return text.size() > 1000 && text.find("</html>") != std::string::npos; };
    auto wav = [](const std::string& text) { return text.size() > 44 && text.compare(0, 4, "RIFF") == 0; };
    const std::string oldJson = R"({"old": true})";
    const std::string oldReport = R"({"report":"LevelStarted","levelKey":"0_Level01","utc":"2026-01-01T00:00:00.000Z"})"
                                  "\n";
    const Writer writers[] = {
        {"the preference store, the reminder schedule and the reports",
         huddle + " --data-dir DISK play --headless --frames 120 --level 0",
         {{"prefs.json", R"({"GlobalLevelIndex": 1})", [](const std::string& t) {
               // The old text lacks this key, so finding it proves that the game has saved again.
               return IsJson(t) && t.find("LastLoadedLevelIndex") != std::string::npos;
           }},
          {"notifications.json", R"({"pending": []})", IsJson},
          {"analytics.jsonl", oldReport,
           [&](const std::string& t) { return IsJsonLines(t) && t.size() > oldReport.size(); }, true}}},
        {"generated levels and their rates",
         huddle + " --data-dir '" + data +
             "' generate --like Level01 --random-wins 0-100 --runs 2 --jobs 0 --seed 5 --out DISK",
         {{"Level01_s5_1.json", oldJson, json}, {"Level01_s5_1.rates.json", oldJson, json}}},
        {"the autoplayer's page", huddle + " --data-dir '" + data + "' autoplay --level 0 --runs 2 --jobs 0 --html DISK/report.html",
         {{"report.html", "old page", page}}},
        {"an autoplay shard's part",
         huddle + " --data-dir '" + data + "' autoplay --level 0 --runs 2 --jobs 0 --shard 1/2 --out DISK/part.json",
         {{"part.json", oldJson, json}}},
        {"an autoplay run as a scenario",
         huddle + " --data-dir '" + data + "' autoplay --level 0 --jobs 0 --scenario-out DISK/run.json",
         {{"run.json", oldJson, json}}},
        {"a scenario's trace",
         huddle + " --data-dir '" + data + "' scenario '" + HUDDLE_SOURCE_ASSETS_DIR + "/../docs/scenarios/quick-win.json' --out DISK/trace.jsonl",
         {{"trace.jsonl", oldReport, [&](const std::string& t) { return IsJsonLines(t) && t != oldReport; }}}},
        {"a replay's trace",
         huddle + " --data-dir '" + data + "' replay '" + recording.string() + "' --trace-out DISK/replay.txt",
         {{"replay.txt", "old trace\n", [](const std::string& t) { return t.size() > 100 && t != "old trace\n"; }}}},
        {"the sounds", huddle + " sounds --out DISK", {{"pop.wav", "old sound", wav}}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        for (const auto& entry : fs::directory_iterator(disk)) fs::remove_all(entry.path());
        std::vector<std::string> own;
        for (const Target& t : w.targets) {
            // The old files go in before the filler, while there is room; each stream closes at
            // the end of its statement, so the text is on the disk by then.
            std::ofstream(disk / t.file, std::ios::binary) << t.old;
            own.push_back(t.file);
        }
        std::string command = w.command;
        // DISK/report.html becomes the quoted folder followed by /report.html, which the shell
        // joins into one word. The search resumes at the start of the inserted text, so the
        // folder's path must not contain DISK in capitals.
        for (size_t at = command.find("DISK"); at != std::string::npos; at = command.find("DISK", at))
            command.replace(at, 4, "'" + disk.string() + "'");

        Fill();
        const shell_run::Result full = Shell(command);
        // Without this message the unchanged files below would prove nothing, since the command
        // might never have tried to write.
        EXPECT_NE(full.output.find("No space left on device"), std::string::npos) << full.output;
        for (const Target& t : w.targets) {
            const std::string now = Read(disk / t.file);
            // An appended file may have grown by lines that still fitted, so it only has to begin
            // with the old text and hold nothing but whole lines.
            if (t.appended)
                EXPECT_TRUE(now.compare(0, t.old.size(), t.old) == 0 && IsJsonLines(now)) << t.file << ":\n" << now;
            else
                EXPECT_EQ(now, t.old) << t.file << " is not the old file";
        }
        EXPECT_EQ(Strays(disk, own), std::vector<std::string>{}) << "left behind on a full disk";

        // Only the filler goes; the second run meets the files just as the failed one left them,
        // which also shows that a failure does not block the next write.
        Free();
        const shell_run::Result roomy = Shell(command);
        EXPECT_EQ(roomy.code, 0) << roomy.output;
        for (const Target& t : w.targets)
            EXPECT_TRUE(t.isWholeNew(Read(disk / t.file))) << t.file << " is not a whole new file:\n"
                                                           << Read(disk / t.file).substr(0, 300);
    }
}

}  // namespace
