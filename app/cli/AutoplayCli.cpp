// `huddle autoplay`: levels played headless by a bot, win rates reported.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/AutoplayParts.h"
#include "app/AutoplayRequest.h"
#include "app/cli/Cli.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"

// Declares the options first, with the pairs that cannot be combined, and leaves all reading of
// their values to the returned function, because nothing is parsed yet while this runs. That
// function picks one mode in a fixed order: request, merge, comparison of two level files, shard,
// then a plain run.
Command AddAutoplayCommand(CLI::App& app, GlobalOptions& global) {
    struct Args {
        AutoplayOptions autoplay;
        std::string level, levelFile;
        bool all = false;
        std::string policy = "greedy";
        // Kept so that count() can tell a typed --runs from the default; the number alone cannot,
        // since a user may type 5 as well.
        CLI::Option* runs = nullptr;
        std::string shard;
        std::string partOut;
        std::vector<std::string> merge;
        std::vector<std::string> compare;
        std::string request;
    };
    // The parser writes into these fields after this function has returned, so they live on the
    // heap and the returned function shares their ownership. Locals would leave the options
    // pointing at a dead stack frame.
    auto args = std::make_shared<Args>();
    AutoplayOptions& autoplay = args->autoplay;
    auto* cli = app.add_subcommand("autoplay", "Play levels headless with a bot and report win rates");
    AddLevelOptions(cli, args->level, args->levelFile, "The level to play (default the first)");
    auto* level = cli->get_option("--level");
    cli->add_flag("--all", args->all, "Play every level of the catalogue")->excludes(level);
    args->runs = cli->add_option("--runs", autoplay.runs, "Runs per level, one seed each (default 5)");
    cli->add_option("--seed", autoplay.seed, "Seed of the first run (default 1)");
    cli->add_option("--policy", args->policy, "greedy (largest group) or random")
        ->check(CLI::IsMember({"greedy", "random"}));
    cli->add_flag("--json", autoplay.json, "Print one JSON object instead of the table");
    // Set before parsing, so it stays in force unless --jobs overwrites it.
    autoplay.jobs = AutoplayCoreCount();
    cli->add_option("--jobs", autoplay.jobs,
                    "Runs played at once, each by a worker thread with a game of its own (default: the number "
                    "of cores; 0 or 1: one after the other)")
        ->check(CLI::Range(0, 512));
    cli->add_flag("--isolate", autoplay.isolate,
                  "Play each run in a worker process of its own, so that a crash or a hang costs that run only");
    cli->add_option("--job-timeout", autoplay.jobTimeoutSeconds,
                    "With --isolate: wall seconds a worker may take over one run before it is stopped (default 300)")
        ->check(CLI::PositiveNumber);
    cli->add_option("--html", autoplay.htmlFile,
                    "Also write a page with both players' results and the difficulty curve");
    cli->add_option("--scenario-out", autoplay.scenarioOutFile,
                    "Write the run's taps as a scenario that plays it again (one level, one run)");
    auto* shard = cli->add_option("--shard", args->shard,
                                  "Play only slice I of N of the runs (I/N) and write them as a part for --merge");
    cli->add_option("--out", args->partOut, "With --shard: the part's file (default: the standard output)")
        ->needs(shard);
    auto* merge = cli->add_option("--merge", args->merge,
                                  "Join the parts written by --shard into the report one machine would have made")
                      ->expected(1, -1);
    // The number of files chooses the meaning: two are level files played against each other, one
    // is an earlier report for the page.
    auto* compare = cli->add_option("--compare", args->compare,
                                    "Two level files: play both on the same seeds and say whether their wins differ "
                                    "beyond chance; or, with --html, a previous report (--json) the page compares with")
                        ->expected(1, 2);
    compare->excludes(shard)->excludes(cli->get_option("--scenario-out"));
    cli->add_option("--analytics", autoplay.analyticsFiles,
                    "With --html: real players' analytics.jsonl files (one a player), whose funnel the page draws")
        ->expected(1, -1)
        ->needs(cli->get_option("--html"));
    auto* request = cli->add_option("--request", args->request,
                                    "Play what a JSON request file names (levels or a level's own JSON, runs, "
                                    "seed, policy) and print the JSON report, as the browser's bot does");
    request->excludes(compare);
    // Merging only joins parts that were already played, so options that choose what to play are
    // refused beside it. An exclusion works in both directions, so declaring it on one of the two
    // options is enough.
    for (CLI::Option* o : {level, cli->get_option("--level-file"), args->runs, shard})
        merge->excludes(o);
    cli->get_option("--level-file")->excludes(shard)->excludes(cli->get_option("--all"));
    for (CLI::Option* o : {level, cli->get_option("--level-file"), args->runs, shard, merge})
        request->excludes(o);
    // A request file names its own levels, runs, seed and policy, so the options that would set
    // them again are refused. --jobs stays allowed and is handed on with the request.
    for (const char* name : {"--all", "--seed", "--policy", "--html", "--scenario-out"})
        cli->get_option(name)->excludes(request);
    for (const char* name : {"--all", "--seed", "--policy", "--jobs", "--isolate", "--job-timeout"})
        cli->get_option(name)->excludes(merge);
    cli->get_option("--scenario-out")->excludes(merge);
    cli->get_option("--scenario-out")->excludes(shard);
    // The global options are captured by reference and the shard option by pointer, so the app and
    // the global options must outlive this function. Exit code 2 marks arguments that cannot be
    // used.
    auto run = [args, &global, shard] {
        AutoplayOptions& autoplay = args->autoplay;
        // Progress depends on standard error being a terminal, not on standard output, which
        // receives the report and may be piped to a file.
        autoplay.progress = ::isatty(2) == 1;
        autoplay.verbose = global.verbose;
        if (!args->request.empty()) {
            std::string error;
            std::optional<nlohmann::json> request = Orbel::Json::ParseFile(args->request, error);
            if (!request) {
                Orbel::Log::Error("--request: {0}.", error);
                return 2;
            }
            return RunAutoplayRequest(*request, autoplay.jobs, std::cout);
        }
        if (!args->merge.empty())
            return MergeAutoplayParts(args->merge, autoplay.json, autoplay.htmlFile, autoplay.progress, std::cout);
        if (args->compare.size() == 2) {
            // Comparing two levels raises the default to 20 seeds, but a typed --runs is kept,
            // even --runs 5.
            if (args->runs->count() == 0) autoplay.runs = 20;
            return RunAutoplayCompare(args->compare[0], args->compare[1], autoplay, std::cout);
        }
        // A single file does not end the command here: it is only noted for the page, and the
        // normal run below goes on.
        if (args->compare.size() == 1) {
            if (autoplay.htmlFile.empty()) {
                Orbel::Log::Error("--compare: one file is a previous report, which the page (--html) compares with; "
                                  "give --html, or two level files to compare.");
                return 2;
            }
            autoplay.compareFile = args->compare[0];
        }
        int index = -1;
        if (!ReadLevelOptions(args->level, args->levelFile, autoplay.catalogue, index)) return 2;
        // Without --level or --level-file the index is -1, which becomes 0, the first level. With
        // --all the list is left as it was.
        if (!args->all) autoplay.levels = {std::max(index, 0)};
        // A scenario holds one run, so asking for one lowers the default from 5 to 1. A typed
        // --runs is passed on unchanged.
        if (!autoplay.scenarioOutFile.empty() && args->runs->count() == 0) autoplay.runs = 1;
        // The result is not tested because the check on --policy has already limited the text to
        // greedy and random.
        TryParseAutoplayPolicy(args->policy, autoplay.run.policy);
        // Given at all, even as an empty text: a shard that is not I/N is refused, never taken
        // for the whole run.
        if (shard->count() > 0) {
            AutoplayShard slice;
            std::string error;
            if (!ParseAutoplayShard(args->shard, slice, error)) {
                Orbel::Log::Error("--shard: {0}.", error);
                return 2;
            }
            // The shard gets the same options as a whole run, so the level, seed and run count
            // must be settled before this point.
            return RunAutoplayShard(autoplay, slice, args->partOut, std::cout);
        }
        return Autoplayer::Run(autoplay, std::cout);
    };
    return {cli, run};
}
