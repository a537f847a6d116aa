#include "launch/StartupRun.h"

#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "launch/CommandLine.h"
#include "launch/Process.h"
#include "launch/RecordedStartupRun.h"
#include "launch/Restarter.h"

namespace {

// One lock and one condition for every real pacer: a stop wakes all sleeping walks at once.
// Never destroyed, so a run still sleeping while the process exits finds them intact.
struct PacerState {
    std::mutex lock;
    std::condition_variable wake;
    bool allStopped = false;  // guarded by lock
    std::vector<int> stopFds; // of every live RealPacer; guarded by lock
};

void Signal(int fd) {
    uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
}

PacerState& State() {
    static PacerState* state = new PacerState;
    return *state;
}

} // namespace

RealPacer::RealPacer(double scale) : scale(scale), origin(Clock::now()) {
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    PacerState& state = State();
    std::lock_guard guard(state.lock);
    if (stopFd >= 0)
        state.stopFds.push_back(stopFd);
    if (state.allStopped && stopFd >= 0)
        Signal(stopFd);
}

RealPacer::~RealPacer() {
    if (stopFd < 0)
        return;
    PacerState& state = State();
    {
        std::lock_guard guard(state.lock);
        std::erase(state.stopFds, stopFd);
    }
    close(stopFd);
}

bool RealPacer::IsStopped() {
    PacerState& state = State();
    std::lock_guard guard(state.lock);
    return stopped || state.allStopped;
}

Pacer::WaitResult Pacer::WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) {
    if (condition.Holds())
        return WaitResult::Met;
    if (!WaitUntil(deadline))
        return WaitResult::Stopped;
    return condition.Holds() ? WaitResult::Met : WaitResult::TimedOut;
}

Pacer::WaitResult RealPacer::WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) {
    for (;;) {
        if (IsStopped())
            return WaitResult::Stopped;
        if (condition.Holds())
            return WaitResult::Met;
        os::bigtime_t left = deadline - Now();
        if (left <= 0)
            return WaitResult::TimedOut;
        // Rounded up, so a wait never ends just before its deadline and spins once more.
        long long realMs = std::llround(std::ceil(double(left) * scale / 1000.0));
        pollfd fds[2] = {{condition.GetFd(), condition.GetEvents(), 0}, {stopFd, POLLIN, 0}};
        int ready = poll(fds, 2, int(std::min(realMs, 24LL * 60 * 60 * 1000)));
        if (ready < 0 && errno != EINTR && errno != EAGAIN)
            return WaitUntil(deadline) ? WaitResult::TimedOut : WaitResult::Stopped;
        if (ready == 0)
            return condition.Holds() ? WaitResult::Met : WaitResult::TimedOut;
    }
}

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
    if (stopFd >= 0)
        Signal(stopFd);
}

namespace {

void StopTheseStartupRuns() {
    PacerState& state = State();
    std::lock_guard guard(state.lock);
    state.allStopped = true;
    state.wake.notify_all();
    for (int fd : state.stopFds)
        Signal(fd);
    Restarter::Get().Stop();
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
    return ExecuteStartupRun(steps, pacer, RunHooks{start, nullptr, nullptr}, observer);
}

namespace {

// Starts one step and waits as its options ask; returns the due time of the next step, or
// nothing when the walk was stopped. The condition waited on is handed to `spent`.
std::optional<os::bigtime_t> StartStep(const RunStep& step, int count, os::bigtime_t due,
                                       Pacer& pacer, const RunHooks& hooks,
                                       StartupObserver* observer,
                                       std::unique_ptr<ReadinessCondition>& spent) {
    if (const char* reason = hooks.skip ? hooks.skip(step) : nullptr) {
        if (observer)
            observer->Skipped(step, reason);
        return due;
    }
    // Made before the start, so that what the program does at once is not missed.
    std::unique_ptr<ReadinessCondition> condition = hooks.watch ? hooks.watch(step) : nullptr;
    if (observer)
        observer->Starting(step, count);
    os::bigtime_t startedAt = pacer.Now();
    pid_t pid = hooks.start(step);
    // The one before is ended only now, after this start: closing an inotify descriptor
    // waits out a kernel grace period of some milliseconds, which must not delay a start.
    spent.reset();
    if (observer)
        observer->Started(step, pid);
    os::bigtime_t next = due + step.seconds * MICROSECONDS_PER_SECOND;
    if (!condition || pid < 0)
        return next;
    condition->Started(pid);
    os::bigtime_t deadline =
        startedAt + step.entry.options.EffectiveTimeoutSeconds() * MICROSECONDS_PER_SECOND;
    Pacer::WaitResult result = pacer.WaitFor(*condition, deadline);
    spent = std::move(condition);
    if (result == Pacer::WaitResult::Stopped)
        return std::nullopt;
    os::bigtime_t now = pacer.Now();
    if (observer)
        observer->WaitEnded(step, pid, result == Pacer::WaitResult::Met, now - startedAt);
    return std::max(next, now);
}

} // namespace

bool ExecuteStartupRun(const std::vector<RunStep>& steps, Pacer& pacer, const RunHooks& hooks,
                       StartupObserver* observer) {
    const int count = int(steps.size());
    os::bigtime_t due = pacer.Now();
    std::unique_ptr<ReadinessCondition> spent; // the last wait's, ended after the next start
    for (const RunStep& step : steps) {
        // Also before the first step: a stopped walk starts nothing more.
        if (!pacer.WaitUntil(due))
            return false;
        if (observer)
            observer->FirstSecondsOver();
        if (step.kind == RunStep::Kind::Start) {
            std::optional<os::bigtime_t> next =
                StartStep(step, count, due, pacer, hooks, observer, spent);
            if (!next)
                return false;
            due = *next;
        } else {
            if (observer)
                observer->Pausing(step, count);
            due += step.seconds * MICROSECONDS_PER_SECOND;
        }
    }
    bool finished = pacer.WaitUntil(due);
    if (observer)
        observer->FirstSecondsOver();
    return finished;
}

void RunStartupList(Pacer& pacer, const char* begunBy) {
    try {
        std::vector<RunStep> steps = PlanStartupRun(ListFile::Load(ListKind::Startup).Walk());
        RecordedStartupRun run(begunBy, true);
        ExecuteStartupRun(steps, pacer, run.Hooks(), &run);
    } catch (...) {
        // A missing or damaged list starts nothing; a failure mid-walk keeps what started.
    }
}

void RunStartupList(Pacer& pacer, const ProgramStarter& start) {
    try {
        ExecuteStartupRun(PlanStartupRun(ListFile::Load(ListKind::Startup).Walk()), pacer, start);
    } catch (...) {
        // A missing or damaged list starts nothing; a failure mid-walk keeps what started.
    }
}
