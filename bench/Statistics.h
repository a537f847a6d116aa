// Medians and quartiles of benchmark samples gathered over several runs, taken from the
// rounds that ran at low load (Load.h) when there are enough of them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Samples by run, then by round.
using Runs = std::vector<std::vector<double>>;
// Whether each round (by run, then by round) ran at low load; empty: every round counts.
using Calm = std::vector<std::vector<bool>>;

// Below this many calm rounds (and this share of all) a figure is from every round and
// said to be taken under load.
constexpr size_t MIN_CALM_ROUNDS = 10;
constexpr double MIN_CALM_SHARE = 0.2;

struct Spread {
    double median = 0, p25 = 0, p75 = 0; // over the rounds used, of every run
    double runMin = 0, runMax = 0;       // the lowest and highest median of a single run
    size_t calmRounds = 0, rounds = 0;
    bool underLoad = false; // too few calm rounds: the figure is from all of them
};

inline double Quantile(std::vector<double> samples, double q) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    double at = q * double(samples.size() - 1);
    size_t below = size_t(at);
    size_t above = std::min(below + 1, samples.size() - 1);
    return samples[below] + (samples[above] - samples[below]) * (at - double(below));
}

inline bool IsCalm(const Calm& calm, size_t run, size_t round) {
    return calm.empty() || (run < calm.size() && round < calm[run].size() && calm[run][round]);
}

inline Spread SpreadOf(const Runs& runs, const Calm& calm = {}) {
    Spread spread;
    for (size_t run = 0; run < runs.size(); ++run) {
        for (size_t round = 0; round < runs[run].size(); ++round) {
            ++spread.rounds;
            spread.calmRounds += IsCalm(calm, run, round) ? 1 : 0;
        }
    }
    spread.underLoad = spread.calmRounds < MIN_CALM_ROUNDS ||
                       double(spread.calmRounds) < MIN_CALM_SHARE * double(spread.rounds);
    std::vector<double> all, medians;
    for (size_t run = 0; run < runs.size(); ++run) {
        std::vector<double> used;
        for (size_t round = 0; round < runs[run].size(); ++round) {
            if (spread.underLoad || IsCalm(calm, run, round))
                used.push_back(runs[run][round]);
        }
        if (used.empty())
            continue;
        all.insert(all.end(), used.begin(), used.end());
        medians.push_back(Quantile(used, 0.5));
    }
    spread.median = Quantile(all, 0.5);
    spread.p25 = Quantile(all, 0.25);
    spread.p75 = Quantile(all, 0.75);
    spread.runMin = medians.empty() ? 0 : *std::min_element(medians.begin(), medians.end());
    spread.runMax = medians.empty() ? 0 : *std::max_element(medians.begin(), medians.end());
    return spread;
}

// One line for run.sh: NAME MEDIAN P25 P75 RUN_MIN RUN_MAX CALM_ROUNDS ROUNDS UNDER_LOAD.
inline void PrintSpread(const std::string& name, const Spread& s) {
    printf("%s %.3f %.3f %.3f %.3f %.3f %zu %zu %d\n", name.c_str(), s.median, s.p25, s.p75,
           s.runMin, s.runMax, s.calmRounds, s.rounds, s.underLoad ? 1 : 0);
}

// Per round a / b, for ratios of sides measured in the same round.
inline Runs Ratios(const Runs& a, const Runs& b) {
    Runs ratios(a.size());
    for (size_t run = 0; run < a.size(); ++run) {
        for (size_t round = 0; round < a[run].size() && round < b[run].size(); ++round)
            ratios[run].push_back(b[run][round] > 0 ? a[run][round] / b[run][round] : 0);
    }
    return ratios;
}
