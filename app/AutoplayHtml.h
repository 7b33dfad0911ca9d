#pragma once
// The autoplayer's report as one self-contained HTML page for level designers: the difficulty
// curve across the catalogue, and per level the greedy and random players' win rates, the
// spread of moves left at the win, stars, mean game length and the seeds that were not won
// (with the command that turns one into a scenario to watch). Charts are inline SVG; the page
// loads nothing from elsewhere and runs no script.
#include <string>
#include <vector>

#include "app/Autoplay.h"

// `greedy` and `random` hold the same levels in the same order.
std::string AutoplayHtml(const std::vector<AutoplayLevelReport>& greedy,
                         const std::vector<AutoplayLevelReport>& random, const AutoplayOptions& options);
