/*
 * Runs an Xvfb process for the tests and the programs they start against it. Start forks the
 * server with a pipe on a fixed descriptor, and the display number that arrives there both names
 * the display and proves that the server is ready. From then on `pid` stands for a child that must
 * be signalled and reaped exactly once, by Kill or by the destructor; -1 means there is none.
 * SharedXvfb keeps one such server for the whole test program.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int DISPLAY_FD = 100; // the child's end of the -displayfd pipe
constexpr int START_TIMEOUT_MS = 20000;

// The pointers lead into `strings`, which must outlive them and stay unchanged. The null at the
// end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads the display number line from `fd` before the deadline.
bool ReadDisplayNumber(int fd, std::string* number) {
    // One deadline covers the whole line, so a server that sends its bytes slowly gains no extra
    // time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_TIMEOUT_MS);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waitFor{fd, POLLIN, 0};
        // A negative timeout would make poll wait forever, so a passed deadline is raised to 0.
        int ready = poll(&waitFor, 1, int(std::max<long>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of file: the child has exited without finishing the line.
        if (n <= 0)
            return false;
        if (c == '\n')
            return !number->empty();
        number->push_back(c);
    }
}

} // namespace

XvfbServer::~XvfbServer() {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string XvfbServer::Find(const std::string& program) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool XvfbServer::Start(std::string* why) {
    std::string program = Find("Xvfb");
    if (program.empty()) {
        *why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0 || pipe2(fds, O_CLOEXEC) != 0) {
        if (devNull >= 0)
            close(devNull);
        *why = "no pipe";
        return false;
    }
    std::vector<std::string> arguments = {"Xvfb",      "-displayfd", std::to_string(DISPLAY_FD),
                                          "-screen",   "0",          "1024x768x24",
                                          "-nolisten", "tcp",        "-noreset"};
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    std::vector<char*> argv = Pointers(arguments);
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec. The server dies with the test program,
        // even one that crashes, and holds none of its output pipes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; a
        // changed parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        // The copies made by dup2 lack the close-on-exec flag, so just these four descriptors pass
        // to the server while the originals close.
        dup2(fds[1], DISPLAY_FD);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's own write end open, the read would never see end of file when the child
    // dies, and a failed start would take the full timeout.
    close(fds[1]);
    close(devNull);
    std::string number;
    bool ready = pid > 0 && ReadDisplayNumber(fds[0], &number);
    close(fds[0]);
    if (!ready) {
        *why = "Xvfb did not start";
        if (pid > 0)
            Kill();
        pid = -1;
        return false;
    }
    display = ":" + number;
    return true;
}

// Clearing `pid` keeps the destructor from signalling a process that has since been given the same
// number.
void XvfbServer::Kill() {
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The child sees only these three variables, nothing of the test's own environment. `arguments`
// must hold at least the program. -1 stands for a program that could not be spawned and for one
// ended by a signal.
int XvfbServer::Run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> environment = {"DISPLAY=" + display, "PATH=/usr/bin:/bin",
                                            "LC_ALL=C.UTF-8"};
    std::vector<char*> envp = Pointers(environment);
    pid_t child;
    if (posix_spawnp(&child, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XvfbServer* SharedXvfb(std::string* why) {
    static std::string failure;
    // Runs once, and a failure is remembered too: later calls return null with the same reason
    // instead of waiting for another start. As a static, the server is stopped when the program
    // exits normally.
    static std::unique_ptr<XvfbServer> server = [] {
        auto started = std::make_unique<XvfbServer>();
        if (!started->Start(&failure))
            started.reset();
        return started;
    }();
    *why = failure;
    return server.get();
}
