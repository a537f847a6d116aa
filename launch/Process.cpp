#include "launch/Process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Time.h"
#include "launch/ChildReaper.h"
#include "launch/CommandLine.h"

extern char** environ;

namespace {

// The attributes every started program gets: an empty signal mask and every signal at its
// default disposition, whatever the Dock's threads block or ignore.
class SpawnAttributes {
public:
    explicit SpawnAttributes(int outputFd) {
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        // Every bit, not sigfillset: that leaves out glibc's two internal signals, which its
        // spawn then hands to the program as ignored.
        memset(&all, 0xff, sizeof all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // A process group of its own: a Ctrl-C meant for the Dock (or for `dawnrun run`) in a
        // terminal must not end the programs it started.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_init(&actions);
        // Before the closing below, which would take the output descriptor with it.
        if (outputFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
        }
        // Our own descriptors are close-on-exec, but a library's may not be.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

enum class Lookup { Exact, SearchPath };

// The Dock's environment with `settings` in place of the variables they name. Settings that
// are not NAME=VALUE are left out.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const EnvironmentSettings& settings) {
        for (const os::String& setting : settings) {
            const std::string& text = setting.str();
            size_t equals = text.find('=');
            if (equals != std::string::npos && equals > 0)
                extra.push_back(text);
        }
        for (char** entry = environ; *entry; ++entry) {
            if (!Replaced(*entry))
                pointers.push_back(*entry);
        }
        for (std::string& setting : extra)
            pointers.push_back(setting.data());
        pointers.push_back(nullptr);
    }
    char** Get() { return pointers.data(); }

private:
    // Whether `entry` (NAME=VALUE) gives way to a setting of the same name.
    bool Replaced(const char* entry) const {
        for (const std::string& setting : extra) {
            size_t name = setting.find('=') + 1; // with the '='
            if (strncmp(entry, setting.c_str(), name) == 0)
                return true;
        }
        return false;
    }

    std::vector<std::string> extra;
    std::vector<char*> pointers;
};

// The environment as /bin/sh hands it to a program it runs: the shell exports PWD, keeping
// the one it got where that names the current folder and writing the folder's path where it
// does not (or is missing). Started without the shell, a program gets the same.
class ShellEnvironment {
public:
    explicit ShellEnvironment(const EnvironmentSettings& settings) {
        pwd = "PWD=" + CurrentFolder();
        EnvironmentSettings withPwd = settings;
        withPwd.push_back(pwd);
        environment = std::make_unique<ChildEnvironment>(withPwd);
    }
    char** Get() { return environment->Get(); }

private:
    static std::string CurrentFolder() {
        const char* given = getenv("PWD");
        struct stat named, here;
        if (given && given[0] == '/' && stat(given, &named) == 0 && stat(".", &here) == 0 &&
            named.st_dev == here.st_dev && named.st_ino == here.st_ino)
            return given;
        char buffer[PATH_MAX];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }

    std::string pwd;
    std::unique_ptr<ChildEnvironment> environment;
};

// Our environment with a request's changes: a name set or unset there is left out of ours,
// then the set ones follow.
class RequestEnvironment {
public:
    explicit RequestEnvironment(const LaunchRequest& request) : owned(request.setEnvironment) {
        if (!request.workingFolder.empty())
            owned.emplace_back("PWD=" + request.workingFolder.str());
        for (char** entry = environ; *entry; ++entry) {
            if (!Replaced(*entry, request))
                pointers.push_back(*entry);
        }
        for (os::String& variable : owned)
            pointers.push_back(const_cast<char*>(variable.c_str()));
        pointers.push_back(nullptr);
    }
    char** Get() { return pointers.data(); }

private:
    static bool SameName(const char* entry, const std::string& name) {
        return strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
    }
    bool Replaced(const char* entry, const LaunchRequest& request) const {
        for (const os::String& variable : owned) {
            if (SameName(entry, variable.str().substr(0, variable.str().find('='))))
                return true;
        }
        for (const os::String& name : request.unsetEnvironment) {
            if (SameName(entry, name.str()))
                return true;
        }
        return false;
    }

    std::vector<os::String> owned;
    std::vector<char*> pointers;
};

pid_t Spawn(Lookup lookup, const std::vector<os::String>& argv, ExitCallback onExit,
            char** envp = environ, int outputFd = -1, const char* workingFolder = nullptr) {
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    for (const os::String& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    SpawnAttributes spawn(outputFd);
    // The child's own step, so that our threads keep the folder they run in.
    if (workingFolder && *workingFolder)
        posix_spawn_file_actions_addchdir_np(&spawn.actions, workingFolder);
    pid_t pid = -1;
    os::bigtime_t startTime = os::get_system_time();
    int error =
        lookup == Lookup::Exact
            ? posix_spawn(&pid, args[0], &spawn.actions, &spawn.attributes, args.data(), envp)
            : posix_spawnp(&pid, args[0], &spawn.actions, &spawn.attributes, args.data(), envp);
    if (error != 0)
        return -1;
    ChildReaper::Get().Watch(pid, startTime, std::move(onExit));
    return pid;
}

// Whether the shell, looking `name` (one without a slash) up in `searchPath`, finds a program
// to run: a regular file it may execute, in a folder it may search (an empty entry is the
// current folder). Where it finds none, the plain line ends with 127, "not found", but
// `exec NAME` with 126 when a folder or a file by that name could not be entered on the way.
bool ShellFindsInPath(const std::string& name, const std::string& searchPath) {
    size_t begin = 0;
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(':', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string folder = searchPath.substr(begin, end - begin);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// The line for the shell when the program is not started directly. `exec` lets the shell
// make way for the program, but only the plain line ends as the shell ends a program it
// cannot find in PATH.
os::String ShellLineFor(const LaunchPlan& plan, const os::String& path,
                        const os::String& parameter) {
    const char* searchPath = getenv("PATH");
    // Without PATH the shell searches a default of its own, of system folders that every
    // user may search.
    if (searchPath == nullptr || path.str().find('/') != std::string::npos ||
        ShellFindsInPath(path.str(), searchPath))
        return plan.shellLine;
    return BuildLaunchCommandLine(path, parameter);
}

} // namespace

pid_t StartCommandLine(const os::String& line, ExitCallback onExit, int outputFd,
                       const EnvironmentSettings& settings) {
    ChildEnvironment environment(settings);
    return Spawn(Lookup::Exact, {"/bin/sh", "-c", line}, std::move(onExit), environment.Get(),
                 outputFd);
}

pid_t StartEntryProgram(const os::String& path, const os::String& parameter, ExitCallback onExit,
                        int outputFd, const EnvironmentSettings& settings) {
    return StartPlannedProgram(PlanLaunch(path, parameter), path, parameter, std::move(onExit),
                               outputFd, settings);
}

pid_t StartPlannedProgram(const LaunchPlan& plan, const os::String& path,
                          const os::String& parameter, ExitCallback onExit, int outputFd,
                          const EnvironmentSettings& settings) {
    // Without PATH the shell searches a default of its own, which the C library's differs
    // from; only the shell then finds what the shell would.
    bool searchable = path.str().find('/') != std::string::npos || getenv("PATH") != nullptr;
    if (!plan.argv.empty() && searchable) {
        ShellEnvironment environment(settings);
        pid_t pid = Spawn(Lookup::SearchPath, plan.argv, onExit, environment.Get(), outputFd);
        if (pid > 0)
            return pid;
        // Missing, not executable, or a script without #!: the shell says so (or runs it)
        // in its usual words.
        return StartCommandLine(BuildLaunchCommandLine(path, parameter), std::move(onExit),
                                outputFd, settings);
    }
    return StartCommandLine(ShellLineFor(plan, path, parameter), std::move(onExit), outputFd,
                            settings);
}

pid_t StartProgram(const std::vector<os::String>& argv, ExitCallback onExit) {
    return Spawn(Lookup::SearchPath, argv, std::move(onExit));
}

pid_t StartLaunchRequest(const LaunchRequest& request, ExitCallback onExit) {
    RequestEnvironment environment(request);
    return Spawn(Lookup::SearchPath, request.argv, std::move(onExit), environment.Get(),
                 request.outputFd, request.workingFolder.c_str());
}

pid_t StartWebBrowser(const os::String& url, ExitCallback onExit) {
    pid_t pid = StartProgram({WEB_BROWSER_PATH, url}, onExit);
    if (pid < 0)
        pid = StartProgram({"xdg-open", url}, std::move(onExit));
    return pid;
}
