#pragma once
// Balancing on many machines: `huddle autoplay --shard I/N` plays only the I-th of N fixed
// slices of the (level, seed) jobs a whole run would play and writes them as a part;
// `huddle autoplay --merge PARTS…` joins the parts into the report that one machine playing
// everything would have printed and written (the same bytes apart from the timing fields:
// workers, wall seconds, sim speed). The batch system that runs the shards is the studio's
// (GNU parallel, a Slurm job array, a Kubernetes indexed job; see the README); nothing here
// schedules anything.
//
// Job k of the plan (Autoplayer::PlanJobs, in report order) belongs to shard (k mod N) + 1,
// so every shard gets a mix of early and late, short and long levels.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/Autoplay.h"

struct AutoplayShard {
    int index = 0;  // 1..count
    int count = 0;  // 0: not sharded
    bool Has(size_t job) const { return count <= 0 || static_cast<int>(job % count) == index - 1; }
};

// "I/N" with 1 ≤ I ≤ N ≤ 100000; false with `error` saying what is wrong.
bool ParseAutoplayShard(const std::string& text, AutoplayShard& shard, std::string& error);

// What decides the runs of a plan, which every part of one report must share: the game's build
// and assets, the levels, runs, first seed, policy, whether both players are played, and the
// bot's settings.
nlohmann::json AutoplayPlanIdentity(const AutoplayOptions& options, const std::vector<int>& levels);

// Plays the shard's jobs of the plan and writes the part to `partFile` (the standard output
// when empty). Exit code 0, 2 when the catalogue, the options or the file are at fault, 1 when
// a run failed (the part is still written).
int RunAutoplayShard(const AutoplayOptions& options, const AutoplayShard& shard, const std::string& partFile,
                     std::ostream& out);

// Reads the parts, checks that they belong together and cover every job once, and reports as
// Autoplayer::Run would have (`json` and `htmlFile` as there). Exit code 2 with one error line
// naming the part and what is wrong when they do not fit.
int MergeAutoplayParts(const std::vector<std::string>& partFiles, bool json, const std::string& htmlFile,
                       bool progress, std::ostream& out);

// The same for parts already read (a page's workers hand theirs over as JSON) and a catalogue
// of the caller's (a level sent as its own JSON): the JSON report on `out`. `timing`, when
// given, is the report's workers and wall time instead of what the parts add up to.
int MergeAutoplayPartDocuments(const std::vector<nlohmann::json>& parts, const LevelDataContainer& catalogue,
                               const AutoplayTiming* timing, std::ostream& out);
