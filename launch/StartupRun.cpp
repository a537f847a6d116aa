#include "launch/StartupRun.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Log.h"
#include "launch/CommandLine.h"
#include "launch/ListTrust.h"
#include "launch/Process.h"
#include "launch/RecordedStartupRun.h"
#include "launch/Restarter.h"

RealPacer::RealPacer(double scale)
    : scale(scale), origin(Clock::now()), stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RealPacer::~RealPacer() {
    // The listener goes first (it is the last member), so no Stop() can write to a closed fd.
    if (stopFd >= 0)
        close(stopFd);
}

bool RealPacer::IsStopped() {
    std::lock_guard guard(lock);
    return stopped;
}

Pacer::WaitResult Pacer::WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) {
    if (condition.Holds())
        return WaitResult::Met;
    if (condition.GivenUp())
        return WaitResult::GivenUp;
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
        if (condition.GivenUp())
            return WaitResult::GivenUp;
        os::bigtime_t left = deadline - Now();
        if (left <= 0)
            return WaitResult::TimedOut;
        // Rounded up, so a wait never ends just before its deadline and spins once more.
        long long realMs = std::llround(std::ceil(double(left) * scale / 1000.0));
        pollfd fds[2] = {{condition.GetFd(), condition.GetEvents(), 0}, {stopFd, POLLIN, 0}};
        int ready = poll(fds, 2, int(std::min(realMs, 24LL * 60 * 60 * 1000)));
        if (ready < 0 && errno != EINTR && errno != EAGAIN)
            return WaitUntil(deadline) ? WaitResult::TimedOut : WaitResult::Stopped;
        // A condition that came true unseen (no event woke the wait) is a missed wake-up,
        // not a wait met: it shows as the timeout it was.
        if (ready == 0)
            return WaitResult::TimedOut;
    }
}

os::bigtime_t RealPacer::Now() {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin);
    return std::llround(double(elapsed.count()) / scale);
}

bool RealPacer::WaitUntil(os::bigtime_t due) {
    auto deadline = origin + std::chrono::microseconds(std::llround(double(due) * scale));
    std::unique_lock guard(lock);
    wake.wait_until(guard, deadline, [&] { return stopped; });
    return !stopped;
}

void RealPacer::Stop() {
    std::lock_guard guard(lock);
    stopped = true;
    wake.notify_all();
    if (stopFd >= 0) {
        uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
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

std::vector<RunStep> PlanStartupRun(std::vector<LaunchEntry> walked) {
    std::vector<RunStep> steps;
    steps.reserve(walked.size());
    for (LaunchEntry& walkedEntry : walked) {
        RunStep step;
        step.position = int(steps.size());
        step.entry = std::move(walkedEntry); // a long list is not held twice while it is planned
        const LaunchEntry& entry = step.entry;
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

// The Dock runs for the whole session: what a long list's parsing took (its file, its
// parsed fields and their walk, freed once the steps are planned) goes back to the system
// instead of staying in the Dock's heap for good.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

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
    // Made before the start, so that what the program does at once is not missed; the time
    // it takes (a display slow to answer) counts in the wait's timeout.
    os::bigtime_t startedAt = pacer.Now();
    std::unique_ptr<ReadinessCondition> condition = hooks.watch ? hooks.watch(step) : nullptr;
    if (observer)
        observer->Starting(step, count);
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
    if (result == Pacer::WaitResult::Stopped)
        return std::nullopt;
    os::bigtime_t now = pacer.Now();
    const char* why = result == Pacer::WaitResult::Met ? nullptr : condition->WhyNotMet();
    if (observer && why)
        observer->WaitNotMet(step, pid, why, now - startedAt);
    else if (observer)
        observer->WaitEnded(step, pid, result == Pacer::WaitResult::Met, now - startedAt);
    spent = std::move(condition);
    // A wait given up on goes on as a program's first second does.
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

namespace {

// The start-up list's steps, when there is a list the walk may start: a missing or damaged
// one starts nothing, and neither does one that other users can change (said why).
std::optional<std::vector<RunStep>> StepsToRun() {
    if (std::optional<std::string> reason = UntrustedListReason(ListKind::Startup)) {
        os::Log(os::LogLevel::Error, "Dawnrun", "not starting the start-up list: %s",
                reason->c_str());
        return std::nullopt;
    }
    std::optional<ListFile> list = ListFile::LoadOrTell(ListKind::Startup);
    if (!list)
        return std::nullopt;
    return PlanStartupRun(list->Walk());
}

// What the walk may meet on the way (no thread for a wait, a record that cannot be made):
// the run ends there and keeps what it started.
void TellRunStopped(const std::runtime_error& error) {
    os::Log(os::LogLevel::Error, "Dawnrun", "the start-up run stopped: %s", error.what());
}

} // namespace

void RunStartupList(Pacer& pacer, const char* begunBy) {
    std::optional<std::vector<RunStep>> steps = StepsToRun();
    if (!steps)
        return;
    try {
        // The recorded run builds each command line as it starts the program: the steps
        // need not hold a second copy of every parameter for the whole walk.
        for (RunStep& step : *steps)
            step.commandLine = os::String();
        ReturnFreedMemory(); // the parsed file's: the run holds its steps alone
        RecordedStartupRun run(begunBy, true, *steps);
        run.Ended(ExecuteStartupRun(*steps, pacer, run.Hooks(), &run));
    } catch (const std::runtime_error& error) {
        TellRunStopped(error);
    }
}

void RunStartupList(Pacer& pacer, const ProgramStarter& start) {
    std::optional<std::vector<RunStep>> steps = StepsToRun();
    if (!steps)
        return;
    try {
        ExecuteStartupRun(*steps, pacer, start);
    } catch (const std::runtime_error& error) {
        TellRunStopped(error);
    }
}
