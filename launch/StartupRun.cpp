#include "launch/StartupRun.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "launch/CommandLine.h"
#include "launch/ListTrust.h"
#include "launch/Process.h"

RealPacer::RealPacer(double scale) : scale(scale), origin(Clock::now()) {}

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
    RunStartupList(pacer, [](const RunStep& step) {
        return StartEntryProgram(step.entry.path, step.entry.parameter);
    });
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
