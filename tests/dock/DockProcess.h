// Runs the `dock` program as a child with its output in files, and waits for it with a
// deadline (a pidfd, never a sleep).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Starts DAWNRUN_DOCK_BINARY with `args`; its output goes to files in `folder`.
    DockProcess(const std::vector<std::string>& args, const std::string& folder)
        : outPath(folder + "/dock.out"), errPath(folder + "/dock.err") {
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
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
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
