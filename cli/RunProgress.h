// What `dawnrun run` shows while it walks the start-up list, and the record of the programs
// it started, from which the summary names those that could not be run.
//
// The walk and the output run on the main thread; exit reports arrive on the reaper thread
// and are kept in the shared record.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "launch/Process.h"
#include "launch/StartupRun.h"

class RunProgress : public StartupObserver {
public:
    explicit RunProgress(bool terminal) : terminal(terminal) {}

    using Starter = std::function<pid_t(const RunStep&, ExitCallback)>;
    // Starts the step with `start` and keeps track of the program.
    pid_t Start(const RunStep& step, const Starter& start);

    void Starting(const RunStep& step, int stepCount) override;
    void Started(const RunStep& step, pid_t pid) override;
    void Pausing(const RunStep& step, int stepCount) override;
    void Skipped(const RunStep& step, const char* reason) override;
    void WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) override;

    // The running pause's seconds still to wait, on a terminal; 0 otherwise.
    int CountdownSeconds() const { return terminal ? pauseSeconds : 0; }
    void ShowCountdown(int secondsLeft);
    void EndCountdown();

    // Waits until each program has ended or run for a second, prints the summary and
    // returns true when every program could be run.
    bool PrintSummary();

private:
    struct Launched {
        RunStep step;
        pid_t pid = -1;
        std::chrono::steady_clock::time_point startedAt;
        bool ended = false;
        ChildExit exit;
    };
    static bool CouldNotRun(const Launched& program);
    std::string Shown(const std::string& name) const;
    void WaitForFirstSeconds(std::unique_lock<std::mutex>& guard);

    bool terminal;
    int stepCount = 0;
    int pauseSeconds = 0;
    int pauseCount = 0;
    long long pausedSeconds = 0;
    std::string pauseLabel;
    // Shared with the exit callbacks, which may outlive this object when a program ends as
    // dawnrun itself does.
    struct Record {
        std::mutex lock;
        std::condition_variable ended;
        std::vector<Launched> launched; // guarded by lock
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
};

// The real clock, sped up by --pace-ms, that counts a pause down second by second on a
// terminal.
class CountdownPacer : public Pacer {
public:
    CountdownPacer(double scale, RunProgress& progress) : real(scale), progress(progress) {}

    os::bigtime_t Now() override { return real.Now(); }
    bool WaitUntil(os::bigtime_t due) override;
    // A wait shows no countdown: it sleeps on its event, as the Dock's does.
    WaitResult WaitFor(ReadinessCondition& condition, os::bigtime_t deadline) override {
        return real.WaitFor(condition, deadline);
    }

private:
    RealPacer real;
    RunProgress& progress; // observer, outlives the pacer
};
