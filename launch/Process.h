// Starting programs from a threaded process.
//
// Programs are started with posix_spawn, never by running library code in a forked child
// (which could deadlock on a lock another thread held). The child starts with an empty
// signal mask, every signal at its default disposition, only descriptors 0, 1 and 2, and a
// process group of its own (so a terminal's Ctrl-C for the Dock does not reach it).
// Every child is reaped by the process-wide ChildReaper, so none is left as a zombie, and
// no other child's status is taken from its owner.
//
// Any thread may call these. A failed start returns -1 and reports nothing else; the plug-in
// stays silent about it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

struct LaunchPlan;

// How a started program ended.
struct ChildExit {
    bool exited = false;   // it called exit (status is its exit status)
    bool signaled = false; // a signal ended it (status is the signal number)
    int status = 0;
    bool known = true;        // false when the status was lost (SIGCHLD ignored, say)
    os::bigtime_t ranFor = 0; // microseconds from the start to the reaping
};

// Called on the reaper thread once the child has been reaped. It must be quick and must not
// start or wait for programs itself.
using ExitCallback = std::function<void(pid_t pid, const ChildExit& exit)>;

// NAME=VALUE settings a program gets on top of the Dock's own environment, each replacing a
// variable of the same name (the launch feedback of a click).
using EnvironmentSettings = std::vector<os::String>;

// Runs `/bin/sh -c LINE`. Returns the child's pid, or -1 when it could not be started.
// With an `outputFd`, the program's standard output and error go there instead of to ours.
pid_t StartCommandLine(const os::String& line, ExitCallback onExit = {}, int outputFd = -1,
                       const EnvironmentSettings& settings = {});
// Starts an entry's program as `/bin/sh -c '"PATH" PARAMETER'` would, by the shortest way
// that gives the same result (see PlanLaunch): directly where the parameter holds no shell
// syntax, else by a shell that makes way for the program where it can. A program that is
// missing or cannot be executed is left to the shell's plain line, which ends with 127 or 126
// for it (`exec` would say 126 where the search met a folder or file it could not enter).
pid_t StartEntryProgram(const os::String& path, const os::String& parameter,
                        ExitCallback onExit = {}, int outputFd = -1,
                        const EnvironmentSettings& settings = {});
// The same with the plan made before, PlanLaunch(path, parameter).
pid_t StartPlannedProgram(const LaunchPlan& plan, const os::String& path,
                          const os::String& parameter, ExitCallback onExit = {}, int outputFd = -1,
                          const EnvironmentSettings& settings = {});
// Runs argv[0] with these arguments, looked up in PATH like execlp, without a shell.
pid_t StartProgram(const std::vector<os::String>& argv, ExitCallback onExit = {});

// A program to start as a launcher starts it, without a shell: the argument vector, where it
// runs and what its environment holds beside ours. Those who start programs for the desktop
// add to `setEnvironment` what the child alone must get (a startup id, an activation token,
// the desktop entry it came from) and to `unsetEnvironment` what it must not inherit.
struct LaunchRequest {
    std::vector<os::String> argv;             // argv[0] is looked up in PATH as execvp does
    os::String workingFolder;                 // "" for ours; PWD names it in the child
    std::vector<os::String> setEnvironment;   // "NAME=VALUE", replacing ours of that name
    std::vector<os::String> unsetEnvironment; // names the child does not inherit
    int outputFd = -1;                        // as for StartCommandLine
};
// Starts the request with the attributes every program gets (see above). Returns -1 when the
// program cannot be started: not found, not executable, or a working folder it cannot enter.
pid_t StartLaunchRequest(const LaunchRequest& request, ExitCallback onExit = {});

// The platform's web browser, started without a shell by StartWebBrowser.
inline constexpr const char* WEB_BROWSER_PATH = "/Applications/ABrowse/ABrowse";
// Opens `url` in WEB_BROWSER_PATH, or with `xdg-open URL` where that browser does not exist.
// The address is the one argument, never shell text.
pid_t StartWebBrowser(const os::String& url, ExitCallback onExit = {});
