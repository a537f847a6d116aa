#include "launch/StartupRun.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "launch/CommandLine.h"
#include "launch/ListTrust.h"
#include "launch/Process.h"

namespace {

// One lock and one condition for every real pacer: a stop wakes all sleeping walks at once.
// Never destroyed, so a run still sleeping while the process exits finds them intact.
struct PacerState {
    std::mutex lock;
    std::condition_variable wake;
    bool allStopped = false; // guarded by lock
};

PacerState& State() {
    static PacerState* state = new PacerState;
    return *state;
}

} // namespace

RealPacer::RealPacer(double scale) : scale(scale), origin(Clock::now()) {}

os::bigtime_t RealPacer::Now() {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin);
    return std::llround(double(elapsed.count()) / scale);
}

bool RealPacer::WaitUntil(os::bigtime_t due) {
    auto deadline = origin + std::chrono::microseconds(std::llround(double(due) * scale));
    PacerState& state = State();
    std::unique_lock guard(state.lock);
    state.wake.wait_until(guard, deadline, [&] { return stopped || state.allStopped; });
    return !(stopped || state.allStopped);
}

void RealPacer::Stop() {
    PacerState& state = State();
    std::lock_guard guard(state.lock);
    stopped = true;
    state.wake.notify_all();
}

namespace {

void StopTheseStartupRuns() {
    PacerState& state = State();
    std::lock_guard guard(state.lock);
    state.allStopped = true;
    state.wake.notify_all();
}

// The names of every shared object loaded in the process, "" being the program.
std::vector<std::string> LoadedObjects() {
    std::vector<std::string> names{""};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

} // namespace

extern "C" void dawnrun_stop_startup_runs() {
    StopTheseStartupRuns();
}

void StopAllStartupRuns() {
    StopTheseStartupRuns();
    // A plug-in carries its own copy of this library behind its version script, with its own
    // runs; each copy answers to the one C entry point, found here in every loaded object.
    for (const std::string& name : LoadedObjects()) {
        void* object = dlopen(name.empty() ? nullptr : name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!object)
            continue;
        auto stop = reinterpret_cast<void (*)()>(dlsym(object, STOP_STARTUP_RUNS_SYMBOL));
        if (stop && stop != &dawnrun_stop_startup_runs)
            stop();
        dlclose(object);
    }
}

int PauseSeconds(const os::String& parameter) {
    const char* p = parameter.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long long seconds = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && seconds <= MAX_PAUSE_SECONDS; ++p)
        seconds = seconds * 10 + (*p - '0');
    if (negative)
        return 0;
    return seconds > MAX_PAUSE_SECONDS ? MAX_PAUSE_SECONDS : int(seconds);
}

std::vector<RunStep> PlanStartupRun(const std::vector<LaunchEntry>& walked) {
    std::vector<RunStep> steps;
    steps.reserve(walked.size());
    for (const LaunchEntry& entry : walked) {
        RunStep step;
        step.position = int(steps.size());
        step.entry = entry;
        if (entry.name == PAUSE_ENTRY_NAME) {
            step.kind = RunStep::Kind::Pause;
            step.seconds = PauseSeconds(entry.parameter);
        } else {
            step.kind = RunStep::Kind::Start;
            step.commandLine = BuildLaunchCommandLine(entry.path, entry.parameter);
            step.seconds = SECONDS_AFTER_START;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

bool ExecuteStartupRun(const std::vector<RunStep>& steps, Pacer& pacer, const ProgramStarter& start,
                       StartupObserver* observer) {
    const int count = int(steps.size());
    os::bigtime_t due = pacer.Now();
    for (const RunStep& step : steps) {
        // Also before the first step: a stopped walk starts nothing more.
        if (!pacer.WaitUntil(due))
            return false;
        if (step.kind == RunStep::Kind::Start) {
            if (observer)
                observer->Starting(step, count);
            pid_t pid = start(step);
            if (observer)
                observer->Started(step, pid);
        } else if (observer) {
            observer->Pausing(step, count);
        }
        due += step.seconds * MICROSECONDS_PER_SECOND;
    }
    return pacer.WaitUntil(due);
}

void RunStartupList(Pacer& pacer) {
    RunStartupList(pacer, [](const RunStep& step) { return StartCommandLine(step.commandLine); });
}

void RunStartupList(Pacer& pacer, const ProgramStarter& start) {
    if (std::optional<std::string> reason = UntrustedListReason(ListKind::Startup)) {
        fprintf(stderr, "Dawnrun: not starting the start-up list: %s\n", reason->c_str());
        return;
    }
    try {
        ExecuteStartupRun(PlanStartupRun(ListFile::Load(ListKind::Startup).Walk()), pacer, start);
    } catch (...) {
        // A missing or damaged list starts nothing; a failure mid-walk keeps what started.
    }
}
