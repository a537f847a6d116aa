// Medians and quartiles of benchmark samples gathered over several runs.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Samples by run, then by round.
using Runs = std::vector<std::vector<double>>;

struct Spread {
    double median = 0, p25 = 0, p75 = 0; // over every round of every run
    double runMin = 0, runMax = 0;       // the lowest and highest median of a single run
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

inline Spread SpreadOf(const Runs& runs) {
    std::vector<double> all, medians;
    for (const std::vector<double>& run : runs) {
        all.insert(all.end(), run.begin(), run.end());
        medians.push_back(Quantile(run, 0.5));
    }
    Spread spread;
    spread.median = Quantile(all, 0.5);
    spread.p25 = Quantile(all, 0.25);
    spread.p75 = Quantile(all, 0.75);
    spread.runMin = medians.empty() ? 0 : *std::min_element(medians.begin(), medians.end());
    spread.runMax = medians.empty() ? 0 : *std::max_element(medians.begin(), medians.end());
    return spread;
}

// One line for run.sh: NAME MEDIAN P25 P75 RUN_MIN RUN_MAX.
inline void PrintSpread(const std::string& name, const Spread& s) {
    printf("%s %.3f %.3f %.3f %.3f %.3f\n", name.c_str(), s.median, s.p25, s.p75, s.runMin,
           s.runMax);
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
