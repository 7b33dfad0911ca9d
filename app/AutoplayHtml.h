#pragma once
// The autoplayer's report as one self-contained HTML page for level designers: the difficulty
// curve across the catalogue, and per level the greedy and random players' win rates, the
// spread of moves left at the win, stars, mean game length and the seeds that were not won
// (with the command that turns one into a scenario to watch). Charts are inline SVG; the page
// loads nothing from elsewhere and runs no script.
//
// Every rate carries its 95% interval (Wilson). With the catalogue's difficulty bands the curve
// draws each level's band, and the table marks a level whose interval lies across a band's
// edge ("run more seeds": its seeds cannot yet say on which side it is) or wholly outside it.
// With a previous report it also says, level by level, what changed beyond chance.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "levels/LevelDataContainer.h"

struct AutoplayPageExtras {
    std::vector<DifficultyBand> bands;  // the catalogue's, by level number from 1
    // A previous report: policy ("greedy", "random") → level name → wins and runs.
    std::map<std::string, std::map<std::string, std::pair<int, int>>> previous;
    std::string previousFile;
    // Real players' funnel (from analytics files), drawn beside the simulated one when set.
    std::vector<double> playersReach;
    int players = 0;
};

// Reads a previous report (the JSON `huddle autoplay --json` prints, of either player) into
// `extras.previous`; false with `error` naming the file and what is wrong.
bool ReadPreviousReport(const std::string& file, AutoplayPageExtras& extras, std::string& error);

// `greedy` and `random` hold the same levels in the same order.
std::string AutoplayHtml(const std::vector<AutoplayLevelReport>& greedy,
                         const std::vector<AutoplayLevelReport>& random, const AutoplayOptions& options,
                         const AutoplayPageExtras& extras = {});
