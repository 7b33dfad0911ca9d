// The autoplayer's runs and level reports as JSON: the report's fields, and a run as a worker
// process or a shard's part hands it over.
#include <map>
#include <string>
#include <vector>

#include "app/Autoplay.h"

using nlohmann::json;

// These words are the file form of an outcome: FromJson finds the outcome by comparing against
// them, so a reworded one makes runs written with the old word unreadable.
const char* ToString(AutoplayOutcome outcome) {
    switch (outcome) {
        case AutoplayOutcome::Won:
            return "won";
        case AutoplayOutcome::Lost:
            return "lost";
        case AutoplayOutcome::Stuck:
            return "stuck";
        case AutoplayOutcome::TimedOut:
            return "timed out";
        case AutoplayOutcome::Failed:
            return "failed";
    }
    // Reached only by a value outside the enum; FromJson refuses a run that carries it.
    return "?";
}

// JSON keys are strings, so moves and star counts are turned into text, and the keys then sort as
// text: "10" comes before "2".
json AutoplayLevelReport::ToJson() const {
    json movesJson = json::object();
    for (auto& [moves, count] : movesLeft) movesJson[std::to_string(moves)] = count;
    // All three keys start at zero so that a count nobody reached still shows: four wins with 3
    // stars give {"1": 0, "2": 0, "3": 4}.
    json starsJson = {{"1", 0}, {"2", 0}, {"3", 0}};
    for (auto& [s, count] : stars) starsJson[std::to_string(s)] = count;
    json failuresJson = json::array();
    for (auto& [seed, why] : failures) failuresJson.push_back({{"seed", seed}, {"error", why}});
    // Without a win there is no mean of moves left, so that field is null and cannot be taken for
    // a mean of 0.
    return {{"level", level},
            {"name", name},
            {"runs", runs},
            {"wins", wins},
            {"win_rate", winRate},
            {"moves_left_mean", wins > 0 ? json(movesLeftMean) : json(nullptr)},
            {"moves_left", movesJson},
            {"stars", starsJson},
            {"objectives_left_when_not_won", objectivesLeftWhenNotWon},
            {"before_first_move", beforeFirstMove},
            {"lost_seeds", lostSeeds},
            {"failures", failuresJson},
            {"stuck", stuck},
            {"timed_out", timedOut},
            {"failed", failed},
            {"game_seconds_mean", gameSecondsMean},
            {"wall_seconds", wallSeconds},
            {"sim_speed", SimSpeed()}};
}

// FromJson asks for each of these keys by name, so a key added, renamed or dropped here has to
// change there too.
json AutoplayRun::ToJson() const {
    // This local hides the member count of the same name, which is why the "taps" field below is
    // written from this->taps. Each tap is stored by position as [at, x, y].
    json taps = json::array();
    for (const AutoplayTap& t : tapLog) taps.push_back({t.at, t.point.x, t.point.y});
    return {{"level", level},
            {"seed", seed},
            {"policy", ToString(policy)},
            {"outcome", ToString(outcome)},
            {"movesLeft", movesLeft},
            {"stars", stars},
            {"taps", this->taps},
            {"acceptedTaps", acceptedTaps},
            {"gameSeconds", gameSeconds},
            {"objectivesLeft", objectivesLeft},
            {"error", error},
            {"wallSeconds", wallSeconds},
            {"playAt", playAt},
            {"tapLog", taps},
            {"endAt", endAt},
            {"errorLines", errorLines},
            {"warningLines", warningLines}};
}

// On false, `error` is the bare word "policy" or "outcome", or the JSON library's message for a
// missing key or a wrong type, and `run` may be half filled: callers have to drop it.
bool AutoplayRun::FromJson(const json& j, AutoplayRun& run, std::string& error) {
    try {
        // Taps are appended below, so a run object used before must be emptied first.
        run = AutoplayRun();
        run.level = j.at("level").get<int>();
        run.seed = j.at("seed").get<uint32_t>();
        if (!TryParseAutoplayPolicy(j.at("policy").get<std::string>(), run.policy)) {
            error = "policy";
            return false;
        }
        const std::string outcome = j.at("outcome").get<std::string>();
        bool known = false;
        for (AutoplayOutcome o : {AutoplayOutcome::Won, AutoplayOutcome::Lost, AutoplayOutcome::Stuck,
                                  AutoplayOutcome::TimedOut, AutoplayOutcome::Failed})
            if (outcome == ToString(o)) {
                run.outcome = o;
                known = true;
            }
        if (!known) {
            error = "outcome";
            return false;
        }
        run.movesLeft = j.at("movesLeft").get<int>();
        run.stars = j.at("stars").get<int>();
        run.taps = j.at("taps").get<int>();
        run.acceptedTaps = j.at("acceptedTaps").get<int>();
        run.gameSeconds = j.at("gameSeconds").get<double>();
        run.objectivesLeft = j.at("objectivesLeft").get<std::vector<int>>();
        run.error = j.at("error").get<std::string>();
        run.wallSeconds = j.at("wallSeconds").get<double>();
        run.playAt = j.at("playAt").get<double>();
        // A tap with fewer than three values makes at() throw, which ends in the handler below
        // like a missing key.
        for (const json& t : j.at("tapLog"))
            run.tapLog.push_back({t.at(0).get<double>(), {t.at(1).get<float>(), t.at(2).get<float>()}});
        run.endAt = j.at("endAt").get<double>();
        run.errorLines = j.at("errorLines").get<std::map<std::string, int>>();
        run.warningLines = j.at("warningLines").get<int>();
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}
