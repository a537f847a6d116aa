// What a start costs, from the caller's side and from the child's: every way of starting the
// same child is timed in the same rounds, in a shuffled order each round, with the same wait.
//
//   to main:   from just before the start until the child's main read CLOCK_MONOTONIC (the
//              child reports that moment through a FIFO);
//   to return: until the starting call returned to its caller and the caller had written
//              to its working set once (4 MiB), which is where a fork's copy-on-write
//              faults land;
//   to reaped: until the child (or the process that forked it) was reaped: a fork's
//              tear-down of its copy of the address space counts here.
//
// The sides: a bare posix_spawn of the child (the reference), a bare posix_spawn of
// `/bin/sh -c '"CHILD" FIFO'`, the quick launch of the real Dawnrun.so view (its
// HandleMessage, whose entry needs no shell), StartEntryProgram alone, fork + system() as a
// naive plug-in would start it, and vfork + exec of a static child without libc (the
// physical limit). Usage: bench_launch [--resident-mb=N] RUNS ROUNDS
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Ballast.h"
#include "Load.h"
#include "PluginHost.h"
#include "ReportChannel.h"
#include "Statistics.h"
#include "core/Message.h"
#include "gui/View.h"
#include "launch/CheckedList.h"
#include "launch/Process.h"

extern char** environ;

namespace {

struct Timing {
    double toMain = 0, toReturn = 0, toReaped = 0;
};

struct Side {
    std::string name;
    // Starts the child, returns the pid to reap ourselves (or 0 when the framework reaps).
    std::function<pid_t()> start;
};

Timing TimeSide(const Side& side, const ReportChannel& channel) {
    Timing timing;
    double begin = NowMicroseconds();
    pid_t ours = side.start();
    TouchWorkingSet();
    timing.toReturn = NowMicroseconds() - begin;
    ChildReport report = channel.Read();
    timing.toMain = Microseconds(report.mainReached) - begin;
    if (ours > 0)
        waitpid(ours, nullptr, 0);
    else
        WaitUntilGone(pid_t(report.pid));
    timing.toReaped = NowMicroseconds() - begin;
    return timing;
}

pid_t SpawnArgv(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return pid;
}

std::vector<Side> Sides(const std::string& child, const std::string& staticChild,
                        const std::string& fifo, os::View* view) {
    std::string line = "\"" + child + "\" " + fifo;
    return {
        {"posix_spawn",
         [=] {
             return SpawnArgv({child, fifo});
         }},
        {"posix_spawn_sh",
         [=] {
             return SpawnArgv({"/bin/sh", "-c", line});
         }},
        {"quick_launch",
         [=] {
             os::Message command(7); // the quick-launch command of key "0"
             view->HandleMessage(&command);
             return pid_t(0);
         }},
        {"start_entry_program",
         [=] {
             StartEntryProgram(child, fifo);
             return pid_t(0);
         }},
        {"fork_system",
         [=] {
             pid_t pid = fork();
             if (pid == 0)
                 _exit(system(line.c_str()) == 0 ? 0 : 1);
             return pid;
         }},
        {"vfork_static",
         [=] {
             const char* argv[] = {staticChild.c_str(), fifo.c_str(), nullptr};
             pid_t pid = vfork();
             if (pid == 0) {
                 execve(argv[0], const_cast<char**>(argv), environ);
                 _exit(127);
             }
             return pid;
         }},
    };
}

// A user's list was saved long before the click, and the view keeps the list it checked and
// read while the file stays as it was (launch/CheckedList.h); a list saved a moment ago is
// checked and read again at each click until its times are old enough to tell a later
// rewrite from. The rounds time the user's click, so they begin once the list is that old.
void WaitUntilTheListIsSettled() {
    std::this_thread::sleep_for(std::chrono::seconds(CheckedList::SETTLED_SECONDS) +
                                std::chrono::milliseconds(100));
}

} // namespace

int main(int argc, char** argv) {
    size_t resident = GrowResidentSize(&argc, argv);
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    int rounds = argc > 2 ? atoi(argv[2]) : 100;
    std::string folder = BENCH_BIN_DIR;
    ReportChannel channel;
    std::string child = folder + "/bench_child", staticChild = folder + "/bench_child_static";
    PrepareHome({}, {{"Child", child, channel.path}});
    WaitUntilTheListIsSettled();
    os::View* view = LoadDawnrunView();
    std::vector<Side> sides = Sides(child, staticChild, channel.path, view);

    // times[side][run][round], for each of the three moments.
    using Table = std::vector<Runs>;
    Table toMain(sides.size(), Runs(runs)), toReturn = toMain, toReaped = toMain;
    Calm calm(runs);
    std::mt19937 shuffle(20261222);
    std::vector<size_t> order(sides.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int run = 0; run < runs; ++run) {
        for (int round = 0; round < rounds; ++round) {
            std::shuffle(order.begin(), order.end(), shuffle);
            RoundLoad load;
            load.Begin();
            for (size_t i : order) {
                Timing t = TimeSide(sides[i], channel);
                toMain[i][run].push_back(t.toMain);
                toReturn[i][run].push_back(t.toReturn);
                toReaped[i][run].push_back(t.toReaped);
            }
            calm[run].push_back(load.End());
        }
    }
    std::string size = "/";
    size += std::to_string(resident) + "MB";
    for (size_t i = 0; i < sides.size(); ++i) {
        PrintSpread(sides[i].name + "/main" + size, SpreadOf(toMain[i], calm));
        PrintSpread(sides[i].name + "/return" + size, SpreadOf(toReturn[i], calm));
        PrintSpread(sides[i].name + "/reaped" + size, SpreadOf(toReaped[i], calm));
        PrintSpread(sides[i].name + "/main_ratio" + size,
                    SpreadOf(Ratios(toMain[i], toMain[0]), calm));
        PrintSpread(sides[i].name + "/return_ratio" + size,
                    SpreadOf(Ratios(toReturn[i], toReturn[0]), calm));
    }
    // The plug-in and its reaper are left to the process's end, as the Dock leaves them.
    fflush(stdout);
    _exit(0);
}
