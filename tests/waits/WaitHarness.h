// Runs start-up entries with their waits on the real clock, sped up, and keeps what the
// walk reported: each start, each wait's end, in order.
#pragma once

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "launch/CommandLine.h"
#include "launch/Process.h"
#include "launch/StartupRun.h"

inline std::chrono::steady_clock::time_point SecondsFromNow(int seconds) {
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

// One walk second lasts this many real seconds: a 1-second timeout is 50 ms.
constexpr double WAIT_TEST_SCALE = 0.05;

struct WaitReport {
    std::string name;
    bool met;
};

class WaitWalk : public StartupObserver {
public:
    ~WaitWalk() override {
        for (pid_t pid : pids)
            kill(-pid, SIGKILL); // its process group: the shell and what it started
    }

    // "Name" running `path` with `parameter` and the options given as words.
    static LaunchEntry Entry(const std::string& name, const std::string& path,
                             const std::string& parameter, std::vector<std::string> words) {
        LaunchEntry entry{name, path, parameter};
        for (size_t at = 0; at < words.size();)
            ApplyOptionWords(entry.options, words, at);
        return entry;
    }

    void Run(const std::vector<LaunchEntry>& entries) {
        RealPacer pacer(WAIT_TEST_SCALE);
        RunHooks hooks{[this](const RunStep& step) {
                           pid_t pid = StartCommandLine(step.commandLine);
                           pids.push_back(pid);
                           return pid;
                       },
                       MakeReadinessCondition, nullptr};
        ExecuteStartupRun(PlanStartupRun(entries), pacer, hooks, this);
    }

    void Started(const RunStep& step, pid_t) override {
        log.push_back("start " + step.entry.name.str());
    }
    void WaitEnded(const RunStep& step, pid_t, bool met, os::bigtime_t) override {
        log.push_back(std::string(met ? "met " : "timed out ") + step.entry.name.str());
    }
    void WaitNotMet(const RunStep& step, pid_t, const char* why, os::bigtime_t) override {
        log.push_back("not met " + step.entry.name.str() + ": " + why);
    }

    std::vector<std::string> log;
    std::vector<pid_t> pids;
};
