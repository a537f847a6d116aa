// The FIFO a benchmark child reports its first moment through (see children/), and the
// clock both sides read.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "children/ChildReport.h"

inline double Microseconds(const timespec& moment) {
    return double(moment.tv_sec) * 1e6 + double(moment.tv_nsec) / 1e3;
}

inline double NowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Microseconds(now);
}

// We hold the FIFO open for reading and writing, so a child's open never waits for us and
// our read waits for the child only.
class ReportChannel {
public:
    ReportChannel() {
        const char* temporary = getenv("TMPDIR");
        std::string pattern =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/dawnrun-fifo-XXXXXX";
        if (mkdtemp(pattern.data()))
            folder = pattern;
        path = folder + "/report";
        mkfifo(path.c_str(), 0600);
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    // Another process's channel, which that process removes: for a side timed apart.
    explicit ReportChannel(const std::string& existing)
        : path(existing), fd(open(existing.c_str(), O_RDWR | O_CLOEXEC)), owner(false) {}
    ~ReportChannel() {
        close(fd);
        if (!owner)
            return;
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    ReportChannel(const ReportChannel&) = delete;
    ReportChannel& operator=(const ReportChannel&) = delete;

    // Blocks until a child has reported; pid -1 when the read failed.
    ChildReport Read() const {
        ChildReport report{};
        if (read(fd, &report, sizeof report) != sizeof report)
            report.pid = -1;
        return report;
    }

    std::string folder, path;
    int fd = -1;

private:
    bool owner = true;
};

// Waits until whoever reaps the child (we or the framework's reaper) has taken its status.
inline void WaitUntilGone(pid_t pid) {
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return; // already reaped
    pollfd gone{pidfd, 0, 0};
    poll(&gone, 1, 10000);
    close(pidfd);
}
