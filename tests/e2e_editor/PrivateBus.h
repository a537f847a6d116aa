// A session bus of the test's own (dbus-daemon --session), for the Dock's bus object.
// Threading: one thread, the test's.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Processes.h"

namespace e2e {

// A session bus of the test's own: the Dock and the tools meet there and nowhere else.
class PrivateBus {
public:
    bool Start(std::string* why) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            *why = "no pipe for the bus daemon's address";
            return false;
        }
        daemon = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address"},
            EnvironmentWith({}), std::vector<Redirect>{{1, out[1]}});
        close(out[1]);
        reader.emplace(out[0]);
        std::optional<std::string> line = reader->ReadLine(std::chrono::seconds(20));
        if (!daemon->IsStarted() || !line || line->empty()) {
            *why = "the bus daemon gave no address";
            return false;
        }
        address = *line;
        return true;
    }
    ~PrivateBus() {
        if (daemon)
            daemon->End(BUS_END_TIMEOUT);
    }
    const std::string& GetAddress() const { return address; }

private:
    static constexpr std::chrono::seconds BUS_END_TIMEOUT{5};
    std::unique_ptr<Process> daemon; // ended with the test
    std::optional<LineReader> reader;
    std::string address;
};

} // namespace e2e
