/*
 * Starts child processes with chosen descriptors and environment, waits for them with a time
 * limit, and reads their output line by line. Process owns the child: it forks, watches for the
 * end through a pidfd, and kills and reaps in its destructor whatever was not waited for.
 * RunProgram joins the two halves for short commands, draining the output through a LineReader
 * before it waits for the exit status. Waits turn their timeout into a fixed deadline, so
 * interrupted or repeated polls do not lengthen them.
 */
#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as waiting forever.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

// The pointers reach into the strings, so the vector must outlive them and stay unchanged. The
// null at the end is the terminator execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> environment = overrides;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        // The name keeps its '=', so an override of HOME=/x replaces HOME=/root but leaves
        // HOMEDIR=/y alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const std::string& override : overrides)
            overridden = overridden || override.compare(0, name.size(), name) == 0;
        if (!overridden)
            environment.push_back(entry);
    }
    return environment;
}

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin", 13 characters long, end is 8 and then 13; start becomes 9 and then 14,
    // which ends the loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

Process::Process(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment,
                 const std::vector<Redirect>& redirects) {
    const std::string program = FindProgram(arguments.at(0));
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (program.empty() || devNull < 0) {
        if (devNull >= 0)
            close(devNull);
        return;
    }
    // Everything that allocates memory, the path search included, happens before the fork, since
    // the child may not allocate safely if another thread held the heap's lock.
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the test may have threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; a changed
        // parent id reveals that case.
        if (getppid() != parent)
            _exit(127);
        // Standard streams start on /dev/null, so one without a redirect neither reads from nor
        // writes to the test's own. The copies dup2 makes lack close-on-exec and so survive
        // execve.
        for (int standard = 0; standard <= 2; ++standard)
            dup2(devNull, standard);
        for (const Redirect& redirect : redirects) {
            if (redirect.to == redirect.from)
                fcntl(redirect.to, F_SETFD, 0); // keep it across exec
            else
                dup2(redirect.from, redirect.to);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve failed; the parent then sees exit status 127. _exit skips the
        // exit handlers and stream buffers copied from the test.
        _exit(127);
    }
    close(devNull);
    // A pidfd becomes readable when the process ends, which lets Wait use poll with a timeout
    // where waitpid has none.
    if (pid > 0)
        pidfd = int(syscall(SYS_pidfd_open, pid, 0));
}

Process::~Process() {
    // Once a status is recorded the child has been reaped and its pid may belong to another
    // process, so it must not be signalled.
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (pidfd >= 0)
        close(pidfd);
}

std::optional<int> Process::Wait(milliseconds timeout) {
    // A second call returns the recorded status at once, as the child can be reaped only once.
    if (status || pid <= 0)
        return status;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd ended{pidfd, POLLIN, 0};
        const int n = poll(&ended, 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // On a timeout the child keeps running and no status is recorded, so a later Wait can
        // still collect it.
        if (n <= 0)
            return std::nullopt;
        break;
    }
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid)
        return std::nullopt;
    // Death by a signal is reported as a shell does: SIGTERM, 15, gives 143.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status;
}

void Process::Signal(int signal) const {
    if (pid > 0 && !status)
        kill(pid, signal);
}

// A child that ignores SIGTERM is still running afterwards; the destructor is what kills it.
void Process::End(milliseconds timeout) {
    Signal(SIGTERM);
    Wait(timeout);
}

std::optional<int> RunProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, milliseconds timeout,
                              std::string* output) {
    // One deadline covers both reading and waiting, so time spent on output is taken from the wait
    // for the exit.
    const Clock::time_point deadline = Clock::now() + timeout;
    int pipeFds[2] = {-1, -1};
    if (output != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<Redirect> redirects;
    if (output != nullptr)
        redirects.push_back({1, pipeFds[1]});
    Process process(arguments, environment, redirects);
    // With this copy open the reader below would never reach end of file.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (output != nullptr) {
        LineReader reader(pipeFds[0]);
        output->clear();
        // Output is drained before the wait because a child that filled the pipe would block and
        // never exit. Each line gets a newline back, even a last one that had none.
        while (std::optional<std::string> line =
                   reader.ReadLine(milliseconds(MillisecondsLeft(deadline))))
            *output += *line + "\n";
    }
    if (!process.IsStarted())
        return std::nullopt;
    // On a timeout this returns nothing, and the destructor of process kills the child on the way
    // out.
    return process.Wait(milliseconds(MillisecondsLeft(deadline)));
}

LineReader::~LineReader() {
    if (fd >= 0)
        close(fd);
}

std::optional<LineReader> LineReader::OpenFifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)
        return std::nullopt;
    // Read and write: opening never blocks, and the FIFO always has a writer.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    return LineReader(fd);
}

// Input "a\nb" followed by the end gives "a", then "b", then nothing. A timeout also gives
// nothing, but the partial line stays in buffer for the next call.
std::optional<std::string> LineReader::ReadLine(milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // The buffer is searched before polling, since one read may have brought several lines;
        // these are returned even with a timeout of 0.
        const size_t newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        pollfd readable{fd, POLLIN, 0};
        const int n = poll(&readable, 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        char chunk[512];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            // The end: a last line without its newline still counts.
            if (buffer.empty())
                return std::nullopt;
            return std::exchange(buffer, std::string());
        }
        buffer.append(chunk, size_t(got));
    }
}

} // namespace e2e
