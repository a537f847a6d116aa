// Runs the `dawnrun-dock` program as a child with its output in files, and waits for it with a
// deadline (a pidfd, never a sleep).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace dockprocess {

class DockProcess {
public:
    // Starts DAWNRUN_DOCK_BINARY with `args`; its output goes to files in `folder`, which is
    // also its runtime folder (a headless Dock's lock lives there) unless `environment`
    // ("NAME=value" entries that replace this process's) names another.
    DockProcess(const std::vector<std::string>& args, const std::string& folder,
                const std::vector<std::string>& environment = {})
        : outPath(folder + "/dock.out"), errPath(folder + "/dock.err") {
        std::vector<std::string> env = environment;
        if (std::none_of(env.begin(), env.end(),
                         [](const std::string& e) { return e.rfind("XDG_RUNTIME_DIR=", 0) == 0; }))
            env.push_back("XDG_RUNTIME_DIR=" + folder);
        std::vector<std::string> childEnvironment = Changed(env);
        std::vector<char*> envp;
        for (std::string& entry : childEnvironment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{DAWNRUN_DOCK_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid > 0)
            pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    }
    ~DockProcess() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (pidfd >= 0)
            close(pidfd);
    }

    // The exit status once the program has ended, or nullopt when it is still running at
    // the deadline.
    std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        if (status)
            return status;
        pollfd wait{pidfd, POLLIN, 0};
        if (pidfd < 0 || poll(&wait, 1, int(timeout.count())) <= 0)
            return std::nullopt;
        int raw = 0;
        if (waitpid(pid, &raw, 0) != pid)
            return std::nullopt;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status;
    }

    void Signal(int signal) const { kill(pid, signal); }
    pid_t Pid() const { return pid; }
    std::string Out() const { return Read(outPath); }
    std::string Err() const { return Read(errPath); }

private:
    // This process's environment with `changes` ("NAME=value") put in place of their names.
    static std::vector<std::string> Changed(const std::vector<std::string>& changes) {
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        std::vector<std::string> result;
        for (char** entry = environ; *entry; ++entry) {
            std::string name = nameOf(*entry);
            bool replaced = std::any_of(changes.begin(), changes.end(),
                                        [&](const std::string& c) { return nameOf(c) == name; });
            if (!replaced)
                result.push_back(*entry);
        }
        result.insert(result.end(), changes.begin(), changes.end());
        return result;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string outPath, errPath;
    pid_t pid = -1;
    int pidfd = -1;
    std::optional<int> status;
};

} // namespace dockprocess
