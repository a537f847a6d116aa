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
//
// A fork() marks every page of the forking process copy-on-write: each side timed after it
// in that process would pay a fault on every page it writes afresh, and a side that writes
// more pages (the view's) would pay more than the bare spawn it is compared with. So fork +
// system runs in a process of its own, as large as this one, started once and driven round
// by round over a pipe at its place in the shuffled order; it times a bare posix_spawn of
// the child beside it in the same shuffled way, and its ratios are against that spawn.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Starts the child, returns the pid to reap ourselves (or 0 when the framework reaps).
using Start = std::function<pid_t()>;

Timing TimeStart(const Start& start, const ReportChannel& channel) {
    Timing timing;
    double begin = NowMicroseconds();
    pid_t ours = start();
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

std::string ShellLine(const std::string& child, const std::string& fifo) {
    return "\"" + child + "\" " + fifo;
}

pid_t ForkAndSystem(const std::string& line) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(system(line.c_str()) == 0 ? 0 : 1);
    return pid;
}

// The fork side's process: its end of the pipes, as it finds them after its exec.
constexpr int FORK_SIDE_COMMANDS = 3;
constexpr int FORK_SIDE_REPLIES = 4;
constexpr const char* FORK_SIDE_FLAG = "--fork-side";

// One round of the fork side's process: its bare spawn and its fork + system.
struct ForkRound {
    Timing spawn, forked;
};

bool ReadWhole(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

bool WriteWhole(int fd, const void* data, size_t size) {
    auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = write(fd, bytes, size);
        if (put <= 0)
            return false;
        bytes += put;
        size -= size_t(put);
    }
    return true;
}

// The process that runs the fork side: bench_launch again, as large as its parent.
class ForkSide {
public:
    ForkSide(size_t residentMiB, const std::string& child, const std::string& fifo) {
        int commands[2], replies[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) {
            perror("bench_launch: pipe");
            exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], FORK_SIDE_COMMANDS);
        posix_spawn_file_actions_adddup2(&actions, replies[1], FORK_SIDE_REPLIES);
        std::string size = "--resident-mb=" + std::to_string(residentMiB);
        std::vector<std::string> words = {"/proc/self/exe", FORK_SIDE_FLAG, size, child, fifo};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            perror("bench_launch: the fork side's process");
            exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        close(commands[0]);
        close(replies[1]);
        commandFd = commands[1];
        replyFd = replies[0];
        // It answers once it is as large as we are, before any round is timed.
        char ready = 0;
        if (!ReadWhole(replyFd, &ready, sizeof ready)) {
            fprintf(stderr, "bench_launch: the fork side's process did not start\n");
            exit(1);
        }
    }
    ~ForkSide() {
        close(commandFd);
        close(replyFd);
        waitpid(pid, nullptr, 0);
    }
    ForkSide(const ForkSide&) = delete;
    ForkSide& operator=(const ForkSide&) = delete;

    ForkRound Round() const {
        char go = 1;
        ForkRound round;
        if (!WriteWhole(commandFd, &go, sizeof go) || !ReadWhole(replyFd, &round, sizeof round)) {
            fprintf(stderr, "bench_launch: the fork side's process ended\n");
            exit(1);
        }
        return round;
    }

private:
    pid_t pid = -1;
    int commandFd = -1, replyFd = -1;
};

// The fork side's process: grows to its parent's size, then runs a round per command.
int RunForkSide(int argc, char** argv) {
    GrowResidentSize(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "bench_launch: %s --resident-mb=N CHILD FIFO\n", FORK_SIDE_FLAG);
        return 2;
    }
    // The children it starts need neither pipe.
    fcntl(FORK_SIDE_COMMANDS, F_SETFD, FD_CLOEXEC);
    fcntl(FORK_SIDE_REPLIES, F_SETFD, FD_CLOEXEC);
    std::string child = argv[1], fifo = argv[2], line = ShellLine(child, fifo);
    ReportChannel channel(fifo);
    const Start starts[] = {[&] {
                                return SpawnArgv({child, fifo});
                            },
                            [&] { return ForkAndSystem(line); }};
    std::mt19937 shuffle(20270102);
    char ready = 1, go = 0;
    WriteWhole(FORK_SIDE_REPLIES, &ready, sizeof ready);
    while (ReadWhole(FORK_SIDE_COMMANDS, &go, sizeof go)) {
        ForkRound round;
        Timing* into[] = {&round.spawn, &round.forked};
        size_t first = shuffle() % 2;
        for (size_t i : {first, 1 - first})
            *into[i] = TimeStart(starts[i], channel);
        if (!WriteWhole(FORK_SIDE_REPLIES, &round, sizeof round))
            return 1;
    }
    return 0;
}

struct Side {
    std::string name;
    Start start; // empty: the fork side, timed by its own process
};

std::vector<Side> Sides(const std::string& child, const std::string& staticChild,
                        const std::string& fifo, os::View* view) {
    std::string line = ShellLine(child, fifo);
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
        {"fork_system", {}},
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

// times[side][run][round] of one moment.
using Table = std::vector<Runs>;

struct Tables {
    explicit Tables(size_t sides, int runs) : toMain(sides, Runs(runs)) {
        toReturn = toReaped = toMain;
    }
    void Add(size_t side, int run, const Timing& timing) {
        toMain[side][size_t(run)].push_back(timing.toMain);
        toReturn[side][size_t(run)].push_back(timing.toReturn);
        toReaped[side][size_t(run)].push_back(timing.toReaped);
    }
    Table toMain, toReturn, toReaped;
};

void PrintSide(const std::string& name, size_t side, size_t reference, const Tables& tables,
               const Calm& calm, const std::string& size) {
    PrintSpread(name + "/main" + size, SpreadOf(tables.toMain[side], calm));
    PrintSpread(name + "/return" + size, SpreadOf(tables.toReturn[side], calm));
    PrintSpread(name + "/reaped" + size, SpreadOf(tables.toReaped[side], calm));
    PrintSpread(name + "/main_ratio" + size,
                SpreadOf(Ratios(tables.toMain[side], tables.toMain[reference]), calm));
    PrintSpread(name + "/return_ratio" + size,
                SpreadOf(Ratios(tables.toReturn[side], tables.toReturn[reference]), calm));
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], FORK_SIDE_FLAG) == 0)
        return RunForkSide(argc - 1, argv + 1);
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
    ForkSide forkSide(ResidentMiB(), child, channel.path);

    // The sides, then the bare spawn timed in the fork side's process.
    const size_t spawnBesideFork = sides.size();
    Tables tables(sides.size() + 1, runs);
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
                if (sides[i].start) {
                    tables.Add(i, run, TimeStart(sides[i].start, channel));
                    continue;
                }
                ForkRound forked = forkSide.Round();
                tables.Add(i, run, forked.forked);
                tables.Add(spawnBesideFork, run, forked.spawn);
            }
            calm[run].push_back(load.End());
        }
    }
    std::string size = "/";
    size += std::to_string(resident) + "MB";
    for (size_t i = 0; i < sides.size(); ++i)
        PrintSide(sides[i].name, i, sides[i].start ? 0 : spawnBesideFork, tables, calm, size);
    PrintSide("posix_spawn_beside_fork", spawnBesideFork, 0, tables, calm, size);
    // The plug-in and its reaper are left to the process's end, as the Dock leaves them.
    fflush(stdout);
    _exit(0);
}
