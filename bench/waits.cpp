// Waits on the real clock: the time from a wait's condition becoming true to the start of
// the next entry, for a path wait (a rename into place) and an exit wait (a SIGKILL), beside
// the physical limit measured in the same run: a thread woken by the same event from
// inotify or a pidfd with nothing else in between. The condition becomes true 1.1 s after
// the start, past the one second a run always keeps, so the wait decides. Rounds of the four
// kinds are shuffled; each line gives the median and the quartiles in microseconds.
//   bench_waits [ROUNDS]
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "launch/Process.h"
#include "launch/StartupRun.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto CONDITION_AFTER = std::chrono::milliseconds(1100);

enum class Kind { PathWait, ExitWait, InotifyAlone, PidfdAlone };
const char* const NAMES[] = {"path_wait_to_next_start", "exit_wait_to_next_start",
                             "inotify_wakeup_alone", "pidfd_wakeup_alone"};

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

LaunchEntry Waiting(const std::string& path, std::vector<std::string> words) {
    LaunchEntry entry{"A", path, "600"};
    for (size_t at = 0; at < words.size();)
        ApplyOptionWords(entry.options, words, at);
    return entry;
}

// A walk of the waiting entry and one more; the condition is made true by `trigger` at
// CONDITION_AFTER (it returns the moment it did), and the figure is the gap to B's start.
double WalkRound(const LaunchEntry& waiting,
                 const std::function<Clock::time_point(pid_t)>& trigger) {
    RealPacer pacer;
    Clock::time_point began = Clock::now(), secondStart{}, madeTrue{};
    pid_t first = -1;
    std::thread triggering;
    RunHooks hooks{[&](const RunStep& step) {
                       if (step.position == 1) {
                           secondStart = Clock::now();
                           return pid_t(0); // nothing needs starting to time it
                       }
                       first = StartCommandLine(step.commandLine);
                       triggering = std::thread([&, pid = first] {
                           std::this_thread::sleep_until(began + CONDITION_AFTER);
                           madeTrue = trigger(pid);
                       });
                       return first;
                   },
                   MakeReadinessCondition, nullptr};
    ExecuteStartupRun(PlanStartupRun({waiting, {"B", "/bin/true", ""}}), pacer, hooks);
    triggering.join();
    kill(-first, SIGKILL); // the shell and the program it started
    return Microseconds(secondStart - madeTrue);
}

double PathRound(const std::string& folder) {
    std::string path = folder + "/ready";
    std::filesystem::remove(path);
    std::ofstream(folder + "/ready.tmp") << "x";
    return WalkRound(Waiting("/bin/sleep", {"--wait", "path", path, "--timeout", "60"}),
                     [&](pid_t) {
                         Clock::time_point now = Clock::now();
                         rename((folder + "/ready.tmp").c_str(), path.c_str());
                         return now;
                     });
}

double ExitRound() {
    LaunchEntry sleeper = Waiting("/bin/sleep", {"--wait", "exit", "--timeout", "60"});
    sleeper.parameter = "600";
    return WalkRound(sleeper, [](pid_t pid) {
        Clock::time_point now = Clock::now();
        kill(-pid, SIGKILL);
        return now;
    });
}

// The same event waking a thread that sleeps in poll() on it, nothing else.
double WakeRound(int fd, const std::function<Clock::time_point()>& trigger) {
    Clock::time_point woke{}, madeTrue{};
    std::thread sleeper([&] {
        pollfd ready{fd, POLLIN, 0};
        poll(&ready, 1, 60000);
        woke = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it fall asleep
    madeTrue = trigger();
    sleeper.join();
    return Microseconds(woke - madeTrue);
}

double InotifyRound(const std::string& folder) {
    std::string path = folder + "/ready";
    std::filesystem::remove(path);
    std::ofstream(folder + "/ready.tmp") << "x";
    int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CREATE);
    double us = WakeRound(fd, [&] {
        Clock::time_point now = Clock::now();
        rename((folder + "/ready.tmp").c_str(), path.c_str());
        return now;
    });
    close(fd);
    return us;
}

double PidfdRound() {
    pid_t pid = StartProgram({"/bin/sleep", "600"});
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    double us = WakeRound(fd, [&] {
        Clock::time_point now = Clock::now();
        kill(pid, SIGKILL);
        return now;
    });
    close(fd);
    return us;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 9;
    char pattern[] = "/tmp/dawnrun-bench-waits-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::vector<Kind> order;
    for (int i = 0; i < rounds; ++i)
        for (Kind kind : {Kind::PathWait, Kind::ExitWait, Kind::InotifyAlone, Kind::PidfdAlone})
            order.push_back(kind);
    std::shuffle(order.begin(), order.end(), std::mt19937(std::random_device{}()));
    std::map<Kind, std::vector<double>> figures;
    for (Kind kind : order) {
        switch (kind) {
        case Kind::PathWait:
            figures[kind].push_back(PathRound(folder));
            break;
        case Kind::ExitWait:
            figures[kind].push_back(ExitRound());
            break;
        case Kind::InotifyAlone:
            figures[kind].push_back(InotifyRound(folder));
            break;
        case Kind::PidfdAlone:
            figures[kind].push_back(PidfdRound());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    // One line per figure: name, median, lower and upper quartile, in microseconds.
    for (auto& [kind, values] : figures) {
        std::sort(values.begin(), values.end());
        auto at = [&](double q) { return values[size_t(q * double(values.size() - 1) + 0.5)]; };
        printf("%s %.0f %.0f %.0f\n", NAMES[int(kind)], at(0.5), at(0.25), at(0.75));
    }
}
