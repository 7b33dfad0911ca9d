#pragma once
// Where players would stop: from each level's win rates of the two bots, a population of players
// is walked through the catalogue. A player's skill lies between the bots' (0 plays like the
// random one, 1 like the greedy one, spread evenly) and so does the chance to win a try; a player
// retries a level up to their patience (1 to 5 tries, spread evenly) and gives up on the game
// when none of those tries is won. The share of the population that reaches each level is the
// funnel a designer tunes against; the drop at a level is its churn. Worked out exactly (no
// draws), so the same rates give the same funnel.
//
// Real players' funnel comes from the analytics files the game writes (analytics.jsonl, one
// file a player): the share of players who started each level.
#include <string>
#include <vector>

struct Funnel {
    std::vector<double> reach;  // per level: the share of players who start it (reach[0] = 1)
    int players = 0;            // real players behind it; 0 for the simulated one
};

// `greedy` and `random`: each level's share of wins, in catalogue order.
Funnel SimulatedFunnel(const std::vector<double>& greedy, const std::vector<double>& random);

// Real players' funnel over `levels` levels from their analytics files; false with `error`
// naming the file and line that cannot be read.
bool ReadPlayersFunnel(const std::vector<std::string>& files, int levels, Funnel& funnel, std::string& error);
