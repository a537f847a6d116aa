// Helpers for the fault tests: scratch folders and HOME, files as bytes, a FIFO that started
// programs report to, the children of this process, programs run to their end, and the real
// Dawnrun.so's view. Every wait has a deadline and waits on the event itself (a pipe, a
// pidfd), never on a timer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "launch/ListFile.h"

namespace os {
class View;
}

namespace faults {

using namespace std::chrono_literals;

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path; }

private:
    std::string path;
};

// Sets HOME (or unsets it, for nullopt) for the life of the object.
class HomeScope {
public:
    explicit HomeScope(const std::optional<std::string>& home);
    ~HomeScope();
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;

private:
    std::optional<std::string> previous;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644);
// Writes an executable shell script.
void WriteScript(const std::string& path, const std::string& body);
// Quotes text as one single-quoted shell word.
std::string ShellQuote(const std::string& text);

// A FIFO that started programs write one line to. It is held open for writing too, so a
// reader never sees the end of the file between two writers.
class StartSignal {
public:
    explicit StartSignal(const std::string& folder);
    ~StartSignal();
    StartSignal(const StartSignal&) = delete;
    StartSignal& operator=(const StartSignal&) = delete;

    const std::string& Path() const { return path; }
    // The shell text that reports one start, with the reporting shell's pid: a line "PID".
    std::string ReportCommand() const;
    // Reads until `count` lines have arrived or the deadline passed; returns the lines.
    std::vector<std::string> WaitLines(size_t count, std::chrono::milliseconds deadline = 20s);

private:
    std::string path;
    int readFd = -1;
    int keepOpenFd = -1;
    std::string pending;
};

// The processes whose parent is this process, and their state letter from /proc.
std::vector<pid_t> ChildrenOfThisProcess();
std::vector<pid_t> ZombieChildrenOfThisProcess();
// Waits until each process has ended and been reaped (a pidfd reports POLLHUP once the
// parent took its status). False at the deadline. Processes already gone count as reaped.
bool WaitUntilReaped(const std::vector<pid_t>& pids, std::chrono::milliseconds deadline = 20s);

// The number of threads of this process.
int ThreadCount();

// A program run to its end, its output caught in files.
struct Finished {
    bool ended = false;    // false: still running at the deadline (it was killed)
    bool signaled = false; // a signal ended it
    int status = 0;        // exit status, or the signal number
    std::string out, err;
};
// Runs argv with the environment of this process changed by `environment` ("NAME=value"
// sets, "NAME" alone unsets).
Finished RunToEnd(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment = {},
                  std::chrono::milliseconds deadline = 20s);

// A program started with its standard output on a pipe that the test reads line by line.
class WatchedProgram {
public:
    WatchedProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& errFile);
    ~WatchedProgram();
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;

    pid_t Pid() const { return pid; }
    // Reads output until a line starting with `prefix` arrives; false at the end of the
    // output or the deadline.
    bool WaitForLine(const std::string& prefix, std::chrono::milliseconds deadline = 20s);
    // The next line of output; nullopt at its end or the deadline.
    std::optional<std::string> WaitForAnyLine(std::chrono::milliseconds deadline = 20s);
    // Waits for the end; nullopt at the deadline. Like Finished: signaled and status.
    std::optional<Finished> Wait(std::chrono::milliseconds deadline = 20s);

private:
    pid_t pid = -1;
    int pidfd = -1;
    int outFd = -1;
    std::string errFile, buffered;
    std::optional<Finished> finished;
};

// Waits until `fd` is readable; false at the deadline.
bool WaitReadable(int fd, std::chrono::milliseconds deadline);

// True when Dawnrun.so has been built (the plug-in tests need it).
bool HavePlugin();
// Views of the real Dawnrun.so, loaded as the Dock loads it (dlopen, init_dock_plugin, the
// application looper and image id set, Initialize) but attached to no window, so no
// start-up run starts. Each call initialises the same plug-in object again, which makes
// one more view. The views live as long as the process. `file` picks another copy.
os::View* NewDawnrunView(const std::string& file = DAWNRUN_PLUGIN_FILE);

// The view's quick launch of the entry under key "0" to "9": code 7 + key, as its menu
// item sends it.
void QuickLaunch(os::View* view, int key);

} // namespace faults
