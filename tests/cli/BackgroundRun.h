// `dawnrun run` on a thread of its own, watched through the record it writes: a test waits
// for what the run records, with a deadline, and a run that hangs fails the test instead of
// holding it (Finish kills it after its deadline).
#pragma once

#include <signal.h>
#include <sys/syscall.h>

#include <thread>

#include "CliRunner.h"
#include "launch/RecordWatch.h"

// Whether the record has the start of the entry named `name`.
inline bool HasStartOf(const std::vector<RecordEvent>& events, const std::string& name) {
    for (const RecordEvent& event : events) {
        if (event.kind == RecordEventKind::Start && event.name == name)
            return true;
    }
    return false;
}

class BackgroundRun {
public:
    // `launcher` as for RunCli.
    BackgroundRun(const TempHome& home, std::vector<std::string> args,
                  std::vector<std::string> launcher = {})
        : home(home) {
        MakePrivateFolders(home.State());
        thread = std::thread([this, args = std::move(args), launcher = std::move(launcher)] {
            result = RunCli(args, &this->home, launcher);
        });
    }
    ~BackgroundRun() { Finish(); }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // True once the record holds what `holds` looks for; false at the deadline.
    bool WaitFor(const std::function<bool(const std::vector<RecordEvent>&)>& holds,
                 std::chrono::seconds deadline = std::chrono::seconds(20)) {
        return WaitForRecord(home.State(), holds, deadline);
    }

    // The process of the run, once its beginning is recorded; 0 before.
    pid_t Pid() const {
        for (const RecordEvent& event : ReadRecord()) {
            if (event.kind == RecordEventKind::Run && event.text == "dawnrun run")
                return event.pid;
        }
        return 0;
    }

    // Ends the run now, as a crash or a kill -9 would.
    void Kill() {
        if (pid_t pid = Pid())
            kill(pid, SIGKILL);
    }

    // Waits for the run to end, `deadline` at most, then ends it. False when it had to be
    // ended.
    bool Finish(std::chrono::seconds deadline = std::chrono::seconds(20)) {
        if (!thread.joinable())
            return finished;
        finished = true;
        pid_t pid = Pid();
        int pidfd = pid > 0 ? int(syscall(SYS_pidfd_open, pid, 0)) : -1;
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            finished = poll(&ended, 1, int(deadline.count() * 1000)) == 1;
            if (!finished)
                kill(pid, SIGKILL);
            close(pidfd);
        }
        thread.join();
        return finished;
    }

    CliResult result; // once Finish has returned

private:
    const TempHome& home;
    std::thread thread;
    bool finished = false;
};
