#include "launch/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/Time.h"

namespace {

// glibc's <sys/pidfd.h> declares pidfd_open without C linkage for C++ callers.
int OpenPidfd(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

ChildReaper& ChildReaper::Get() {
    static ChildReaper reaper;
    return reaper;
}

ChildReaper::ChildReaper() {
    // Without its eventfd or its thread the reaper still works, with a thread per child.
    wakeFd = eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0)
        return;
    try {
        thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        close(wakeFd);
        // Watch and the destructor test for -1, so no child is queued for a loop that never
        // started and no unstarted thread is joined.
        wakeFd = -1;
    }
}

ChildReaper::~ChildReaper() {
    if (wakeFd < 0)
        return;
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    uint64_t one = 1;
    (void)!write(wakeFd, &one, sizeof one);
    thread.join();
    for (std::function<void()>& task : tasks)
        task(); // handed over but never run: run here, so that nothing is left undone
    for (Child& child : incoming)
        close(child.pidfd);
    close(wakeFd);
}

void ChildReaper::Watch(pid_t pid, os::bigtime_t startTime, ExitCallback onExit) {
    int pidfd = wakeFd < 0 ? -1 : OpenPidfd(pid);
    // errno is only looked at when OpenPidfd really ran; without an eventfd, pidfd is -1 by choice
    // and errno is stale.
    if (pidfd < 0 && wakeFd >= 0 && errno == ESRCH) {
        // Only possible when the kernel reaped the child itself (SIGCHLD ignored); its
        // status is gone.
        if (onExit)
            onExit(pid, ChildExit{.known = false, .ranFor = os::get_system_time() - startTime});
        return;
    }
    if (pidfd < 0)
        WaitOnItsOwn(pid, startTime, std::move(onExit));
    else
        Enqueue(Child{pid, pidfd, startTime, std::move(onExit)});
}

void ChildReaper::WaitOnItsOwn(pid_t pid, os::bigtime_t startTime, ExitCallback onExit) {
    try {
        std::thread([pid, startTime, onExit = std::move(onExit)] {
            int status = 0;
            pid_t reaped;
            do {
                reaped = waitpid(pid, &status, 0);
            } while (reaped < 0 && errno == EINTR);
            ChildExit result{.known = reaped == pid, .ranFor = os::get_system_time() - startTime};
            result.exited = result.known && WIFEXITED(status);
            result.signaled = result.known && WIFSIGNALED(status);
            result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
            if (onExit)
                onExit(pid, result);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had either: the child stays a zombie until the process ends.
    }
}

void ChildReaper::RunOnThread(std::function<void()> task) {
    if (wakeFd < 0) {
        task();
        return;
    }
    bool wakeNeeded;
    {
        std::lock_guard guard(lock);
        wakeNeeded = NothingHandedOver();
        tasks.push_back(std::move(task));
    }
    if (wakeNeeded)
        Wake();
}

bool ChildReaper::NothingHandedOver() const {
    return incoming.empty() && tasks.empty();
}

// A wake already written and not yet taken in (something is handed over) brings the thread
// to the lock, where it takes all that is there: a second write would only cost the caller.
void ChildReaper::Wake() {
    uint64_t one = 1;
    (void)!write(wakeFd, &one, sizeof one);
}

void ChildReaper::Enqueue(Child child) {
    bool wakeNeeded;
    {
        std::lock_guard guard(lock);
        wakeNeeded = NothingHandedOver();
        incoming.push_back(std::move(child));
    }
    if (wakeNeeded)
        Wake();
}

void ChildReaper::Loop() {
    std::vector<Child> watched;
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign(1, pollfd{wakeFd, POLLIN, 0});
        for (const Child& child : watched)
            fds.push_back(pollfd{child.pidfd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR || errno == ENOMEM || errno == EAGAIN)
                continue;
            break;
        }
        // Reap from the back so the indexes of fds and watched stay in step.
        for (size_t i = fds.size() - 1; i >= 1; --i) {
            if (fds[i].revents == 0)
                continue;
            Reap(watched[i - 1]);
            watched.erase(watched.begin() + long(i - 1));
        }
        if (fds[0].revents != 0) {
            uint64_t count;
            (void)!read(wakeFd, &count, sizeof count);
            std::vector<std::function<void()>> due;
            {
                std::lock_guard guard(lock);
                if (stopping)
                    break;
                for (Child& child : incoming)
                    watched.push_back(std::move(child));
                incoming.clear();
                due.swap(tasks);
            }
            for (std::function<void()>& task : due)
                task();
        }
    }
    for (Child& child : watched)
        close(child.pidfd);
}

void ChildReaper::Reap(Child& child) {
    siginfo_t info{};
    ChildExit result;
    int status;
    do {
        status = waitid(P_PIDFD, id_t(child.pidfd), &info, WEXITED);
    } while (status < 0 && errno == EINTR);
    result.ranFor = os::get_system_time() - child.startTime;
    if (status < 0) {
        result.known = false;
    } else {
        result.exited = info.si_code == CLD_EXITED;
        // WEXITED reports only ended children, so one that did not exit was killed by a signal.
        // si_status then holds the signal number, 9 for SIGKILL, instead of the exit code.
        result.signaled = !result.exited;
        result.status = info.si_status;
    }
    close(child.pidfd);
    if (child.onExit)
        child.onExit(child.pid, result);
}
