// Balancing split across machines, through the real binary: shards played apart (by hand, by
// GNU parallel and by a Slurm job array, as the README's recipes run them) and merged give the report one machine
// gives, and parts that do not belong together are refused with a message naming why.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/ShellRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using shell_run::Read;
using shell_run::Result;
using shell_run::Shell;

// The report without its timing fields (workers, wall seconds, sim speed).
json WithoutTiming(const std::string& text) {
    json j = json::parse(text);
    for (const char* key : {"jobs", "wall_seconds", "sim_speed"}) j.erase(key);
    for (json& level : j.at("levels")) {
        level.erase("wall_seconds");
        level.erase("sim_speed");
    }
    return j;
}

class AutoplayShards : public ::testing::Test {
public:
    fs::path root, assets, other;

    // Two copies of the bundled assets whose catalogue holds three levels; the second plays its
    // first level with one move more.
    void SetUp() override {
        root = fs::temp_directory_path() / ("huddle-shards-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        assets = root / "assets";
        other = root / "other-assets";
        for (const fs::path& copy : {assets, other}) {
            fs::copy(HUDDLE_SOURCE_ASSETS_DIR, copy, fs::copy_options::recursive);
            json catalogue = json::parse(Read(copy / "levels" / "catalogue.json"));
            catalogue["levels"] = json::array({"Level01", "Level02", "Level04"});
            std::ofstream(copy / "levels" / "catalogue.json") << catalogue.dump(2);
        }
        json level = json::parse(Read(other / "levels" / "Level01.json"));
        level["maxMoveCount"] = level["maxMoveCount"].get<int>() + 1;
        std::ofstream(other / "levels" / "Level01.json") << level.dump(2);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Huddle(const fs::path& assetsDir) const {
        return std::string(HUDDLE_BINARY) + " --assets " + assetsDir.string() + " autoplay";
    }
    // What every shard and the whole run play: every level, two seeds, both players.
    static std::string Plan() { return " --all --runs 2 --html page.html"; }
};

TEST_F(AutoplayShards, MergedPartsAreTheReportOfOneMachineAndStrangersAreRefused) {
    const fs::path one = root / "one";
    fs::create_directories(one);
    Result whole = Shell("cd " + one.string() + " && " + Huddle(assets) + Plan() + " --jobs 3 --json > report.json");
    ASSERT_EQ(whole.code, 0) << whole.output;
    // Not on a terminal: no progress line.
    EXPECT_EQ(whole.output.find('\r'), std::string::npos) << whole.output;

    // By hand, three shards of one worker each.
    std::string parts;
    for (int i = 1; i <= 3; ++i) {
        const fs::path part = root / ("part" + std::to_string(i) + ".json");
        Result r = Shell(Huddle(assets) + Plan() + " --jobs 1 --shard " + std::to_string(i) + "/3 --out " +
                       part.string());
        ASSERT_EQ(r.code, 0) << r.output;
        parts += " " + part.string();
    }
    const fs::path merged = root / "merged";
    fs::create_directories(merged);
    Result m = Shell("cd " + merged.string() + " && " + Huddle(assets) + " --merge" + parts +
                   " --json --html page.html > report.json");
    ASSERT_EQ(m.code, 0) << m.output;
    EXPECT_EQ(WithoutTiming(Read(merged / "report.json")), WithoutTiming(Read(one / "report.json")));
    EXPECT_EQ(Read(merged / "page.html"), Read(one / "page.html"));
    EXPECT_EQ(WithoutTiming(Read(one / "report.json")).at("levels").size(), 3u);

    // The same table printed, in any order of the parts.
    Result table = Shell(Huddle(assets) + " --merge " + (root / "part3.json").string() + " " +
                       (root / "part1.json").string() + " " + (root / "part2.json").string());
    ASSERT_EQ(table.code, 0) << table.output;
    EXPECT_NE(table.output.find("Level04"), std::string::npos) << table.output;

    struct Refusal {
        std::string what, command, expected;
    };
    const std::string p1 = (root / "part1.json").string(), p2 = (root / "part2.json").string(),
                      p3 = (root / "part3.json").string(), stranger = (root / "stranger.json").string(),
                      longer = (root / "longer.json").string();
    ASSERT_EQ(Shell(Huddle(other) + Plan() + " --jobs 1 --shard 2/3 --out " + stranger).code, 0);
    ASSERT_EQ(Shell(Huddle(assets) + " --all --runs 3 --html x --jobs 1 --shard 2/3 --out " + longer).code, 0);
    const Refusal refusals[] = {
        {"a part from other assets", Huddle(assets) + " --merge " + p1 + " " + stranger + " " + p3, "other assets"},
        {"parts merged against other assets", Huddle(other) + " --merge " + p1 + " " + p2 + " " + p3,
         "other assets"},
        {"a missing shard", Huddle(assets) + " --merge " + p1 + " " + p3, "shard 2 of 3 is missing"},
        {"a shard twice", Huddle(assets) + " --merge " + p1 + " " + p1 + " " + p3, "both shard 1 of 3"},
        {"a part of another plan", Huddle(assets) + " --merge " + p1 + " " + longer + " " + p3,
         "another number of runs"},
        {"a file that is no part", Huddle(assets) + " --merge " + p1 + " " + (assets / "scene.json").string(),
         "is not a part"},
    };
    for (const Refusal& r : refusals) {
        Result result = Shell(r.command);
        EXPECT_EQ(result.code, 2) << r.what << ": " << result.output;
        EXPECT_NE(result.output.find(r.expected), std::string::npos) << r.what << ": " << result.output;
    }
}

// A part is a file: one edited (or damaged) into runs no game can end with, or a shard that is
// not I/N, is refused with the part, the run and the reason named.
TEST_F(AutoplayShards, RunsNoGameCanPlayAndShardsThatAreNotINAreRefused) {
    const std::string whole = (root / "whole.json").string();
    Result made = Shell(Huddle(assets) + " --level 1 --runs 2 --jobs 0 --shard 1/1 --out " + whole);
    ASSERT_EQ(made.code, 0) << made.output;
    // The part with its first won run edited.
    int edits = 0;
    auto edited = [&](const std::function<void(json&)>& edit) {
        json part = json::parse(Read(whole));
        for (json& entry : part.at("runs")) {
            if (entry.at("run").at("outcome") != "won") continue;
            edit(entry.at("run"));
            break;
        }
        const std::string file = (root / ("edited" + std::to_string(++edits) + ".json")).string();
        std::ofstream(file) << part.dump();
        return Huddle(assets) + " --merge " + file;
    };
    struct Refusal {
        std::string what, command, expected;
    };
    const Refusal refusals[] = {
        {"a win with 7 stars", edited([](json& r) { r["stars"] = 7; }), "7 stars (a win shows 1 to 3)"},
        {"moves left below none", edited([](json& r) { r["movesLeft"] = -50; }), "-50 moves left of a level of"},
        {"a negative game time", edited([](json& r) { r["gameSeconds"] = -1; }), "a negative time"},
        {"a win with objectives left", edited([](json& r) { r["objectivesLeft"] = json::array({4}); }),
         "a win with objectives left"},
        {"a loss with 3 stars", edited([](json& r) {
             r["outcome"] = "lost";
             r["stars"] = 3;
         }), "3 stars without a win"},
        {"stars that do not fit the moves left",
         edited([](json& r) { r["stars"] = r["stars"].get<int>() == 1 ? 3 : 1; }), "stars, not"},
        {"an empty shard", Huddle(assets) + " --level 1 --runs 2 --shard '' --out " + (root / "empty.json").string(),
         "--shard: '' is not I/N"},
        {"a shard with something after it", Huddle(assets) + " --level 1 --runs 2 --shard 1/3x", "'1/3x' is not I/N"},
        {"a shard with a sign", Huddle(assets) + " --level 1 --runs 2 --shard +1/3", "'+1/3' is not I/N"},
    };
    for (const Refusal& r : refusals) {
        Result result = Shell(r.command);
        EXPECT_EQ(result.code, 2) << r.what << ": " << result.output;
        EXPECT_NE(result.output.find(r.expected), std::string::npos) << r.what << ": " << result.output;
    }
    EXPECT_FALSE(fs::exists(root / "empty.json")) << "an empty shard plays nothing and writes nothing";
    EXPECT_EQ(Shell(Huddle(assets) + " --merge " + whole).code, 0) << "the part as it was written merges";
}

// The README's recipe for the cores of one machine, run as written there by GNU parallel
// (scripts/setup installs it).
TEST_F(AutoplayShards, TheGnuParallelRecipeGivesTheReportOfOneMachine) {
    ASSERT_EQ(Shell("command -v parallel").code, 0) << "GNU parallel is missing: scripts/setup installs it";
    Result whole = Shell("cd " + root.string() + " && " + Huddle(assets) + Plan() + " --jobs 2 --json > one.json");
    ASSERT_EQ(whole.code, 0) << whole.output;
    const std::string shards = "cd " + root.string() + " && parallel --will-cite --halt now,fail=1 --jobs 4 " +
                               Huddle(assets) + Plan() + " --jobs 1 --shard {}/4 --out part-{}.json ::: 1 2 3 4";
    Result r = Shell(shards);
    ASSERT_EQ(r.code, 0) << r.output;
    Result m = Shell("cd " + root.string() + " && " + Huddle(assets) + " --merge part-*.json --json > merged.json");
    ASSERT_EQ(m.code, 0) << m.output;
    EXPECT_EQ(WithoutTiming(Read(root / "merged.json")), WithoutTiming(Read(root / "one.json")));
}

// The README's Slurm job array, run as written there (fewer shards and seeds) by a cluster of
// one node on this machine that the test starts and stops itself (scripts/slurm-one-node;
// scripts/setup installs Debian's slurm-wlm and munge), gives the report of one machine.
TEST_F(AutoplayShards, TheSlurmRecipeGivesTheReportOfOneMachine) {
    const fs::path source = fs::path(HUDDLE_SOURCE_ASSETS_DIR).parent_path();
    const std::string readme = Read(source / "README.md");
    const size_t start = readme.find("#!/bin/bash\n#SBATCH --array=");
    ASSERT_NE(start, std::string::npos) << "the README's Slurm recipe is gone";
    std::string script = readme.substr(start, readme.find("```", start) - start);
    auto replace = [&script](const std::string& from, const std::string& to) {
        size_t at = 0;
        int count = 0;
        while ((at = script.find(from, at)) != std::string::npos) {
            script.replace(at, from.size(), to);
            at += to.size();
            ++count;
        }
        return count;
    };
    // The recipe's array and shards cut to 4, its 200 seeds to 2, on the test's assets.
    ASSERT_EQ(replace("huddle autoplay", std::string(HUDDLE_BINARY) + " --assets " + assets.string() + " autoplay"), 1)
        << script;
    ASSERT_EQ(replace("1-64", "1-4") + replace("/64", "/4"), 2) << script;
    ASSERT_EQ(replace("--runs 200", "--runs 2"), 1) << script;

    const fs::path cluster = root / "cluster";
    const std::string control = (source / "scripts" / "slurm-one-node").string() + " ";
    struct Stop {
        std::string command;
        ~Stop() { Shell(command); }
    } stop{control + "stop " + cluster.string()};
    Result up = Shell(control + "start " + cluster.string());
    if (up.code == 3) GTEST_SKIP() << "no Slurm cluster can run here: " << up.output;
    ASSERT_EQ(up.code, 0) << up.output;
    const std::string slurm = "export SLURM_CONF=" + (cluster / "slurm.conf").string() + " && ";

    const fs::path run = root / "slurm";
    fs::create_directories(run / "parts");
    std::ofstream(run / "shards.sh") << script;
    // A cluster that stops taking jobs fails the test instead of holding it up.
    Result job = Shell(slurm + "cd " + run.string() + " && timeout 180 sbatch --wait shards.sh");
    ASSERT_EQ(job.code, 0) << job.output << Shell("cat " + run.string() + "/slurm-*.out").output;
    Result m = Shell("cd " + run.string() + " && " + Huddle(assets) + " --merge parts/part-*.json --json > merged.json");
    ASSERT_EQ(m.code, 0) << m.output;
    Result whole = Shell("cd " + root.string() + " && " + Huddle(assets) + " --all --runs 2 --html x --json > one.json");
    ASSERT_EQ(whole.code, 0) << whole.output;
    EXPECT_EQ(WithoutTiming(Read(run / "merged.json")), WithoutTiming(Read(root / "one.json")));
}

}  // namespace
