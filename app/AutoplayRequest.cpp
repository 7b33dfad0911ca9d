#include "app/AutoplayRequest.h"

#include <sstream>

#include "app/Autoplay.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

constexpr const char* REQUEST_FIELDS[] = {"levels", "level", "name", "runs", "seed", "policy"};

// The request's options and the catalogue it plays; false with one error line when a field is
// not what it should be.
bool ReadRequest(const json& request, AutoplayOptions& options, std::shared_ptr<LevelDataContainer>& catalogue) {
    if (!request.is_object()) {
        Log::Error("Autoplay request: it must be a JSON object, not {0}.", request.type_name());
        return false;
    }
    for (const auto& [key, value] : request.items()) {
        bool known = false;
        for (const char* field : REQUEST_FIELDS) known = known || key == field;
        if (!known) {
            Log::Error("Autoplay request: unknown field '{0}'.", key);
            return false;
        }
    }
    std::string field;
    try {
        field = "runs";
        options.runs = request.value("runs", options.runs);
        field = "seed";
        options.seed = request.value("seed", options.seed);
        field = "policy";
        const std::string policy = request.value("policy", std::string(ToString(options.run.policy)));
        if (!TryParseAutoplayPolicy(policy, options.run.policy)) {
            Log::Error("Autoplay request: policy '{0}' is neither greedy nor random.", policy);
            return false;
        }
        field = "levels";
        if (request.contains("levels")) options.levels = request.at("levels").get<std::vector<int>>();
        field = "name";
        const std::string name = request.value("name", std::string("Draft"));
        field = "level";
        if (request.contains("level")) {
            if (request.contains("levels")) {
                Log::Error("Autoplay request: give either 'levels' or 'level', not both.");
                return false;
            }
            json level = request.at("level");
            if (level.is_object()) level.erase("$schema");
            std::string error;
            LevelAssetLoader loader;
            std::shared_ptr<LevelData> data = loader.ParseLevel(name, level, "the request's level", error);
            if (!data) {
                Log::Error("Autoplay request: {0}", error);
                return false;
            }
            catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{data});
            options.levels = {0};
        }
    } catch (const json::exception& e) {
        Log::Error("Autoplay request: field '{0}' is not what it should be ({1}).", field, e.what());
        return false;
    }
    return true;
}

}  // namespace

int RunAutoplayRequest(const json& request, int jobs, std::ostream& out) {
    AutoplayOptions options;
    options.jobs = jobs;
    options.json = true;
    if (!ReadRequest(request, options, options.catalogue)) return 2;
    return Autoplayer::Run(options, out);
}

std::string AutoplayRequestText(const std::string& request, int jobs) {
    LogCapture errors;
    std::ostringstream out;
    json parsed = json::parse(request, nullptr, false);
    int code = 2;
    if (parsed.is_discarded())
        Log::Error("Autoplay request: it is not JSON.");
    else
        code = RunAutoplayRequest(parsed, jobs, out);
    if (code != 2 && !out.str().empty()) return out.str();
    std::string why;
    for (const std::string& line : errors.Texts(LogLevel::Error)) why += (why.empty() ? "" : "\n") + line;
    return json{{"error", why.empty() ? "the request gave no report" : why}}.dump() + "\n";
}
