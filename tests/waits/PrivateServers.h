// A private session bus and a private X server for one test, each started with its address
// handed back through a pipe (--print-address, -displayfd), so the test waits on the server
// itself, never on a guess of how long it takes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Starts `argv` with `fdArg` replaced by the write end of a pipe, and reads from it until a
// line feed (or the deadline). Returns the pid; `line` gets what was read.
inline pid_t StartAndReadLine(std::vector<std::string> argv, const std::string& fdArg,
                              std::string& line, int deadlineMs = 20000) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    for (std::string& arg : argv) {
        size_t at = arg.find(fdArg);
        if (at != std::string::npos)
            arg.replace(at, fdArg.size(), std::to_string(fds[1]));
    }
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end stays open in the child under its own number (dup2 onto itself clears
    // close-on-exec).
    posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    line.clear();
    pollfd ready{fds[0], POLLIN, 0};
    char c;
    while (pid > 0 && poll(&ready, 1, deadlineMs) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    return pid;
}

// A session bus of the test's own (dbus-daemon --session): its pid, and its address in
// `address` (empty when it gave none).
inline pid_t StartSessionBus(std::string& address) {
    return StartAndReadLine(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=FD"}, "FD",
        address);
}

inline void EndServer(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}
