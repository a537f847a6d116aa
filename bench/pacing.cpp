// Start-up pacing of the real plug-in: Dawnrun.so loaded as the Dock loads it, its start-up
// run begun as "Launch all" begins it, over a list of COUNT entries of the reporting child
// (one second apart, the list's default). For each start, the error of the moment its
// program reached main against its due time; the walk's own time 0 is not seen from
// outside, so it is taken as the one that puts the median start on time. Then the median
// and the largest error, and the mean error of the first and of the last ten, which shows
// any drift. Usage: bench_pacing COUNT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Load.h"
#include "PluginHost.h"
#include "ReportChannel.h"
#include "Statistics.h"
#include "core/Message.h"
#include "dockview/Commands.h"
#include "launch/StartupRun.h"

namespace {

// Each step's due time from the walk's start: the pauses of the steps before it.
std::vector<double> DueMicroseconds(const std::vector<LaunchEntry>& list) {
    std::vector<double> due;
    double at = 0;
    for (const RunStep& step : PlanStartupRun(list)) {
        due.push_back(at);
        at += double(step.seconds) * 1e6;
    }
    return due;
}

double Mean(const std::vector<double>& values, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return to > from ? sum / double(to - from) : 0;
}

} // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? atoi(argv[1]) : 30;
    ReportChannel channel;
    std::string child = std::string(BENCH_BIN_DIR) + "/bench_child";
    std::vector<LaunchEntry> list(size_t(count), LaunchEntry{"Child", child, channel.path});
    PrepareHome(list, {});
    std::vector<double> due = DueMicroseconds(list);
    os::View* view = LoadDawnrunView();

    RoundLoad load;
    load.Begin();
    os::Message launchAll(ID_LAUNCH_ALL);
    view->HandleMessage(&launchAll);
    std::vector<double> reached;
    for (int i = 0; i < count; ++i)
        reached.push_back(Microseconds(channel.Read().mainReached));
    bool calm = load.End();

    std::vector<double> offsets;
    for (size_t i = 0; i < reached.size(); ++i)
        offsets.push_back(reached[i] - due[i]);
    const double timeZero = Quantile(offsets, 0.5);
    std::vector<double> errors, magnitudes;
    for (double offset : offsets) {
        errors.push_back(offset - timeZero);
        magnitudes.push_back(std::fabs(errors.back()));
    }
    size_t ten = std::min<size_t>(10, errors.size());
    // One line per figure: name, microseconds (the last: whether the run was calm).
    printf("pacing_median_error_us %.0f\n", Quantile(magnitudes, 0.5));
    printf("pacing_max_error_us %.0f\n", *std::max_element(magnitudes.begin(), magnitudes.end()));
    printf("pacing_first10_mean_us %.0f\n", Mean(errors, 0, ten));
    printf("pacing_last10_mean_us %.0f\n", Mean(errors, errors.size() - ten, errors.size()));
    printf("pacing_calm %d\n", calm ? 1 : 0);
    fflush(stdout);
    _exit(0); // the plug-in is left to the process's end, as the Dock leaves it
}
