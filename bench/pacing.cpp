// Start-up pacing on the real clock: a run of 30 entries of `true` (about 30 s). For each
// start, the gap between the moment the program had started (its spawn returned) and its
// due time (k seconds into the walk for entry k); then the largest and the mean gap, and
// the mean of the first and of the last ten, which shows any drift.
#include <cstdio>
#include <vector>

#include "launch/CommandLine.h"
#include "launch/Process.h"
#include "launch/StartupRun.h"

int main(int argc, char** argv) {
    int count = argc > 1 ? atoi(argv[1]) : 30;
    std::vector<LaunchEntry> list(size_t(count), LaunchEntry{"True", "/bin/true", ""});
    std::vector<RunStep> steps = PlanStartupRun(list);
    RealPacer pacer;
    std::vector<os::bigtime_t> lateness;
    ExecuteStartupRun(steps, pacer, [&](const RunStep& step) {
        // The program has started once the spawn returns: its shell is running.
        pid_t pid = StartCommandLine(step.commandLine);
        os::bigtime_t started = pacer.Now();
        // Walk time 0 is the walk's start, and entry k is due k seconds into it.
        os::bigtime_t due = os::bigtime_t(step.position) * MICROSECONDS_PER_SECOND;
        lateness.push_back(started - due);
        return pid;
    });
    os::bigtime_t worst = 0, sum = 0, head = 0, tail = 0;
    size_t ten = std::min<size_t>(10, lateness.size());
    for (size_t i = 0; i < lateness.size(); ++i) {
        worst = std::max(worst, lateness[i] < 0 ? -lateness[i] : lateness[i]);
        sum += lateness[i];
        if (i < ten)
            head += lateness[i];
        if (i >= lateness.size() - ten)
            tail += lateness[i];
    }
    // One line per figure: name, value in microseconds.
    printf("pacing_max_gap_us %lld\n", (long long)worst);
    printf("pacing_mean_gap_us %lld\n", (long long)(sum / (long long)lateness.size()));
    printf("pacing_first10_mean_us %lld\n", (long long)(head / (long long)ten));
    printf("pacing_last10_mean_us %lld\n", (long long)(tail / (long long)ten));
    return 0;
}
