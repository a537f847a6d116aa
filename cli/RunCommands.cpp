// run and launch: starting programs as the plug-in does.
#include <condition_variable>
#include <mutex>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/RunProgress.h"
#include "launch/CommandLine.h"
#include "launch/Process.h"
#include "launch/StartupRun.h"

namespace {

double ParsePace(const CommandLineArgs& args) {
    const std::string* text = args.GetValue("--pace-ms");
    if (!text)
        return 1.0;
    char* end = nullptr;
    long ms = strtol(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || ms < 1 || ms > 1000000)
        args.UsageError("--pace-ms takes a number of milliseconds from 1 to 1000000");
    return double(ms) / 1000.0;
}

void PrintDryRun(const std::vector<RunStep>& steps) {
    for (const RunStep& step : steps) {
        if (step.kind == RunStep::Kind::Start)
            printf("%s\tstart\t%s\n", EntryKey(step.position).c_str(), step.commandLine.c_str());
        else
            printf("%s\tpause\t%d\n", EntryKey(step.position).c_str(), step.seconds);
    }
}

} // namespace

int RunCommand(const Words& words) {
    CommandLineArgs args("run", words, {"--dry-run"}, {"--pace-ms"});
    args.RequireOperands(0, 0);
    double scale = ParsePace(args);
    std::vector<RunStep> steps = PlanStartupRun(LoadListToRun(ListKind::Startup).entries);
    if (args.Has("--dry-run")) {
        PrintDryRun(steps);
        return 0;
    }
    RunProgress progress(StdoutIsTerminal());
    CountdownPacer pacer(scale, progress);
    ExecuteStartupRun(
        steps, pacer, [&](const RunStep& step) { return progress.Start(step); }, &progress);
    return progress.PrintSummary() ? 0 : EXIT_REFUSED;
}

int LaunchCommand(const Words& words) {
    CommandLineArgs args("launch", words, {});
    args.RequireOperands(1, 1);
    const std::string& key = args.GetOperands()[0];
    LaunchEntry entry = LoadListToRun(ListKind::QuickLaunch).file.Get(key);
    if (entry.name.empty())
        throw CliError(EXIT_REFUSED, "the quick-launch list has no entry under key '" + key +
                                         "': nothing started");
    pid_t pid = StartCommandLine(BuildLaunchCommandLine(entry.path, entry.parameter));
    if (pid < 0)
        throw CliError(EXIT_REFUSED, "could not start /bin/sh for '" + entry.name.str() + "'");
    printf("started %s (pid %d)\n", entry.name.c_str(), int(pid));
    return 0;
}
