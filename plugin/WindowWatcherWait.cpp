#include "plugin/WindowWatcherWait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "launch/ProcessTree.h"
#include "launch/StartupRun.h"

WindowWatcherWait::WindowWatcherWait(const RunStep& step)
    : entryProgram(std::filesystem::path(step.entry.path.str()).filename().string()),
      deadline(std::chrono::steady_clock::now() +
               std::chrono::seconds(step.entry.options.EffectiveTimeoutSeconds())),
      readyFd(epoll_create1(EPOLL_CLOEXEC)) {}

WindowWatcherWait::~WindowWatcherWait() {
    if (pidfd >= 0)
        close(pidfd);
    if (readyFd >= 0)
        close(readyFd);
}

void WindowWatcherWait::Started(pid_t pid) {
    program = pid;
    pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    // The reaper holds a pidfd of its own until it has reaped the child, so ESRCH means the
    // program has already come and gone.
    programEnded = pidfd < 0 && errno == ESRCH;
    epoll_event event{};
    event.events = EPOLLIN;
    if (pidfd >= 0 && readyFd >= 0)
        epoll_ctl(readyFd, EPOLL_CTL_ADD, pidfd, &event);
}

void WindowWatcherWait::FollowWatchFd() {
    int fd = WatchFd();
    if (fd == watchedFd || readyFd < 0)
        return;
    // A watch whose server has gone stays readable for good: it leaves the set, or the walk
    // would spin on it.
    if (watchedFd >= 0)
        epoll_ctl(readyFd, EPOLL_CTL_DEL, watchedFd, nullptr);
    watchedFd = -1;
    epoll_event event{};
    event.events = EPOLLIN;
    if (fd >= 0 && epoll_ctl(readyFd, EPOLL_CTL_ADD, fd, &event) == 0)
        watchedFd = fd;
}

void WindowWatcherWait::NoteProgramEnd() {
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        if (poll(&ended, 1, 0) != 1)
            return;
        // It stays readable: out of the set, so the wait sleeps on the watch alone.
        epoll_ctl(readyFd, EPOLL_CTL_DEL, pidfd, nullptr);
        close(pidfd);
        pidfd = -1;
        programEnded = true;
        // What the server got from the program before it ended is read first.
        shown = WindowAppeared();
    }
    // A launcher that ended leaving the program it started keeps the wait going.
    if (programEnded && !shown)
        givenUp = !AnyProcessLeftOf(program);
}

bool WindowWatcherWait::Holds() {
    if (shown || givenUp)
        return shown;
    shown = WindowAppeared();
    if (!shown && program > 0)
        NoteProgramEnd();
    FollowWatchFd();
    return shown;
}

const char* WindowWatcherWait::WhyNotMet() const {
    if (givenUp)
        return WINDOW_WAIT_PROGRAM_ENDED;
    return unseen ? WINDOW_WAITS_UNSEEN : nullptr;
}

std::vector<std::string> WindowWatcherWait::ProgramNames() const {
    std::vector<std::string> names = NamesOfProcessesStartedBy(program);
    names.push_back(entryProgram);
    return names;
}
