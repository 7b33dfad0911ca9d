// `huddle scenario`: a scripted scenario run headless, its trace written.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/Scenario.h"
#include "app/cli/Cli.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

using namespace Orbel;

// Binds the options to a shared Args that outlives this function, then returns an action that
// picks where the trace goes: standard output, or a file that is opened before the scenario
// starts.
Command AddScenarioCommand(CLI::App& app, GlobalOptions&) {
    struct Args {
        std::string file, trace;
        bool verbose = false;
    };
    auto args = std::make_shared<Args>();
    auto* cli = app.add_subcommand("scenario", "Run a scripted scenario headless and write its trace");
    cli->add_option("file", args->file, "Scenario JSON file")->required();
    cli->add_option("--out", args->trace, "Trace file (standard output when absent)");
    cli->add_flag("--verbose", args->verbose, "Also trace the per-step ready-to-explode reports");
    auto run = [args] {
        ScenarioOptions options;
        options.verbose = args->verbose;
        if (args->trace.empty()) return ScenarioRunner::RunFile(args->file, std::cout, options);
        Files::OutputFile out(args->trace);
        // Checked before the run, so a path that cannot be written ends with 2 without playing the
        // scenario.
        if (!out.IsOpen()) {
            Log::Error("Cannot write the trace: {0}.", out.Error());
            return 2;
        }
        const int status = ScenarioRunner::RunFile(args->file, out, options);
        // A write error may show only on closing, so the scenario's own status is returned only
        // once Close has succeeded; a failed close gives 2 whatever the scenario returned.
        if (!out.Close()) {
            Log::Error("Cannot write the trace: {0}.", out.Error());
            return 2;
        }
        return status;
    };
    return {cli, run};
}
