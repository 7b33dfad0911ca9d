// A scenario file: read and run as `huddle scenario` runs it, its run cut to two game seconds.
#include <sstream>

#include "FuzzSupport.h"
#include "app/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    auto json = Fuzz::Parse(data, size, "scenario.json");
    if (!json) return 0;
    // The reader takes up to a day of game time; a fuzzer has no day per input.
    if (json->is_object() && json->contains("until") && (*json)["until"].is_number() &&
        (*json)["until"].get<double>() > 2)
        (*json)["until"] = 2;
    std::ostringstream trace;
    ScenarioOptions options;
    options.source = "scenario.json";
    ScenarioRunner::Run(*json, trace, options);
    return 0;
}
