#pragma once
// Runs scenarios in-process through the real scenario runner and reads their traces back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "engine/core/Log.h"

struct Trace {
    int exitCode = 0;
    std::vector<nlohmann::json> lines;

    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (auto& l : lines)
            if (l.value("event", "") == name) out.push_back(l);
        return out;
    }
    int Count(const std::string& name) const { return static_cast<int>(Events(name).size()); }
    // The game states entered, in order.
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        for (auto& e : Events("GameManager.GameStateChanged")) out.push_back(e["state"]);
        return out;
    }
    // Names of the events in trace order, starting at time `from`.
    std::vector<std::string> EventNames(double from = 0, double to = 1e9) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.contains("event") && l["t"].get<double>() >= from - 1e-9 &&
                l["t"].get<double>() <= to + 1e-9)
                out.push_back(l["event"].get<std::string>());
        return out;
    }
    std::vector<std::string> Logs(const std::string& level) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.value("log", "") == level) out.push_back(l["text"].get<std::string>());
        return out;
    }
    const nlohmann::json& Final() const {
        static const nlohmann::json none;
        for (auto& l : lines)
            if (l.contains("final")) return l["final"];
        return none;
    }
    int Board(const std::string& kind) const { return Final()["board"].value(kind, 0); }
};

// With HUDDLE_SCENARIO_DUMP set to a folder, every scenario a test plays is also written there
// as <Suite>.<Test>[.<n>].json, a file the `scenario` command plays the same way (the desktop and
// web builds' traces are compared over them).
inline void DumpScenario(const nlohmann::json& scenario) {
    const char* folder = std::getenv("HUDDLE_SCENARIO_DUMP");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!folder || !*folder || !test) return;
    static std::map<std::string, int> played;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised names
    const int n = played[name]++;
    const std::string path = std::string(folder) + "/" + name + (n ? "." + std::to_string(n) : "") + ".json";
    std::ofstream out(path);
    out << scenario.dump(2) << "\n";
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

inline Trace RunScenario(const nlohmann::json& scenario) {
    DumpScenario(scenario);
    Orbel::Log::SetConsole(false);
    std::stringstream out;
    Trace trace;
    trace.exitCode = ScenarioRunner::Run(scenario, out);
    std::string line;
    while (std::getline(out, line))
        if (!line.empty()) trace.lines.push_back(nlohmann::json::parse(line));
    Orbel::Log::SetConsole(true);
    return trace;
}

// An objective of `n` cards of one type and value.
inline nlohmann::json ObjectiveOf(const std::string& type, const std::string& value, int n) {
    return {{"cardData", {{"type", type}, {"value", value}}}, {"targetAmount", n}};
}

// The objectives of a level that asks for `n` blue cards only.
inline nlohmann::json BlueObjective(int n) {
    return nlohmann::json::array({ObjectiveOf("Default", "Blue", n)});
}

// A level with no random board, only the spawn entries used for replacements, played at once.
inline nlohmann::json InlineLevel(nlohmann::json objectives, int moves,
                                  nlohmann::json spawns = nlohmann::json::array(
                                      {{{"cardData", {{"type", "Default"}, {"value", "Red"}}}}})) {
    return {{"seed", 7},
            {"boardCardCount", 0},
            {"maxMoveCount", moves},
            {"objectives", objectives},
            {"cardSpawnDatas", spawns},
            {"levelEnvironmentTemplate", "Board"}};
}

inline nlohmann::json Card(const std::string& id, const std::string& type, const std::string& value, float x,
                           float z) {
    return {{"id", id}, {"type", type}, {"value", value}, {"position", {x, z}}};
}

// Scenario around one inline level "T": the board is still (no gravity), the level list's play
// button is pressed at 0.1 s and the cards are placed on the fresh board at 0.2 s.
inline nlohmann::json Scenario(nlohmann::json level, nlohmann::json cards, nlohmann::json actions,
                               double until) {
    nlohmann::json all = nlohmann::json::array({{{"at", 0.1}, {"play", 0}}});
    for (auto& c : cards) all.push_back({{"at", 0.2}, {"place", c}});
    for (auto& a : actions) all.push_back(a);
    return {{"levels", {{"T", level}}},
            {"catalogue", {"T"}},
            {"physics", {{"gravity", {0, 0}}}},
            {"actions", all},
            {"until", until}};
}
