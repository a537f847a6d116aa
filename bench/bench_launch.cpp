// How long a quick launch keeps the Dock's window thread busy: the time HandleMessage takes
// to return for a quick-launch command, against a bare posix_spawn of `/bin/sh -c true` (the
// floor) and against fork() + system() as a naive plug-in would start it. Run at two
// resident sizes (--resident-mb=N) to show which of them grow with the host.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Ballast.h"
#include "PluginHost.h"
#include "core/Message.h"

extern char** environ;

namespace {

void PosixSpawn(benchmark::State& state) {
    char shell[] = "sh", option[] = "-c", command[] = "true";
    char* argv[] = {shell, option, command, nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
        state.PauseTiming();
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}

void ForkSystem(benchmark::State& state) {
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            int status = system("true");
            _exit(status == 0 ? 0 : 1);
        }
        state.PauseTiming();
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
}

void QuickLaunch(benchmark::State& state, os::View* view) {
    os::Message command(7);  // the quick-launch command of key "0"
    for (auto _ : state)
        view->HandleMessage(&command);
}

}  // namespace

int main(int argc, char** argv) {
    size_t resident = GrowResidentSize(&argc, argv);
    PrepareHome({}, {{"True", "/bin/true", ""}});
    os::View* view = LoadDawnrunView();
    std::string size = "/" + std::to_string(resident) + "MB";
    // A fixed count keeps the number of short-lived children the same for all three.
    const int count = 300;
    benchmark::RegisterBenchmark(("posix_spawn" + size).c_str(), PosixSpawn)->Iterations(count);
    benchmark::RegisterBenchmark(("fork_system" + size).c_str(), ForkSystem)->Iterations(count);
    benchmark::RegisterBenchmark(("quick_launch" + size).c_str(), QuickLaunch, view)
        ->Iterations(count);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-in and its children are left to the process's end, as the Dock leaves them.
    _exit(0);
}
