// The dawnrun tool against the programs it should feel like: `dawnrun list` of 1000 entries
// against `cat` of the same list as tab-separated text, one `dawnrun add` to a list of 999
// entries (its removal again is not timed), and `dawnrun path` (the bare start of the tool).
// Each round runs every side once, in a shuffled order, each with its output to /dev/null
// and waited for. The dawnrun timed is BENCH_DAWNRUN when set (bench/run.sh installs the
// build and names the installed one, what users run), else the build tree's.
// Usage: bench_cli RUNS ROUNDS
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Load.h"
#include "PluginHost.h"
#include "Statistics.h"
#include "launch/ListFile.h"

namespace {

double NowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Runs the words with HOME set, its output to /dev/null; returns the microseconds until it
// was reaped.
double TimeRun(const std::vector<std::string>& words, const std::string& home) {
    std::vector<std::string> environment = {"HOME=" + home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    std::vector<char*> argv, envp;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double begin = NowMicroseconds();
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid(pid, &status, 0);
    double took = NowMicroseconds() - begin;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fprintf(stderr, "bench_cli: %s failed\n", words[1].c_str());
    return took;
}

std::vector<LaunchEntry> Entries(int count) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"Program " + std::to_string(i), "/usr/bin/program-" + std::to_string(i),
                           "--option=" + std::to_string(i) + " /some/file"});
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 5;
    int rounds = argc > 2 ? atoi(argv[2]) : 50;
    const char* installed = getenv("BENCH_DAWNRUN");
    std::string dawnrun =
        installed && *installed ? installed : std::string(BENCH_BIN_DIR) + "/dawnrun";
    fprintf(stderr, "bench_cli: timing %s\n", dawnrun.c_str());
    PrepareHome(Entries(1000), {});
    std::string listHome = getenv("HOME");
    std::string tsv = listHome + "/list.tsv";
    {
        std::ofstream out(tsv);
        std::vector<LaunchEntry> entries = Entries(1000);
        for (size_t i = 0; i < entries.size(); ++i)
            out << i << '\t' << entries[i].name.str() << '\t' << entries[i].path.str() << '\t'
                << entries[i].parameter.str() << '\n';
    }
    PrepareHome(Entries(999), {});
    std::string addHome = getenv("HOME");

    struct Side {
        const char* name;
        std::vector<std::string> words;
        std::string home;
        std::vector<std::string> undo;
    };
    const std::vector<Side> sides = {
        {"cat_tsv", {"/bin/cat", tsv}, listHome, {}},
        {"dawnrun_list", {dawnrun, "list", "startup"}, listHome, {}},
        {"dawnrun_add",
         {dawnrun, "add", "startup", "X", "/bin/true"},
         addHome,
         {dawnrun, "remove", "startup", "999"}},
        {"dawnrun_path", {dawnrun, "path"}, listHome, {}},
    };
    std::vector<Runs> times(sides.size(), Runs(runs));
    Calm calm(runs);
    std::mt19937 shuffle(20261222);
    std::vector<size_t> order = {0, 1, 2, 3};
    for (int run = 0; run < runs; ++run) {
        for (int round = 0; round < rounds; ++round) {
            std::shuffle(order.begin(), order.end(), shuffle);
            RoundLoad load;
            load.Begin();
            for (size_t i : order) {
                times[i][run].push_back(TimeRun(sides[i].words, sides[i].home));
                if (!sides[i].undo.empty())
                    TimeRun(sides[i].undo, sides[i].home);
            }
            calm[run].push_back(load.End());
        }
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        PrintSpread(std::string(sides[i].name), SpreadOf(times[i], calm));
        PrintSpread(std::string(sides[i].name) + "_ratio",
                    SpreadOf(Ratios(times[i], times[0]), calm));
    }
    return 0;
}
