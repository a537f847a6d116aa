// The services the colour tests run: a private session bus and the tests' own settings portal
// on it, each ended with the test. Every start waits for the service's own word ("ready",
// the bus's address) with a deadline.
// Threading: one thread, the test's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace colours {

constexpr int START_DEADLINE_MS = 20000;

// A child with a pipe into its standard input and one out of its standard output.
class Service {
public:
    explicit Service(std::vector<std::string> arguments) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~Service() {
        if (input >= 0)
            close(input);
        if (output >= 0)
            close(output);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The first line it writes, or nothing at the deadline or its end.
    std::optional<std::string> ReadLine(int deadlineMs = START_DEADLINE_MS) {
        std::string line;
        pollfd ready{output, POLLIN, 0};
        char c;
        while (pid > 0 && poll(&ready, 1, deadlineMs) == 1 && read(output, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return std::nullopt;
    }
    bool WriteLine(const std::string& line) {
        std::string text = line + "\n";
        return write(input, text.data(), text.size()) == ssize_t(text.size());
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
};

// A session bus of the test's own; its address is in DBUS_SESSION_BUS_ADDRESS while it runs.
class PrivateBus {
public:
    PrivateBus()
        : daemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"}) {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            oldAddress = old;
        std::optional<std::string> line = daemon.ReadLine();
        if (line && !line->empty()) {
            address = *line;
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        }
    }
    ~PrivateBus() {
        if (oldAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool IsRunning() const { return !address.empty(); }
    const std::string& GetAddress() const { return address; }

private:
    Service daemon;
    std::string address;
    std::optional<std::string> oldAddress;
};

// The tests' settings portal on the session bus, answering `colorScheme`; "--old" answers as
// portals from before ReadOne.
class Portal {
public:
    Portal(unsigned colorScheme, bool old = false)
        : service(
              old ? std::vector<std::string>{PORTAL_SETTINGS, std::to_string(colorScheme), "--old"}
                  : std::vector<std::string>{PORTAL_SETTINGS, std::to_string(colorScheme)}) {
        ready = service.ReadLine() == "ready";
    }
    bool IsReady() const { return ready; }
    // The user picks another preference: the portal says so with SettingChanged.
    bool Change(unsigned colorScheme) { return service.WriteLine(std::to_string(colorScheme)); }

private:
    Service service;
    bool ready = false;
};

} // namespace colours
