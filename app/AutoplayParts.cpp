/*
 * Plays one shard of an autoplay plan and stores its runs as a JSON part, or joins parts into one
 * report. On the playing side the whole plan is made, the shard's jobs are picked out of it, and
 * each run is stored under its job number next to the identity of the plan. On the merging side
 * files or ready documents become Part records, and MergeParts makes the plan again from the first
 * part's identity, puts each run at its job number and hands the full list to Autoplayer::Report.
 * A job number is a position in the plan, so both sides must arrive at the same plan; a mismatch
 * found on the way ends the merge with code 2 before anything is reported.
 */
#include "app/AutoplayParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <iostream>
#include <sstream>

#include "app/Replay.h"
#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelData.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

constexpr const char* PART_FORMAT = "huddle-autoplay-part";
// The reader takes exactly this number, neither older nor newer, so a change to the part's layout
// needs a new one.
constexpr int PART_VERSION = 1;

}  // namespace

// `shard` is written only once both numbers have passed, so on false it keeps what it held. "3/8"
// gives index 3 and count 8.
bool ParseAutoplayShard(const std::string& text, AutoplayShard& shard, std::string& error) {
    // Digits, a slash, digits: nothing else (no sign, no space, nothing after), so that a batch
    // system's mistake ("", "3/", "3/8x") is refused instead of read as something else.
    const size_t slash = text.find('/');
    // Nine digits at most keep the value far inside long long. The digits are checked first
    // because from_chars alone would take a minus sign and would stop quietly at the first
    // character that is no digit.
    auto number = [](std::string_view digits, long long& value) {
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        return std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc();
    };
    long long i = 0, n = 0;
    // The test for a missing slash has to come first: npos + 1 wraps to 0, so both halves of "12"
    // would be the whole text and read as 12/12. A second slash fails as a non-digit: "1/2/3"
    // leaves "2/3" as its second half.
    if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), i) ||
        !number(std::string_view(text).substr(slash + 1), n)) {
        error = "'" + Json::SafeText(text, 100) + "' is not I/N (for example 3/8: the third of eight shards)";
        return false;
    }
    // Refuses "0/8", "9/8" and "1/0". The limit also lets both numbers fit an int below. The text
    // can be quoted as it is here, since by now it is known to be digits around one slash.
    if (n < 1 || n > 100000 || i < 1 || i > n) {
        error = "'" + text + "': N must be 1 to 100000 and I 1 to N";
        return false;
    }
    shard.index = static_cast<int>(i);
    shard.count = static_cast<int>(n);
    return true;
}

// PlanDifference compares a fixed list of these keys, so a setting added here is checked at a
// merge only when it is added there as well. Of the page file only its presence counts, not its
// name, so shards may name different files and still belong together.
json AutoplayPlanIdentity(const AutoplayOptions& options, const std::vector<int>& levels) {
    const BuildIdentity build = BuildIdentity::OfThisRun();
    const AutoplayRunOptions& r = options.run;
    return {{"version", build.version},
            {"build", build.build},
            {"assets", build.assets},
            {"levels", levels},
            {"runs", options.runs},
            {"seed", options.seed},
            {"policy", ToString(r.policy)},
            {"both_policies", !options.htmlFile.empty()},
            {"bot",
             {{"calm_cap_seconds", r.calmCapSeconds},
              {"stuck_seconds", r.stuckSeconds},
              {"max_game_seconds", r.maxGameSeconds},
              {"max_tap_jitter_seconds", r.maxTapJitterSeconds}}}};
}

int RunAutoplayShard(const AutoplayOptions& options, const AutoplayShard& shard, const std::string& partFile,
                     std::ostream& out) {
    // The caller's catalogue wins; one is loaded only when none was given. The null test below
    // stands before CheckOptions because that call dereferences it.
    std::shared_ptr<LevelDataContainer> catalogue =
        options.catalogue ? options.catalogue : LevelAssetLoader::LoadCatalogueOrLog();
    if (!catalogue || !Autoplayer::CheckOptions(options, *catalogue)) return 2;
    if (!options.scenarioOutFile.empty()) {
        Log::Error("Autoplay: --scenario-out writes one run; it cannot be split into shards.");
        return 2;
    }
    // The whole plan is made even for a small shard, because the numbers of the jobs come from it.
    // Shard 3/8 keeps jobs 2, 10, 18 and so on; `mine` and `indices` grow together, so entry i of
    // both is the same job.
    const std::vector<AutoplayJob> plan = Autoplayer::PlanJobs(options, *catalogue);
    std::vector<AutoplayJob> mine;
    std::vector<size_t> indices;
    for (size_t k = 0; k < plan.size(); ++k) {
        if (!shard.Has(k)) continue;
        mine.push_back(plan[k]);
        indices.push_back(k);
    }
    // The console is switched off for the play only and back on right after it, so that an error
    // in writing the part can still be shown.
    if (!options.verbose) Log::SetConsole(false);
    const auto wallStart = std::chrono::steady_clock::now();
    // The runs come back in the order of `mine`, which lets indices[i] name the job of runs[i]
    // below. Progress goes to the error stream because `out` may have to carry the part.
    std::vector<AutoplayRun> runs = Autoplayer::PlayJobs(mine, options, catalogue, options.progress ? &std::cerr : nullptr);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!options.verbose) Log::SetConsole(true);

    json played = json::array();
    int failed = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The number stored is the place in the whole plan, not in the shard: the second run of
        // shard 3/8 is job 10. A failed run is stored like the others, so the merged report knows
        // of it.
        played.push_back({{"job", indices[i]}, {"run", runs[i].ToJson()}});
        if (runs[i].outcome == AutoplayOutcome::Failed) ++failed;
    }
    // "jobs" is the size of the whole plan, not of this shard, so that a merge can compare it
    // between parts and with its own plan.
    json part = {{"format", PART_FORMAT},
                 {"format_version", PART_VERSION},
                 {"plan", AutoplayPlanIdentity(options, Autoplayer::LevelsOf(options, *catalogue))},
                 {"jobs", plan.size()},
                 {"shard", {shard.index, shard.count}},
                 {"workers", options.jobs},
                 {"wall_seconds", elapsed},
                 {"runs", played}};
    const std::string text = part.dump() + "\n";
    if (partFile.empty()) {
        out << text << std::flush;
    } else {
        std::string error;
        // A part that cannot be written gives 2 even when runs failed as well, since there is then
        // nothing to merge.
        if (!Files::WriteWhole(partFile, text, error)) {
            Log::Error("Autoplay: cannot write the part: {0}.", error);
            return 2;
        }
    }
    // Told after the part is out and on the error stream, so a part sent to `out` stays pure JSON.
    for (const AutoplayRun& run : runs)
        if (run.outcome == AutoplayOutcome::Failed)
            std::cerr << "[error] Autoplay: level " << run.level << ", seed " << run.seed << " (" << ToString(run.policy)
                      << "): " << run.error << ".\n";
    return failed > 0 ? 1 : 0;
}

namespace {

// One part as read, before it is compared with the others. `file` serves messages only and may be
// a label instead of a path.
struct Part {
    std::string file;
    json plan;
    // Size of the whole plan the part was cut from, not the number of runs it holds.
    size_t jobs = 0;
    int index = 0, count = 0;
    int workers = 0;
    double wallSeconds = 0;
    // Each run with its job number in the whole plan.
    std::vector<std::pair<size_t, AutoplayRun>> runs;
};

bool ReadPartFields(const json& document, Part& part, std::string& error);

// Reads one part; false with `error` naming the file and saying what is wrong with it.
bool ReadPart(const std::string& file, Part& part, std::string& error) {
    std::optional<json> j = Json::ParseFile(file, error);  // the error names the file
    if (!j) return false;
    const bool read = ReadPartFields(*j, part, error);
    // The messages of ReadPartFields start with a verb, so the name in front makes a sentence:
    // "a.json is not a part written by ...".
    if (!read) error = file + " " + error;
    return read;
}

// Format and version are tested before the other fields, so a foreign file or another layout is
// called that and not reported as a missing key. `error` comes without the part's name, which the
// caller adds. On false `part` may be half filled.
bool ReadPartFields(const json& document, Part& part, std::string& error) {
    const json* j = &document;
    try {
        // value() throws on anything but an object, so the kind of the document is tested first.
        if (!j->is_object() || j->value("format", std::string()) != PART_FORMAT) {
            error = "is not a part written by huddle autoplay --shard";
            return false;
        }
        if (j->at("format_version").get<int>() != PART_VERSION) {
            error = "is in part format " + j->at("format_version").dump() + "; this build reads format " +
                    std::to_string(PART_VERSION);
            return false;
        }
        part.plan = j->at("plan");
        part.jobs = j->at("jobs").get<size_t>();
        part.index = j->at("shard").at(0).get<int>();
        part.count = j->at("shard").at(1).get<int>();
        part.workers = j->at("workers").get<int>();
        part.wallSeconds = j->at("wall_seconds").get<double>();
        for (const json& entry : j->at("runs")) {
            AutoplayRun run;
            std::string why;
            if (!AutoplayRun::FromJson(entry.at("run"), run, why)) {
                error = "holds a run that cannot be read (" + why + ")";
                return false;
            }
            part.runs.emplace_back(entry.at("job").get<size_t>(), std::move(run));
        }
    } catch (const json::exception& e) {
        error = std::string("is not a whole part: ") + e.what();
        return false;
    }
    // MergeParts makes a list of `count` places and uses index - 1 as a position in it, so both
    // numbers must be in range before a part gets that far.
    if (part.count < 1 || part.index < 1 || part.index > part.count) {
        error = "names shard " + std::to_string(part.index) + " of " + std::to_string(part.count);
        return false;
    }
    return true;
}

// Why no game could have played `run` of a level with `maxMoves` moves, in words; empty when it
// is a run a game can end with. A part is a file: edited or damaged, it must not make a report.
std::string Impossibility(const AutoplayRun& run, int maxMoves) {
    // Despite its name it refuses negative values too; NaN and infinity fail isfinite.
    const auto finite = [](double v) { return std::isfinite(v) && v >= 0; };
    const bool won = run.outcome == AutoplayOutcome::Won;
    // The number of objectives still open, or -1 as soon as one amount is negative: {0, 3, 1}
    // gives 2 and {0, -1} gives -1.
    const int objectivesLeft = [&] {
        int left = 0;
        for (int amount : run.objectivesLeft) {
            if (amount < 0) return -1;
            left += amount > 0 ? 1 : 0;
        }
        return left;
    }();
    if (run.movesLeft < 0 || run.movesLeft > maxMoves)
        return std::to_string(run.movesLeft) + " moves left of a level of " + std::to_string(maxMoves);
    if (run.stars < 0 || run.stars > 3) return std::to_string(run.stars) + " stars (a win shows 1 to 3)";
    // The stars of a win follow from its moves left, so the two must agree exactly. The range of
    // movesLeft has been checked above, before it is used here.
    if (won && run.stars != Autoplayer::StarsForMovesLeft(run.movesLeft))
        return "a win with " + std::to_string(run.movesLeft) + " moves left shows " +
               std::to_string(Autoplayer::StarsForMovesLeft(run.movesLeft)) + " stars, not " +
               std::to_string(run.stars);
    if (!won && run.stars != 0) return std::to_string(run.stars) + " stars without a win";
    if (objectivesLeft < 0) return "a negative amount of an objective left";
    if (won && objectivesLeft > 0) return "a win with objectives left";
    // An empty list says nothing about objectives and passes; {0, 0} says that all were met, which
    // contradicts a loss.
    if (run.outcome == AutoplayOutcome::Lost && objectivesLeft == 0 && !run.objectivesLeft.empty())
        return "a loss with every objective met";
    // Holds for a loss only: a run that got stuck, timed out or failed may end with moves to
    // spare.
    if (run.outcome == AutoplayOutcome::Lost && run.movesLeft != 0)
        return "a loss with " + std::to_string(run.movesLeft) + " moves left";
    if (run.taps < 0 || run.acceptedTaps < 0 || run.acceptedTaps > run.taps)
        return std::to_string(run.acceptedTaps) + " of " + std::to_string(run.taps) + " taps accepted";
    // An accepted tap counts as a move, so a level of 25 moves cannot have 26 of them.
    if (run.acceptedTaps > maxMoves) return std::to_string(run.acceptedTaps) + " moves made of " + std::to_string(maxMoves);
    if (!finite(run.gameSeconds) || !finite(run.wallSeconds) || !finite(run.playAt) || !finite(run.endAt))
        return "a negative time";
    for (const AutoplayTap& tap : run.tapLog)
        if (!finite(tap.at)) return "a tap at a negative time";
    if (run.warningLines < 0) return "a negative count of lines";
    for (const auto& [line, count] : run.errorLines)
        if (count < 0) return "a negative count of lines";
    return "";
}

// The first difference between two plans, in words; empty when they are the same.
std::string PlanDifference(const json& mine, const json& theirs) {
    // The order decides what is reported, because only the first difference is told: another
    // version is named before the other build or assets that may come with it.
    static const std::pair<const char*, const char*> fields[] = {
        {"version", "another version of the game"}, {"build", "another build"},
        {"assets", "other assets"},                 {"levels", "other levels"},
        {"runs", "another number of runs"},          {"seed", "another first seed"},
        {"policy", "another policy"},                {"both_policies", "another choice of players (--html)"},
        {"bot", "other bot settings"}};
    for (const auto& [key, words] : fields) {
        // A key that is absent counts as null, so absent on both sides is equal and absent on one
        // side is a difference. A result reads "another first seed (seed 7 where 1 was expected)".
        const json a = mine.contains(key) ? mine.at(key) : json(), b = theirs.contains(key) ? theirs.at(key) : json();
        if (a != b) return std::string(words) + " (" + key + " " + b.dump() + " where " + a.dump() + " was expected)";
    }
    return "";
}

// The parts' report (MergeAutoplayParts, MergeAutoplayPartDocuments) once they are read.
int MergeParts(std::vector<Part>& parts, const LevelDataContainer& catalogue, bool asJson,
               const std::string& htmlFile, const AutoplayTiming* timingGiven, std::ostream& out);

}  // namespace

// All parts are read before they are compared, and the first unreadable one ends the merge. The
// catalogue is loaded ahead of them, so without it no part is opened.
int MergeAutoplayParts(const std::vector<std::string>& partFiles, bool asJson, const std::string& htmlFile,
                       bool progress, std::ostream& out) {
    if (partFiles.empty()) {
        Log::Error("Autoplay: --merge needs at least one part.");
        return 2;
    }
    std::shared_ptr<LevelDataContainer> catalogue = LevelAssetLoader::LoadCatalogueOrLog();
    if (!catalogue) return 2;
    std::vector<Part> parts;
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < partFiles.size(); ++i) {
        Part part;
        std::string error;
        part.file = partFiles[i];
        if (!ReadPart(partFiles[i], part, error)) {
            Log::Error("Autoplay: part {0}.", error);
            return 2;
        }
        parts.push_back(std::move(part));
        if (progress)
            AutoplayProgress::Draw(std::cerr, static_cast<int>(i + 1), static_cast<int>(partFiles.size()),
                                   std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                                   partFiles[i], "parts");
    }
    if (progress) std::cerr << "\n";
    // With no timing given, the report's workers and wall time are worked out from the parts.
    return MergeParts(parts, *catalogue, asJson, htmlFile, nullptr, out);
}

// The documents have no file names, so messages call them by position, counted from 0: "parts[0]"
// is the first. The report is in JSON form and no page is written.
int MergeAutoplayPartDocuments(const std::vector<nlohmann::json>& documents, const LevelDataContainer& catalogue,
                               const AutoplayTiming* timing, std::ostream& out) {
    if (documents.empty()) {
        Log::Error("Autoplay: a merge needs at least one part.");
        return 2;
    }
    std::vector<Part> parts;
    for (size_t i = 0; i < documents.size(); ++i) {
        Part part;
        std::string error;
        part.file = "parts[" + std::to_string(i) + "]";
        if (!ReadPartFields(documents[i], part, error)) {
            Log::Error("Autoplay: part {0} {1}.", part.file, error);
            return 2;
        }
        parts.push_back(std::move(part));
    }
    return MergeParts(parts, catalogue, true, "", timing, out);
}

namespace {

// Checks go from coarse to fine: plan, shard numbers, plan size, then single runs; each step
// relies on those before it. `parts` must not be empty, which both callers see to, and must not
// grow or shrink in here, since `first` and `shards` point into it.
int MergeParts(std::vector<Part>& parts, const LevelDataContainer& catalogueHere, bool asJson,
               const std::string& htmlFile, const AutoplayTiming* timingGiven, std::ostream& out) {
    const LevelDataContainer* catalogue = &catalogueHere;
    // Every part must come from this build and these assets (the report names levels from the
    // catalogue here), and from the same plan as the first.
    const Part& first = parts.front();
    // The options are rebuilt from the first part's plan. A number of runs missing there becomes 0
    // here, and the comparison below then refuses the part, because 0 is not equal to an absent
    // key.
    AutoplayOptions options;
    options.levels = first.plan.value("levels", std::vector<int>());
    options.runs = first.plan.value("runs", 0);
    options.seed = first.plan.value("seed", 1u);
    TryParseAutoplayPolicy(first.plan.value("policy", std::string("greedy")), options.run.policy);
    const bool both = first.plan.value("both_policies", false);
    // Version, build and assets in this identity are those of the running program, so the first
    // part is tested against them like the rest and does not merely set the standard.
    const json here = AutoplayPlanIdentity(options, options.levels);
    for (const Part& part : parts) {
        json expected = here;
        // The rebuilt options carry neither the shards' bot settings nor a page file, so these two
        // fields of the identity would be wrong and are replaced by the first part's.
        expected["bot"] = first.plan.value("bot", json());  // the parts agree among themselves
        expected["both_policies"] = both;
        std::string difference = PlanDifference(expected, part.plan);
        if (!difference.empty()) {
            Log::Error("Autoplay: part {0} was played with {1}; merge parts of one plan, with the build and assets "
                       "that played them.",
                       part.file, difference);
            return 2;
        }
        // An equal count makes each part's index fit the list of shards below, and equal job
        // totals let one comparison with the plan's size speak for all parts.
        if (part.count != first.count || part.jobs != first.jobs) {
            Log::Error("Autoplay: part {0} is shard {1} of {2} ({3} jobs) but part {4} is shard {5} of {6} ({7} jobs).",
                       part.file, part.index, part.count, part.jobs, first.file, first.index, first.count, first.jobs);
            return 2;
        }
    }
    // The other way round is fine: parts played for both players can be merged without writing a
    // page.
    if (!htmlFile.empty() && !both) {
        Log::Error("Autoplay: the parts were played for one player only; a page needs both: play the shards with "
                   "--html too.");
        return 2;
    }
    options.json = asJson;
    // Done before the plan is made, so that a level absent from the catalogue is named instead of
    // showing up later as a plan that does not fit.
    for (int index : options.levels) {
        if (!catalogue->GetLevelData(index)) {
            Log::Error("Autoplay: the parts play level {0}, which the catalogue here does not hold.", index);
            return 2;
        }
    }
    // The plan holds the second player's runs when the shards played them for a page; the
    // page itself is written only when asked for here.
    options.htmlFile = both ? "-" : "";
    const std::vector<AutoplayJob> plan = Autoplayer::PlanJobs(options, *catalogue);
    options.htmlFile = htmlFile;
    // Job numbers index this plan from here on, so its length must be the one the shards counted
    // with.
    if (plan.size() != first.jobs) {
        Log::Error("Autoplay: the parts plan {0} jobs; the same options here plan {1}.", first.jobs, plan.size());
        return 2;
    }

    // Each shard once, each job once, and each run the job it says it is.
    std::vector<const Part*> shards(static_cast<size_t>(first.count), nullptr);
    for (const Part& part : parts) {
        // A reference to the slot, so the assignment below fills the list itself. Shard 3 takes
        // slot 2, and a slot already filled means that the shard was given twice.
        const Part*& seen = shards[static_cast<size_t>(part.index - 1)];
        if (seen) {
            Log::Error("Autoplay: parts {0} and {1} are both shard {2} of {3}.", seen->file, part.file, part.index,
                       part.count);
            return 2;
        }
        seen = &part;
    }
    // From here each slot holds a part, which the search for missing runs relies on when it looks
    // up a part's name.
    for (size_t i = 0; i < shards.size(); ++i) {
        if (!shards[i]) {
            Log::Error("Autoplay: shard {0} of {1} is missing; merge every part.", i + 1, shards.size());
            return 2;
        }
    }
    std::vector<AutoplayRun> runs(plan.size());
    // Kept apart from `runs` because an entry there exists before its run arrives and does not
    // show whether it was filled.
    std::vector<bool> filled(plan.size(), false);
    AutoplayTiming timing;
    for (const Part& part : parts) {
        AutoplayShard shard{part.index, part.count};
        for (const auto& [job, run] : part.runs) {
            // The bound on `job` is tested first because the later tests index with it. With 8
            // shards, job 10 is taken only from shard 3, only once, and only with the level, seed
            // and policy the plan gives it.
            const bool fits = job < plan.size() && shard.Has(job) && !filled[job] && run.level == plan[job].level &&
                              run.seed == plan[job].seed && run.policy == plan[job].policy;
            if (!fits) {
                Log::Error("Autoplay: part {0} holds a run (job {1}) that is not one of its shard's jobs.", part.file,
                           job);
                return 2;
            }
            const LevelData* level = catalogue->GetLevelData(run.level);
            if (std::string why = Impossibility(run, level ? level->MaxMoveCount() : 0); !why.empty()) {
                Log::Error("Autoplay: part {0} holds a run no game can play (job {1}: level {2}, seed {3}, {4}): {5}; "
                           "the part was changed after it was written.",
                           part.file, job, run.level, run.seed, ToString(run.policy), why);
                return 2;
            }
            runs[job] = run;
            filled[job] = true;
        }
        // Shards count as played side by side: workers add up, while the wall time is that of the
        // slowest. Parts with 8 workers for 60 seconds and 4 for 90 give 12 workers and 90
        // seconds.
        timing.workers += part.workers;
        timing.wallSeconds = std::max(timing.wallSeconds, part.wallSeconds);
    }
    // Having every shard does not mean having every run, as a part may hold fewer than its share.
    // The owner follows from the job number: with 8 shards, job 10 gives 10 % 8 + 1 = 3, whose
    // part is in slot 2.
    for (size_t k = 0; k < plan.size(); ++k) {
        if (!filled[k]) {
            AutoplayShard owner{static_cast<int>(k % shards.size()) + 1, static_cast<int>(shards.size())};
            Log::Error("Autoplay: part {0} lacks its run of level {1}, seed {2} (job {3}).",
                       shards[static_cast<size_t>(owner.index - 1)]->file, plan[k].level, plan[k].seed, k);
            return 2;
        }
    }
    // Parts played one after the other on the same workers (a page's queue of single runs) take
    // the caller's count of workers and wall time: the parts' own would add up to too many.
    if (timingGiven) timing = *timingGiven;
    // The runs now stand in plan order whatever the order of the parts, so the order in which they
    // were named does not change the report's runs. Report's result becomes the exit code.
    return Autoplayer::Report(runs, options, *catalogue, timing, out);
}

}  // namespace
