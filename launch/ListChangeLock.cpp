#include "launch/ListChangeLock.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/Log.h"
#include "core/Translation.h"
#include "storage/File.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t PRIVATE_FILE_MODE = 0600;
constexpr const char* LOCK_FILE_NAME = ".lock";
// Testing aid: a give-up time in milliseconds, taken only when shorter than the real one.
constexpr const char* GIVE_UP_VARIABLE = "DAWNRUN_LOCK_GIVE_UP_MS";
constexpr long GIVE_UP_MILLISECONDS = LOCK_GIVE_UP_SECONDS * 1000L;
// Once due, the timer fires again at this interval until the waiter has seen it: a signal
// that lands just before the thread goes to sleep in flock() cannot wake it, the next does.
constexpr long REFIRE_NANOSECONDS = 50 * 1000 * 1000L;
// /proc/locks: "ID: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END", with "->" after
// the id for a waiter rather than a holder.
constexpr const char* PROC_LOCKS = "/proc/locks";

[[noreturn]] void Fail(const os::String& path, const char* what, int error) {
    throw os::FileError(path.str() + ": " + what + ": " + std::strerror(error), error);
}

std::chrono::milliseconds GiveUpAfter() {
    long milliseconds = GIVE_UP_MILLISECONDS;
    if (const char* shorter = getenv(GIVE_UP_VARIABLE)) {
        long asked = strtol(shorter, nullptr, 10);
        if (asked > 0 && asked < milliseconds)
            milliseconds = asked;
    }
    return std::chrono::milliseconds(milliseconds);
}

// A name any process may give itself, shown on the user's terminal: only printable ASCII
// gets through, so no control character (C1 ones in UTF-8 among them) reaches it.
std::string Printable(std::string text) {
    constexpr unsigned char FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7e;
    for (char& c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < FIRST_PRINTABLE || byte > LAST_PRINTABLE)
            c = '?';
    }
    return text;
}

std::string ProcessName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return Printable(name);
}

// The flock(2) holder among the lines of /proc/locks for the file `info` describes.
std::optional<int> HolderPid(const struct stat& info) {
    std::ifstream locks(PROC_LOCKS);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, type, mode, access, file;
        int pid = 0;
        if (!(fields >> id >> type) || type != "FLOCK")
            continue; // a waiter ("->") or a lock of another kind
        if (!(fields >> mode >> access >> pid >> file) || pid <= 0)
            continue; // a holder in a process namespace this one cannot see
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (sscanf(file.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 &&
            inode == info.st_ino && major == major(info.st_dev) && minor == minor(info.st_dev))
            return pid;
    }
    return std::nullopt;
}

// flock() returns EINTR only when a signal with a handler arrives; the handler itself has
// nothing to do. No other part of Dawnrun uses real-time signals; glibc keeps the ones below
// SIGRTMIN for itself.
int TimerSignal() {
    return SIGRTMIN + 3;
}

void Interrupted(int) {}

void InstallInterruptHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = Interrupted;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // without SA_RESTART, so that flock() returns
        sigaction(TimerSignal(), &action, nullptr);
    });
}

// A timer that interrupts this thread at a due time, with TimerSignal unblocked in the thread
// for the timer's lifetime.
class WaitTimer {
public:
    explicit WaitTimer(const os::String& path) {
        InstallInterruptHandler();
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TimerSignal();
        event._sigev_un._tid = gettid(); // sigev_notify_thread_id, which glibc does not name
        if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
            Fail(path, "waiting for the lock", errno);
        sigset_t signal;
        sigemptyset(&signal);
        sigaddset(&signal, TimerSignal());
        pthread_sigmask(SIG_UNBLOCK, &signal, &oldMask);
    }
    ~WaitTimer() {
        timer_delete(timer);
        if (sigismember(&oldMask, TimerSignal()) == 1) {
            sigset_t signal;
            sigemptyset(&signal);
            sigaddset(&signal, TimerSignal());
            pthread_sigmask(SIG_BLOCK, &signal, nullptr);
        }
    }
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

    void FireAt(Clock::time_point due) {
        // steady_clock is CLOCK_MONOTONIC on Linux, so its times serve the timer as they are.
        auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
        itimerspec when{};
        when.it_value.tv_sec = time_t(since.count() / 1000000000LL);
        when.it_value.tv_nsec = long(since.count() % 1000000000LL);
        when.it_interval.tv_nsec = REFIRE_NANOSECONDS;
        timer_settime(timer, TIMER_ABSTIME, &when, nullptr);
    }

private:
    timer_t timer{};
    sigset_t oldMask{};
};

std::string Holder(int fd) {
    std::optional<std::string> holder = FlockHolder(fd);
    return holder ? " (" + *holder + ")" : "";
}

} // namespace

std::optional<std::string> FlockHolder(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0)
        return std::nullopt;
    std::optional<int> pid = HolderPid(info);
    if (!pid)
        return std::nullopt;
    std::string name = ProcessName(*pid);
    return os::TrFormat("process %d", *pid) + (name.empty() ? "" : ", " + name);
}

WritersLock::WritersLock(const os::String& folder) : path(folder + "/" + LOCK_FILE_NAME) {
    // O_NOFOLLOW: a link planted in its place is refused, not followed. Anyone who can
    // open the file can hold the lock, so it is the owner's alone.
    fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
              PRIVATE_FILE_MODE);
    if (fd < 0)
        Fail(path, "opening the lock file", errno);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw os::FileError(path.str() + ": not a regular file", os::E_NOT_REGULAR_FILE);
    }
    if (info.st_uid == geteuid() && (info.st_mode & 07777) != PRIVATE_FILE_MODE)
        fchmod(fd, PRIVATE_FILE_MODE);
    try {
        Wait();
    } catch (...) {
        close(fd);
        throw;
    }
}

WritersLock::~WritersLock() {
    close(fd);
}

// Asleep in a blocking flock() that a timer interrupts when it is time to say something or
// to give up: no wake-ups while the lock stays taken.
void WritersLock::Wait() {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return;
    if (errno != EWOULDBLOCK)
        Fail(path, "locking", errno);
    const Clock::time_point start = Clock::now();
    const Clock::time_point giveUp = start + GiveUpAfter();
    const Clock::time_point report = start + std::chrono::seconds(LOCK_WAIT_REPORT_SECONDS);
    bool reported = report >= giveUp;
    WaitTimer timer(path);
    timer.FireAt(reported ? giveUp : report);
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            Fail(path, "locking", errno);
        const Clock::time_point now = Clock::now();
        if (now >= giveUp)
            throw ListBusy(os::TrFormat(
                "gave up after %g s waiting for another program changing the lists%s to let go "
                "of %s; the list is left as it is",
                std::chrono::duration<double>(giveUp - start).count(), Holder(fd).c_str(),
                path.c_str()));
        if (!reported && now >= report) {
            reported = true;
            timer.FireAt(giveUp); // first, so that the timer is quiet while this is written
            os::Log(os::LogLevel::Notice, program_invocation_short_name, "%s",
                    os::TrFormat("waiting for another program changing the lists%s to finish",
                                 Holder(fd).c_str())
                        .c_str());
        }
    }
}
