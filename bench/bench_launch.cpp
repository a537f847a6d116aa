// How long a quick launch keeps the Dock's window thread busy: the time HandleMessage takes
// to return for a quick-launch command, against a bare posix_spawn of `/bin/sh -c true` (the
// floor) and against fork() + system() as a naive plug-in would start it. Run at two
// resident sizes (--resident-mb=N) to show which of them grow with the host.
//
// The spawning starts are timed in turn, one each per round, and each child is waited for
// outside the timing, so a busy machine slows them alike and no child overlaps the next
// start; fork() + system() is timed after them (see below). Prints one line per figure: name, lower
// quartile in microseconds.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Ballast.h"
#include "PluginHost.h"
#include "core/Message.h"
#include "gui/View.h"
#include "launch/ListFile.h"
#include "launch/Process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// The lower quartile: the machine is shared, and the upper half of the samples is mostly
// other programs' scheduling, not the cost of the start.
double LowerQuartile(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 4];
}

double TimePosixSpawn() {
    char shell[] = "sh", option[] = "-c", command[] = "true";
    char* argv[] = {shell, option, command, nullptr};
    pid_t pid = -1;
    Clock::time_point start = Clock::now();
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
    double took = Microseconds(start, Clock::now());
    waitpid(pid, nullptr, 0);
    return took;
}

double TimeForkSystem() {
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int status = system("true");
        _exit(status == 0 ? 0 : 1);
    }
    double took = Microseconds(start, Clock::now());
    waitpid(pid, nullptr, 0);
    return took;
}

// The command line of the quick-launch entry, as the view joins its path and parameter: it
// writes its pid to `fifo` and ends.
std::string ReportingCommand(const std::string& fifo) {
    return "\"/bin/sh\" -c 'echo $$ > " + fifo + "'";
}

// Reads the child's pid from `fifo`, then waits until the reaper has taken its status (a
// pidfd reports POLLHUP then), so the child's end stays out of the next timing.
void WaitUntilReaped(const std::string& fifo) {
    int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char text[32] = {};
    ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
    close(fd);
    int pidfd = got > 0 ? int(syscall(SYS_pidfd_open, atoi(text), 0)) : -1;
    if (pidfd < 0)
        return; // already reaped
    pollfd reaped{pidfd, 0, 0};
    poll(&reaped, 1, 10000);
    close(pidfd);
}

double TimeQuickLaunch(os::View* view, const std::string& fifo) {
    os::Message command(7); // the quick-launch command of key "0"
    Clock::time_point start = Clock::now();
    view->HandleMessage(&command);
    double took = Microseconds(start, Clock::now());
    WaitUntilReaped(fifo);
    return took;
}

double TimeStartCommandLine(const std::string& fifo) {
    std::string line = ReportingCommand(fifo);
    Clock::time_point start = Clock::now();
    StartCommandLine(line);
    double took = Microseconds(start, Clock::now());
    WaitUntilReaped(fifo);
    return took;
}

// What a quick launch does besides starting: read the list file afresh.
double TimeListLoad() {
    Clock::time_point start = Clock::now();
    ListFile::Load(ListKind::QuickLaunch);
    return Microseconds(start, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    size_t resident = GrowResidentSize(&argc, argv);
    int rounds = argc > 1 ? atoi(argv[1]) : 300;
    char folder[] = "/tmp/dawnrun-bench-fifo-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string fifo = std::string(folder) + "/ran";
    mkfifo(fifo.c_str(), 0600);
    PrepareHome({}, {{"Probe", "/bin/sh", "-c 'echo $$ > " + fifo + "'"}});
    os::View* view = LoadDawnrunView();

    std::vector<double> spawn, forked, quick, direct, load;
    for (int round = 0; round < rounds; ++round) {
        quick.push_back(TimeQuickLaunch(view, fifo));
        direct.push_back(TimeStartCommandLine(fifo));
        spawn.push_back(TimePosixSpawn());
        load.push_back(TimeListLoad());
    }
    // Every fork leaves the parent's memory copy-on-write, and the next writes to it fault:
    // timed in the same rounds, that would be charged to whoever runs after the fork.
    for (int round = 0; round < rounds; ++round)
        forked.push_back(TimeForkSystem());
    std::string size = std::to_string(resident) + "MB";
    printf("posix_spawn/%s %.1f\n", size.c_str(), LowerQuartile(spawn));
    printf("fork_system/%s %.1f\n", size.c_str(), LowerQuartile(forked));
    printf("quick_launch/%s %.1f\n", size.c_str(), LowerQuartile(quick));
    printf("start_command_line/%s %.1f\n", size.c_str(), LowerQuartile(direct));
    printf("list_load/%s %.1f\n", size.c_str(), LowerQuartile(load));
    unlink(fifo.c_str());
    rmdir(folder);
    // The plug-in and its reaper are left to the process's end, as the Dock leaves them.
    fflush(stdout);
    _exit(0);
}
