#pragma once
// `huddle generate`: new levels like a catalogue level, tuned with the autoplayer until the
// random player's share of wins lies in a band and the greedy player wins nine in ten or more.
//
// Each candidate starts from the base level (its board, mechanics, spawn entries and
// objectives): a new board seed, spawn chances and objective targets moved by up to a third,
// and now and then one colour more, drawn with the level randomizer's operations. The
// candidate is played once by both players with plenty of moves; since a run with more moves
// plays exactly like one with fewer until the fewer run out, that one measurement gives the
// moves every seed needs, and the move count is set where both conditions hold (the random
// player nearest the middle of the band). When no move count fits, the objectives are scaled
// (up when the random player wins too easily, down when the greedy one cannot finish) and the
// candidate is measured again. An accepted level is played once more at its final move count
// to confirm the rates, then written with them. Everything is drawn from `seed`, so a seed
// gives the same levels on every machine and with any number of workers.
#include <cstdint>
#include <ostream>
#include <string>

struct GenerateOptions {
    std::string like;        // the base level: a catalogue level name or number from 1
    double randomLow = 0;    // the band of the random player's wins, 0..1
    double randomHigh = 1;
    double greedyAtLeast = 0.9;
    // Take the band (both players') from the catalogue's band of the base level instead.
    bool bandOfBase = false;
    int count = 1;           // levels to write
    std::string outFolder;
    uint32_t seed = 1;
    int runs = 20;           // seeds per player per measurement, 1..runs
    int jobs = 0;            // autoplay workers (0: in this process)
    int maxCandidates = 0;   // 0: 6 per level asked for
    bool progress = false;   // progress lines on the standard error (a terminal)
    // How far (LevelDistance) every level made must stand from its base, from every catalogue
    // level and from the others made; 0 lets near-copies through.
    double minDistance = 1.0;
    bool vary = true;        // change the make-up too (VaryLevel), not only the numbers
    // Propose for this catalogue slot (number from 1): its band, played in its place, and each
    // level kept only when the whole curve with it there holds wherever it holds without it.
    int slot = 0;
    bool contactSheet = false;  // also draw the levels made into contact.png and contact.html (needs a display)
};

// Parses "LO-HI" in percent ("30-60") into 0..1 values with LO ≤ HI; false with `error`.
bool ParseWinBand(const std::string& text, double& low, double& high, std::string& error);

// Exit code 0 when `count` levels were written, 1 when fewer could be made, 2 on bad options,
// an unknown base level or a folder that cannot be written.
int RunGenerate(const GenerateOptions& options, std::ostream& out);
