// run and launch: starting programs as the plug-in does.
#include <condition_variable>
#include <mutex>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/RunProgress.h"
#include "core/Translation.h"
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
        args.UsageError(os::Tr("--pace-ms takes a number of milliseconds from 1 to 1000000"));
    return double(ms) / 1000.0;
}

void PrintDryRun(const std::vector<RunStep>& steps) {
    for (const RunStep& step : steps) {
        if (step.kind == RunStep::Kind::Start)
            PrintLine(
                EntryKey(step.position).str() + "\tstart\t" +
                (StdoutIsTerminal() ? TerminalField(step.commandLine) : step.commandLine.str()));
        else
            printf("%s\tpause\t%d\n", EntryKey(step.position).c_str(), step.seconds);
    }
}

} // namespace

int RunCommand(const CommandLineArgs& args) {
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

int LaunchCommand(const CommandLineArgs& args) {
    const std::string& key = args.GetOperands()[0];
    LaunchEntry entry = LoadListToRun(ListKind::QuickLaunch).file.Get(key);
    if (entry.name.empty())
        throw CliError(
            EXIT_REFUSED,
            os::TrFormat("the quick-launch list has no entry under key '%s': nothing started",
                         key.c_str()));
    pid_t pid = StartEntryProgram(entry.path, entry.parameter);
    if (pid < 0)
        throw CliError(EXIT_REFUSED, os::TrFormat("could not start '%s'", entry.name.c_str()));
    fputs(os::TrFormat("started %s (pid %d)\n", entry.name.c_str(), int(pid)).c_str(), stdout);
    return 0;
}
