// Reading and writing the lists: load and save of 10 and 1000 entries. A save includes the
// flush to disk, so its reference is the flush alone (writing the same bytes and fsync).
// SetQuickMenu is timed through the view's "Force reload..." command.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "Ballast.h"
#include "PluginHost.h"
#include "core/Message.h"
#include "launch/ListFile.h"
#include "storage/AtomicFile.h"
#include "storage/File.h"

namespace {

std::vector<LaunchEntry> MakeList(int count) {
    std::vector<LaunchEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({os::String::Format("Program %i", i),
                           os::String::Format("/usr/bin/program-%i", i), "--option value"});
    return entries;
}

void Save(benchmark::State& state) {
    std::vector<LaunchEntry> entries = MakeList(int(state.range(0)));
    for (auto _ : state)
        SaveList(ListKind::Startup, entries);
}

void Load(benchmark::State& state) {
    SaveList(ListKind::Startup, MakeList(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFile::Load(ListKind::Startup).Walk());
}

// Writes as many bytes as the saved list holds into a scratch file and flushes it: the part
// of a save that only the disk decides.
void FlushAlone(benchmark::State& state) {
    SaveList(ListKind::Startup, MakeList(int(state.range(0))));
    off_t size = os::File(*ListFilePath(ListKind::Startup)).GetSize();
    std::vector<char> bytes(size_t(size), 'x');
    os::String scratch = *SettingsFolder() + "/flush-scratch";
    for (auto _ : state) {
        int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        fsync(fd);
        close(fd);
    }
    unlink(scratch.c_str());
}

// The same bytes replaced the way a save replaces them (temporary, flush, rename, flush of
// the folder): a save's cost less building and flattening the list.
void AtomicReplaceAlone(benchmark::State& state) {
    SaveList(ListKind::Startup, MakeList(int(state.range(0))));
    os::String path = *ListFilePath(ListKind::Startup);
    std::vector<char> bytes(size_t(os::File(path).GetSize()), 'x');
    os::String scratch = *SettingsFolder() + "/replace-scratch";
    for (auto _ : state)
        os::WriteFileAtomically(scratch, bytes.data(), bytes.size());
    unlink(scratch.c_str());
}

void SetQuickMenu(benchmark::State& state, os::View* view) {
    os::Message reload(6); // "Force reload...": rebuilds the quick-launch menu
    for (auto _ : state)
        view->HandleMessage(&reload);
}

} // namespace

int main(int argc, char** argv) {
    PrepareHome({}, MakeList(10));
    os::View* view = LoadDawnrunView();
    benchmark::RegisterBenchmark("list_save", Save)->Arg(10)->Arg(1000);
    benchmark::RegisterBenchmark("list_flush_alone", FlushAlone)->Arg(10)->Arg(1000);
    benchmark::RegisterBenchmark("list_replace_alone", AtomicReplaceAlone)->Arg(10)->Arg(1000);
    benchmark::RegisterBenchmark("list_load", Load)->Arg(10)->Arg(1000);
    benchmark::RegisterBenchmark("set_quick_menu/10", SetQuickMenu, view);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    _exit(0);
}
