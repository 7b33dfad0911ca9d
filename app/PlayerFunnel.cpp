/*
 * Works out the share of players that reaches each level, either from bot win rates or from files
 * of JSON lines. Both ways fill the same Funnel, so their curves compare level by level.
 */
#include "app/PlayerFunnel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {
constexpr int SKILL_STEPS = 11;  // 0, 0.1, ... 1
constexpr int MOST_TRIES = 5;
}  // namespace

Funnel SimulatedFunnel(const std::vector<double>& greedy, const std::vector<double>& random) {
    const size_t n = std::min(greedy.size(), random.size());
    Funnel funnel;
    funnel.reach.assign(n, 0.0);
    // 11 skills times 5 patience values make 55 equal groups, so reach[0] adds up to 1.
    const double share = 1.0 / (SKILL_STEPS * MOST_TRIES);
    for (int k = 0; k < SKILL_STEPS; ++k) {
        const double skill = static_cast<double>(k) / (SKILL_STEPS - 1);
        for (int tries = 1; tries <= MOST_TRIES; ++tries) {
            double still = 1.0;
            for (size_t i = 0; i < n; ++i) {
                // Added before this level's own losses, which first show at the next level.
                funnel.reach[i] += share * still;
                // With random 0.2, greedy 0.8 and skill 0.5, a try is won at 0.5; two tries then
                // keep 1 - 0.25 = 0.75 of the group.
                const double win = std::clamp(random[i] + skill * (greedy[i] - random[i]), 0.0, 1.0);
                still *= 1.0 - std::pow(1.0 - win, tries);
            }
        }
    }
    return funnel;
}

bool ReadPlayersFunnel(const std::vector<std::string>& files, int levels, Funnel& funnel, std::string& error) {
    std::vector<int> furthest;
    for (const std::string& file : files) {
        std::ifstream in(file);
        if (!in) {
            error = file + ": cannot be read";
            return false;
        }
        // A file without a LevelStarted line stays at -1: it counts as a player but reaches no
        // level.
        int best = -1, number = 0;
        std::string line;
        while (std::getline(in, line)) {
            ++number;
            if (line.empty()) continue;
            // With exceptions off, a malformed line comes back as discarded.
            nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                error = file + ": line " + std::to_string(number) + ": not a JSON object";
                return false;
            }
            if (j.value("report", "") != "LevelStarted") continue;
            const std::string key = j.value("levelKey", "");
            // "<catalogue index>_<level name>"
            const size_t cut = key.find('_');
            int index = -1;
            try {
                // "12_Name" gives 12; stoi throws when no number leads or it overflows int.
                index = cut == std::string::npos ? -1 : std::stoi(key.substr(0, cut));
            } catch (...) {
                index = -1;
            }
            if (index < 0) {
                error = file + ": line " + std::to_string(number) + ": levelKey '" + key.substr(0, 60) +
                        "' does not start with a level index";
                return false;
            }
            best = std::max(best, index);
        }
        furthest.push_back(best);
    }
    // Set only after all files have been read, so a failure leaves the caller's funnel untouched.
    funnel = Funnel();
    funnel.players = static_cast<int>(furthest.size());
    funnel.reach.assign(static_cast<size_t>(std::max(0, levels)), 0.0);
    for (int i = 0; i < levels; ++i) {
        int reached = 0;
        // The furthest level implies the earlier ones: furthest 4, 2 and -1 give level 2 a share
        // of 2/3.
        for (int best : furthest) reached += best >= i;
        funnel.reach[static_cast<size_t>(i)] = funnel.players > 0 ? static_cast<double>(reached) / funnel.players : 0;
    }
    return true;
}
