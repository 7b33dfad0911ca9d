/*
 * Checks a JSON request, turns it into autoplay options and one kind of work, and passes that on:
 * a merge of parts first, else a single shard, else the whole plan. A request with its own level
 * gets a catalogue of that level alone and a digest, which a shard's answer carries and a later
 * merge compares. A bad request ends in a logged error and code 2; the text entry point captures
 * those errors and returns them as a JSON object.
 */
#include "app/AutoplayRequest.h"

#include <optional>
#include <sstream>

#include "app/Autoplay.h"
#include "app/AutoplayParts.h"
#include "app/PlayTrace.h"
#include "engine/core/Log.h"
#include "levels/LevelAssetLoader.h"
#include "levels/LevelDataContainer.h"

using namespace Orbel;
using nlohmann::json;

namespace {

// A field missing from this list is refused as unknown before anything is read, so a new field has
// to be added here as well as in ReadRequest.
constexpr const char* REQUEST_FIELDS[] = {"levels", "level", "name",  "runs",    "seed",
                                          "policy", "shard", "parts", "workers", "wall_seconds"};

// What a request asks beside the options: one slice of the runs, or the slices joined.
struct RequestWork {
    std::optional<AutoplayShard> shard;
    // An empty optional means the request did not ask for this; a list that is present but empty
    // still selects the merge.
    std::optional<std::vector<json>> parts;
    std::optional<AutoplayTiming> timing;
    // A level sent as its own JSON, by its name and text: parts carry it in their plan, so that
    // parts of another draft are never merged under this one's name.
    std::string levelDigest;
};

// The request's options and the catalogue it plays; false with one error line when a field is
// not what it should be.
bool ReadRequest(const json& request, AutoplayOptions& options, std::shared_ptr<LevelDataContainer>& catalogue,
                 RequestWork& work) {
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
    // Names the field being read, so that the one handler at the end can say which failed. It has
    // to be set before each read that can throw.
    std::string field;
    try {
        field = "runs";
        // A missing field keeps the default already in options, while one of the wrong type
        // throws.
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
            // Dropped before both the parsing and the digest, so two copies of a level that differ
            // just in this key count as the same level.
            if (level.is_object()) level.erase("$schema");
            std::string error;
            LevelAssetLoader loader;
            std::shared_ptr<LevelData> data = loader.ParseLevel(name, level, "the request's level", error);
            if (!data) {
                Log::Error("Autoplay request: {0}", error);
                return false;
            }
            // The catalogue holds this level alone, so its index is 0.
            catalogue = std::make_shared<LevelDataContainer>(std::vector<std::shared_ptr<LevelData>>{data});
            options.levels = {0};
            Fnv64 digest;
            // The zero byte keeps name and text apart: without it "ab" with "c" and "a" with "bc"
            // would give the same digest. The dump is made from the parsed JSON, so spacing in the
            // request does not matter.
            const std::string text = name + '\0' + level.dump();
            digest.Add(text.data(), text.size());
            work.levelDigest = digest.Hex();
        }
        field = "shard";
        if (request.contains("shard")) {
            AutoplayShard shard;
            std::string error;
            if (!ParseAutoplayShard(request.at("shard").get<std::string>(), shard, error)) {
                Log::Error("Autoplay request: shard {0}.", error);
                return false;
            }
            work.shard = shard;
        }
        field = "parts";
        if (request.contains("parts")) {
            // Merged as they were played: their plan says the runs, the seeds and the player.
            for (const char* played : {"runs", "seed", "policy", "shard"})
                if (request.contains(played)) {
                    Log::Error("Autoplay request: 'parts' carry their own plan; give no '{0}' with them.", played);
                    return false;
                }
            work.parts = request.at("parts").get<std::vector<json>>();
        }
        if (!work.parts && (request.contains("workers") || request.contains("wall_seconds"))) {
            Log::Error("Autoplay request: 'workers' and 'wall_seconds' time a merge: give them with 'parts'.");
            return false;
        }
        if (work.parts && (request.contains("workers") || request.contains("wall_seconds"))) {
            field = "workers";
            // Either field may come alone; the other is then 0.
            AutoplayTiming timing;
            timing.workers = request.value("workers", 0);
            field = "wall_seconds";
            timing.wallSeconds = request.value("wall_seconds", 0.0);
            // Written as a negated comparison so that NaN is refused as well.
            if (timing.workers < 0 || !(timing.wallSeconds >= 0)) {
                Log::Error("Autoplay request: 'workers' and 'wall_seconds' cannot be negative.");
                return false;
            }
            work.timing = timing;
        }
    } catch (const json::exception& e) {
        Log::Error("Autoplay request: field '{0}' is not what it should be ({1}).", field, e.what());
        return false;
    }
    return true;
}

}  // namespace

// The JSON flag is set here whatever the request says, so a whole run answers with the JSON object
// and not the table.
int RunAutoplayRequest(const json& request, int jobs, std::ostream& out) {
    AutoplayOptions options;
    options.jobs = jobs;
    options.json = true;
    RequestWork work;
    if (!ReadRequest(request, options, options.catalogue, work)) return 2;
    if (work.parts) {
        // The merge takes a catalogue directly, so the shared one is loaded here unless the
        // request brought its own level.
        std::shared_ptr<LevelDataContainer> catalogue =
            options.catalogue ? options.catalogue : LevelAssetLoader::LoadCatalogueOrLog();
        if (!catalogue) return 2;
        for (size_t i = 0; i < work.parts->size(); ++i) {
            const json& part = (*work.parts)[i];
            // An entry without a plan cannot be compared, so it goes on to the merge as it is.
            if (!part.is_object() || !part.contains("plan") || !part.at("plan").is_object()) continue;
            // A missing level reads as an empty string, which matches a request without its own
            // level. Parts of a sent level and parts of the shared catalogue therefore cannot be
            // mixed.
            if (part.at("plan").value("level", std::string()) != work.levelDigest) {
                Log::Error("Autoplay request: parts[{0}] was played for another level than this request's; merge "
                           "parts with the level that played them.",
                           i);
                return 2;
            }
        }
        return MergeAutoplayPartDocuments(*work.parts, *catalogue, work.timing ? &*work.timing : nullptr, out);
    }
    if (work.shard) {
        // The part is caught as text first, because the digest must be put into its plan before it
        // goes to out.
        std::ostringstream text;
        const int code = RunAutoplayShard(options, *work.shard, "", text);
        if (code == 2) return code;
        json part = json::parse(text.str(), nullptr, false);
        if (!work.levelDigest.empty() && part.is_object()) part["plan"]["level"] = work.levelDigest;
        out << part.dump() << "\n";
        return code;
    }
    return Autoplayer::Run(options, out);
}

std::string AutoplayRequestText(const std::string& request, int jobs) {
    // The capture has to exist before the parsing and the run, since it is what supplies the error
    // text below.
    LogCapture errors;
    std::ostringstream out;
    json parsed = json::parse(request, nullptr, false);
    int code = 2;
    if (parsed.is_discarded())
        Log::Error("Autoplay request: it is not JSON.");
    else
        code = RunAutoplayRequest(parsed, jobs, out);
    // Code 1 still returns the report, as failed runs do not stop it from being written; the error
    // object is for code 2 or an empty answer.
    if (code != 2 && !out.str().empty()) return out.str();
    std::string why;
    for (const std::string& line : errors.Texts(LogLevel::Error)) why += (why.empty() ? "" : "\n") + line;
    return json{{"error", why.empty() ? "the request gave no report" : why}}.dump() + "\n";
}
