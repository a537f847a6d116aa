/*
 * Prints the walk of the start-up list step by step and closes it with a count of what ran and
 * what did not. Start gives each program a slot in the record, the exit callback fills that slot
 * from another thread, and PrintSummary waits briefly and then judges the slots. Pausing sets the
 * label and the seconds that CountdownPacer shows through ShowCountdown and clears through
 * EndCountdown.
 */
#include "cli/RunProgress.h"

#include <cstdio>
#include <string>

#include "cli/Output.h"
#include "core/Translation.h"

namespace {

constexpr auto FIRST_SECOND = std::chrono::seconds(1);
// By shell convention 126 means the command was found but could not be executed, and 127 that it
// was not found.
constexpr int SHELL_CANNOT_EXECUTE = 126;
constexpr int SHELL_NOT_FOUND = 127;

} // namespace

pid_t RunProgress::Start(const RunStep& step, const Starter& start) {
    size_t index;
    {
        // The slot is added before the start, since the program may end before `start` returns and
        // its exit report needs a place to go. The lock is let go before `start` is called, so
        // that report can take it.
        std::lock_guard guard(record->lock);
        index = record->launched.size();
        Launched program;
        program.step = step;
        program.startedAt = std::chrono::steady_clock::now();
        record->launched.push_back(std::move(program));
    }
    // Keeps an index, not a reference: a later push_back may move the elements of the vector.
    auto onExit = [shared = record, index](pid_t, const ChildExit& exit) {
        std::lock_guard guard(shared->lock);
        shared->launched[index].ended = true;
        shared->launched[index].exit = exit;
        shared->ended.notify_all();
    };
    pid_t pid = start(step, onExit);
    std::lock_guard guard(record->lock);
    Launched& program = record->launched[index];
    program.pid = pid;
    // A failed start counts as ended, so the summary does not wait a second for it. The old value
    // is kept because the exit report may already have set it.
    program.ended = program.ended || pid < 0;
    return pid;
}

void RunProgress::Starting(const RunStep& step, int count) {
    // Kept for Started, Skipped and WaitEnded, which are not given the count.
    stepCount = count;
    fputs(os::TrFormat("[%d/%d] starting %s\n", step.position + 1, count,
                       Shown(step.entry.name).c_str())
              .c_str(),
          stdout);
    // Flushed so that the line is out before the program starts, even when stdout is a buffered
    // pipe.
    fflush(stdout);
}

void RunProgress::Started(const RunStep& step, pid_t pid) {
    if (pid < 0) {
        fputs(os::TrFormat("[%d/%d] could not start %s\n", step.position + 1, stepCount,
                           Shown(step.entry.name).c_str())
                  .c_str(),
              stdout);
        fflush(stdout);
    }
}

void RunProgress::Pausing(const RunStep& step, int count) {
    stepCount = count;
    // pauseSeconds belongs to the running pause and goes back to 0 at its end; pausedSeconds adds
    // up over the whole run for the summary.
    pauseSeconds = step.seconds;
    ++pauseCount;
    pausedSeconds += step.seconds;
    pauseLabel = os::TrFormat("[%d/%d] pause of %d s", step.position + 1, count, step.seconds);
    // On a terminal the countdown shows the label; the finished pause leaves it behind.
    if (CountdownSeconds() == 0) {
        printf("%s\n", pauseLabel.c_str());
        fflush(stdout);
    }
}

void RunProgress::Skipped(const RunStep& step, const char* reason) {
    fputs(os::TrFormat("[%d/%d] skipped %s (%s)\n", step.position + 1, stepCount,
                       step.entry.name.c_str(), reason)
              .c_str(),
          stdout);
    fflush(stdout);
}

void RunProgress::WaitEnded(const RunStep& step, pid_t, bool met, os::bigtime_t waited) {
    const char* text = met ? OS_TEXT("[%d/%d] %s: wait %s met after %lld ms\n")
                           : OS_TEXT("[%d/%d] %s: wait %s timed out after %lld ms\n");
    // `waited` is in microseconds: 2500000 is shown as 2500 ms.
    fputs(os::TrFormat(text, step.position + 1, stepCount, step.entry.name.c_str(),
                       WaitKindWord(step.entry.options.wait), (long long)(waited / 1000))
              .c_str(),
          stdout);
    fflush(stdout);
}

void RunProgress::ShowCountdown(int secondsLeft) {
    // Goes back to the start of the line and erases it, so "9 s left" keeps no tail of the longer
    // "10 s left". With no line break written, the flush below is what makes it appear.
    fputs(("\r\033[K" + os::TrFormat("%s: %d s left", pauseLabel.c_str(), secondsLeft)).c_str(),
          stdout);
    fflush(stdout);
}

void RunProgress::EndCountdown() {
    // Off a terminal Pausing has already printed the label, so printing it here too would double
    // it.
    if (CountdownSeconds() > 0) {
        printf("\r\033[K%s\n", pauseLabel.c_str());
        fflush(stdout);
    }
    // Without this, a later WaitUntil that has no Pausing before it would count the old pause down
    // again.
    pauseSeconds = 0;
}

std::string RunProgress::Shown(const std::string& name) const {
    return terminal ? TerminalField(name) : TsvField(name);
}

// Call with the record's lock held. A status of 127 after 20000 microseconds is taken as the
// shell's failure; the same status after 3 seconds is taken as the program's own. Ending early
// with another status is no failure here.
bool RunProgress::CouldNotRun(const Launched& program) {
    if (program.pid < 0)
        return true;
    const ChildExit& exit = program.exit;
    bool shellFailed =
        exit.exited && (exit.status == SHELL_CANNOT_EXECUTE || exit.status == SHELL_NOT_FOUND);
    return program.ended && shellFailed && exit.ranFor < 1000000;
}

void RunProgress::WaitForFirstSeconds(std::unique_lock<std::mutex>& guard) {
    for (const Launched& program : record->launched) {
        // Each deadline counts from the program's own start, so the waits overlap: the loop ends
        // at the latest about a second after the last start. Waiting releases the lock for the
        // exit reports, so no Start may run meanwhile, as it could move `program`.
        record->ended.wait_until(guard, program.startedAt + FIRST_SECOND,
                                 [&program] { return program.ended; });
    }
}

bool RunProgress::PrintSummary() {
    // Held to the end, so that the count of failures and the list of them below come from the same
    // state.
    std::unique_lock guard(record->lock);
    WaitForFirstSeconds(guard);
    const std::vector<Launched>& launched = record->launched;
    int failures = 0;
    for (const Launched& program : launched)
        failures += CouldNotRun(program) ? 1 : 0;
    // A program that could not be run is counted there, not among the started ones.
    int started = int(launched.size()) - failures;
    std::string summary =
        os::TrPluralFormat("done: %d program(s) started", "done: %d program(s) started",
                           (unsigned long)started, started) +
        os::TrPluralFormat(", %d pause(s) of %lld s in all", ", %d pause(s) of %lld s in all",
                           (unsigned long)pauseCount, pauseCount, pausedSeconds);
    if (failures)
        summary += os::TrPluralFormat(
            "; %d could not be run:", "; %d could not be run:", (unsigned long)failures, failures);
    PrintLine(summary);
    for (const Launched& program : launched) {
        if (!CouldNotRun(program))
            continue;
        // Without a process there is no exit status to show.
        if (program.pid < 0)
            PrintLine(os::TrFormat("  %s (key %d): could not be started",
                                   Shown(program.step.entry.name).c_str(), program.step.position));
        else
            PrintLine(os::TrFormat(
                "  %s (key %d): exit status %d: %s", Shown(program.step.entry.name).c_str(),
                program.step.position, program.exit.status,
                program.exit.status == SHELL_NOT_FOUND ? os::Tr("not found")
                                                       : os::Tr("cannot be executed")));
    }
    fflush(stdout);
    return failures == 0;
}

bool CountdownPacer::WaitUntil(os::bigtime_t due) {
    int seconds = progress.CountdownSeconds();
    bool going = true;
    for (int left = seconds; left > 0 && going; --left) {
        progress.ShowCountdown(left);
        // Each stop is measured back from `due`, so delays in printing do not add up. For a pause
        // of 3 seconds it waits until due - 2 s, due - 1 s and due, showing 3, 2 and 1. A false
        // result ends the countdown early.
        going = real.WaitUntil(due - (left - 1) * MICROSECONDS_PER_SECOND);
    }
    progress.EndCountdown();
    // With no countdown this is the only wait; after one that was cut short it is not reached.
    return going && real.WaitUntil(due);
}
