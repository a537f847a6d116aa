// run and launch: starting programs as the plug-in does.
#include <condition_variable>
#include <mutex>
#include <optional>

#include "cli/Commands.h"
#include "cli/DesktopModule.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "cli/RunProgress.h"
#include "core/Translation.h"
#include "launch/Process.h"
#include "launch/RecordedStartupRun.h"
#include "launch/RunRecorder.h"
#include "launch/ScopeMove.h"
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

// Hands every report of the walk to both: the progress on the terminal and the record.
class BothObservers : public StartupObserver {
public:
    BothObservers(StartupObserver& first, StartupObserver& second) : first(first), second(second) {}
    void Starting(const RunStep& step, int count) override {
        first.Starting(step, count);
        second.Starting(step, count);
    }
    void Started(const RunStep& step, pid_t pid) override {
        first.Started(step, pid);
        second.Started(step, pid);
    }
    void Pausing(const RunStep& step, int count) override {
        first.Pausing(step, count);
        second.Pausing(step, count);
    }
    void Skipped(const RunStep& step, const char* reason) override {
        first.Skipped(step, reason);
        second.Skipped(step, reason);
    }
    void WaitEnded(const RunStep& step, pid_t pid, bool met, os::bigtime_t waited) override {
        first.WaitEnded(step, pid, met, waited);
        second.WaitEnded(step, pid, met, waited);
    }
    void WaitNotMet(const RunStep& step, pid_t pid, const char* why,
                    os::bigtime_t waited) override {
        first.WaitNotMet(step, pid, why, waited);
        second.WaitNotMet(step, pid, why, waited);
    }
    void FirstSecondsOver() override {
        first.FirstSecondsOver();
        second.FirstSecondsOver();
    }

private:
    StartupObserver& first;
    StartupObserver& second;
};

// Off a terminal a dry run passes the command line on byte for byte, as the shell would get
// it; on one, control characters are shown escaped.
std::string Passed(const std::string& text) {
    return StdoutIsTerminal() ? TerminalField(text) : text;
}

void PrintDryRun(const std::vector<RunStep>& steps) {
    for (const RunStep& step : steps) {
        std::string options = DescribeOptions(step.entry.options);
        if (step.kind == RunStep::Kind::Start)
            PrintLine(EntryKey(step.position).str() + "\tstart\t" + Passed(step.commandLine.str()) +
                      (options.empty() ? "" : "\t") + Passed(options));
        else
            printf("%s\tpause\t%d\n", EntryKey(step.position).c_str(), step.seconds);
    }
}

// How long `run` waits at its end for the reaper to record programs that have ended.
constexpr os::bigtime_t ENDED_PROGRAMS_TIMEOUT_MICROSECONDS = 5000000;
// How long `run` and `launch` wait at their end for their programs' moves into scopes of
// their own, which would go with this process.
constexpr os::bigtime_t SCOPE_MOVES_TIMEOUT_MICROSECONDS = 3000000;

} // namespace

int RunCommand(const CommandLineArgs& args) {
    double scale = ParsePace(args);
    std::vector<RunStep> steps = PlanStartupRun(LoadListToRun(ListKind::Startup).entries);
    if (args.Has("--dry-run")) {
        PrintDryRun(steps);
        return 0;
    }
    InstallDesktopStartPlanner();
    RunProgress progress(StdoutIsTerminal());
    CountdownPacer pacer(scale, progress);
    RecordedStartupRun recorded("dawnrun run", false, steps);
    RunHooks hooks = recorded.Hooks();
    hooks.start = [&](const RunStep& step) {
        return progress.Start(step, [&](const RunStep& started, ExitCallback onExit) {
            return recorded.Start(started, onExit);
        });
    };
    BothObservers observers(progress, recorded);
    bool finished = ExecuteStartupRun(steps, pacer, hooks, &observers);
    // A program that has ended by now is in the summary and the record before this process
    // goes; the reaper writes its end within moments.
    recorded.WaitForEndedPrograms(ENDED_PROGRAMS_TIMEOUT_MICROSECONDS);
    recorded.Ended(finished);
    WaitForScopeMoves(SCOPE_MOVES_TIMEOUT_MICROSECONDS);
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
    struct Ending {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<ChildExit> exit; // guarded by lock
    };
    auto ending = std::make_shared<Ending>();
    InstallDesktopStartPlanner();
    std::string whyNotStarted;
    pid_t pid = StartQuickLaunch(
        key, entry, "dawnrun launch",
        [ending](pid_t, const ChildExit& exit) {
            std::lock_guard guard(ending->lock);
            ending->exit = exit;
            ending->ended.notify_all();
        },
        {}, &whyNotStarted);
    if (pid < 0)
        throw CliError(EXIT_REFUSED, whyNotStarted.empty()
                                         ? os::TrFormat("could not start '%s'", entry.name.c_str())
                                         : whyNotStarted);
    if (pid == 0) {
        fputs(os::TrFormat("activated %s on the session bus\n", entry.name.c_str()).c_str(),
              stdout);
        return 0;
    }
    // As `run` does: a program that could not be started says so within its first second.
    std::unique_lock guard(ending->lock);
    ending->ended.wait_for(guard, std::chrono::microseconds(FIRST_SECOND_MICROSECONDS),
                           [&] { return ending->exit.has_value(); });
    guard.unlock();
    WaitForScopeMoves(SCOPE_MOVES_TIMEOUT_MICROSECONDS);
    guard.lock();
    if (ending->exit) {
        RecordedProgram program;
        program.path = entry.path;
        RecordEvent outcome = OutcomeEvent(program, pid, *ending->exit);
        if (outcome.kind == RecordEventKind::NotStarted)
            throw CliError(EXIT_REFUSED, os::TrFormat("could not start %s: %s (exit status %d)",
                                                      entry.name.c_str(), outcome.text.c_str(),
                                                      int(outcome.value)));
    }
    fputs(os::TrFormat("started %s (pid %d)\n", entry.name.c_str(), int(pid)).c_str(), stdout);
    return 0;
}
