/*
 * Turns win counts into an interval around one share and p-values for comparing two shares; the
 * functions hold no state, and without data they fall back to the whole range or a p-value of 1.
 */
#include "app/WinRates.h"

#include <algorithm>
#include <cmath>

WinInterval WilsonInterval(int wins, int runs, double z) {
    if (runs <= 0) return {};
    const double n = runs, p = std::clamp(static_cast<double>(wins) / n, 0.0, 1.0);
    const double z2 = z * z;
    // For 5 wins in 20 runs the centre is about 0.29 and the half width about 0.18, so the
    // interval runs from 0.11 to 0.47.
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double PairedDifferenceP(int onlyA, int onlyB) {
    const int n = onlyA + onlyB;
    if (n <= 0) return 1;
    const int k = std::min(onlyA, onlyB);
    // P(X <= k) for X ~ Binomial(n, 1/2), summed in logs so that long runs do not overflow.
    double tail = 0;
    // A split of 1 and 5 sums (1 + 6) / 64, which doubles to about 0.22.
    for (int i = 0; i <= k; ++i)
        tail += std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) - n * std::log(2.0));
    return std::min(1.0, 2 * tail);
}

double ShareDifferenceP(int winsA, int runsA, int winsB, int runsB) {
    if (runsA <= 0 || runsB <= 0) return 1;
    const double pa = static_cast<double>(winsA) / runsA, pb = static_cast<double>(winsB) / runsB;
    const double pooled = static_cast<double>(winsA + winsB) / (runsA + runsB);
    const double se = std::sqrt(pooled * (1 - pooled) * (1.0 / runsA + 1.0 / runsB));
    // The error is zero when no run or every run was won, and the division below would then be 0 /
    // 0.
    if (se <= 0) return pa == pb ? 1 : 0;
    return std::erfc(std::fabs(pa - pb) / se / std::sqrt(2.0));
}
