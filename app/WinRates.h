#pragma once
// How sure a measured share of wins is: a confidence interval for it, and whether two shares
// differ by more than chance would make them. Twenty seeds measure a share only to about one in
// five either way, so the report draws the interval beside every rate and says when a level
// needs more seeds before its place on the curve can be read.
#include <cstdint>

struct WinInterval {
    double low = 0, high = 1;
    bool Holds(double share) const { return share > low && share < high; }
};

// The Wilson score interval of `wins` in `runs` at 95% (z = 1.96); [0, 1] for no runs.
WinInterval WilsonInterval(int wins, int runs, double z = 1.96);

// Two variants played on the same seeds: `onlyA` seeds won by the first alone, `onlyB` by the
// second alone. The exact two-sided p-value of McNemar's test (how often chance alone would
// split the seeds that disagree at least this unevenly); 1 when none disagree.
double PairedDifferenceP(int onlyA, int onlyB);

// Two shares measured on their own runs: the two-sided p-value of the two-proportion test.
double ShareDifferenceP(int winsA, int runsA, int winsB, int runsB);
