// The programs the test starts (the Dock, xdotool, the dawnrun tool, import) and the lines
// they write. Every wait has a deadline and blocks on the event itself: a pidfd for a
// program's end, poll() for a line on a pipe or a FIFO.
// Threading: one thread, the test's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using std::chrono::milliseconds;

// The test's own environment with some variables set to other values ("NAME=value").
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// The full path of a program in PATH; "" when there is none.
std::string FindProgram(const std::string& name);

// One of a child's descriptors, given the parent's descriptor `from`.
struct Redirect {
    int to;
    int from;
};

// A program running as a child. It dies with the test program, even one that crashes, and
// is killed (SIGKILL) and reaped on destruction if still running.
class Process {
public:
    // Starts `arguments[0]` (looked up in PATH) with `environment`. Standard input, output
    // and error are /dev/null unless redirected.
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::vector<Redirect>& redirects = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool IsStarted() const { return pid > 0; }
    // The exit status (128 + signal when killed by one); nullopt when still running at the
    // deadline.
    std::optional<int> Wait(milliseconds timeout);
    void Signal(int signal) const;
    // Asks it to end (SIGTERM) and waits up to `timeout`, as a daemon that tidies up after
    // itself must be ended (a bus daemon removes its socket from /tmp); the destructor kills
    // what is still running then.
    void End(milliseconds timeout);

private:
    pid_t pid = -1;
    int pidfd = -1;
    std::optional<int> status;
};

// Runs a program to its end; its exit status, or nullopt when it did not end in time (it is
// then killed). What it printed goes to `output` when given.
std::optional<int> RunProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, milliseconds timeout,
                              std::string* output = nullptr);

// Reads lines from a descriptor it owns (a pipe's read end or a FIFO).
class LineReader {
public:
    explicit LineReader(int fd) : fd(fd) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // A FIFO that is read here and that programs write into. It is also held open for
    // writing, so that it never reports an end while no writer has it open.
    static std::optional<LineReader> OpenFifo(const std::string& path);

    // The next line without its newline; nullopt at the deadline or at the end.
    std::optional<std::string> ReadLine(milliseconds timeout);

    LineReader(LineReader&& other) noexcept
        : fd(std::exchange(other.fd, -1)), buffer(std::move(other.buffer)) {}
    LineReader& operator=(LineReader&& other) noexcept {
        std::swap(fd, other.fd);
        std::swap(buffer, other.buffer);
        return *this;
    }

private:
    int fd = -1;
    std::string buffer;
};

} // namespace e2e
