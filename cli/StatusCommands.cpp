// status and reset: what the record says about the runs, and arming a once entry again.
#include <ctime>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "core/Translation.h"
#include "launch/ProcessCgroup.h"
#include "launch/RunHistory.h"
#include "launch/SkipRules.h"

namespace {

std::string LocalTime(os::bigtime_t microseconds) {
    // Whole seconds since the epoch; the fraction is dropped, so 1999999 becomes 1.
    time_t seconds = time_t(microseconds / 1000000);
    struct tm local;
    localtime_r(&seconds, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A pid of 0 or below gives an empty cell, so the column stays in place without showing a number
// that is no process.
std::string PidText(pid_t pid) {
    return pid > 0 ? std::to_string(pid) : "";
}

// The unit a program still running is in: its own scope, or the unit of whoever started it.
std::string ScopeText(const EntryOutcome& entry) {
    return entry.endKnown ? "" : ControlGroupUnitOfStarted(entry.pid, entry.startedAt);
}

// What is to be said of the run as a whole, besides its entries: cut short, still going,
// an incomplete record. Names are shown as the output shows fields.
std::vector<std::string> RunNotes(const RecordedRun& run) {
    std::vector<std::string> notes;
    if (run.state == RunState::Running)
        notes.push_back(os::TrFormat("still running (pid %d)", int(run.recorder)));
    if (run.state == RunState::CutShort) {
        std::string note =
            run.stopped ? std::string(os::Tr("cut short: the run was stopped before its end"))
                        : os::TrFormat("cut short: its process (pid %d) ended before the run did",
                                       int(run.recorder));
        std::vector<const EntryOutcome*> never = run.NeverStarted();
        for (size_t i = 0; i < never.size(); ++i)
            note += (i == 0 ? std::string("; ") + os::Tr("never started:") + " " : ", ") +
                    ShownField(never[i]->name.str());
        notes.push_back(note);
    }
    if (run.Incomplete())
        notes.push_back(run.lostEvents > 0
                            ? os::TrPluralFormat("the record of this run is incomplete: %lld event "
                                                 "could not be written",
                                                 "the record of this run is incomplete: %lld "
                                                 "events could not be written",
                                                 (unsigned long)run.lostEvents,
                                                 (long long)run.lostEvents)
                            : std::string(os::Tr("the record of this run is incomplete")));
    return notes;
}

const char* RunStateWord(RunState state) {
    switch (state) {
    case RunState::Finished:
        return "finished";
    case RunState::Running:
        return "running";
    case RunState::CutShort:
        return "cut short";
    case RunState::Unknown:
        break;
    }
    return "";
}

void PrintRun(const RecordedRun& run, bool terminal) {
    std::vector<TableRow> rows;
    for (const EntryOutcome& entry : run.entries)
        rows.push_back({entry.key, entry.name, PidText(entry.pid), DescribeOutcome(entry)});
    if (!terminal) {
        // The lines stay rows of entries for scripts, in the columns they have always had
        // (the scope is in --json); what is said of the run goes to standard error.
        for (const std::string& note : RunNotes(run))
            fprintf(stderr, "dawnrun: %s\n",
                    os::TrFormat("run %s: %s", run.id.c_str(), note.c_str()).c_str());
        for (TableRow& row : rows)
            row.insert(row.begin(), {run.id, run.list});
        PrintTsv(rows);
        return;
    }
    // A run whose beginning has rotated out of the record has no "begun by".
    std::string begunBy =
        run.begunBy.empty() ? std::string(os::Tr("an earlier record")) : run.begunBy.str();
    fputs(
        os::TrFormat("Run of %s (%s, begun by %s)\n", LocalTime(run.time).c_str(),
                     ListKindTitle(run.list == "quick" ? ListKind::QuickLaunch : ListKind::Startup),
                     begunBy.c_str())
            .c_str(),
        stdout);
    for (const std::string& note : RunNotes(run))
        printf("  %s\n", note.c_str());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].push_back(ScopeText(run.entries[i]));
    if (rows.empty())
        fputs(os::Tr("  (nothing started)\n"), stdout);
    else
        PrintTable({"KEY", "NAME", "PID", "OUTCOME", "SCOPE"}, rows);
}

void PrintJsonRuns(const std::vector<const RecordedRun*>& runs) {
    std::vector<TableRow> rows;
    for (const RecordedRun* run : runs) {
        for (const EntryOutcome& entry : run->entries)
            rows.push_back({run->id, run->list, run->begunBy, LocalTime(run->time), entry.key,
                            entry.name, entry.commandLine, PidText(entry.pid),
                            DescribeOutcome(entry), entry.failed ? "true" : "false",
                            RunStateWord(run->state), run->Incomplete() ? "true" : "false",
                            ScopeText(entry)});
    }
    PrintJson({"run", "list", "begun-by", "time", "key", "name", "command", "pid", "outcome",
               "failed", "run-state", "incomplete", "scope"},
              rows, stdout, {9, 11});
}

} // namespace

int StatusCommand(const CommandLineArgs& args) {
    std::vector<std::string> problems;
    std::vector<RecordedRun> runs = GatherRuns(ReadRecord(&problems));
    for (const std::string& problem : problems)
        fprintf(stderr, "dawnrun: %s\n", problem.c_str());
    const RecordedRun* last = nullptr;
    for (const RecordedRun& run : runs) {
        // One whose beginning could not be written is still the last one if it is.
        if (run.list == "startup" && (!run.begunBy.empty() || run.lostEvents > 0))
            last = &run;
    }
    std::vector<const RecordedRun*> shown;
    if (args.Has("--all")) {
        for (const RecordedRun& run : runs)
            shown.push_back(&run);
    } else if (last) {
        shown.push_back(last);
    }
    if (args.Has("--json")) {
        PrintJsonRuns(shown);
    } else if (shown.empty()) {
        std::optional<os::String> folder = StateFolder();
        std::string where = folder ? folder->str() : os::Tr("the state folder (HOME is not set)");
        fprintf(stderr, "dawnrun: %s\n",
                os::TrFormat("no start-up run is recorded in %s", where.c_str()).c_str());
    } else {
        bool terminal = StdoutIsTerminal();
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i > 0 && terminal)
                printf("\n");
            PrintRun(*shown[i], terminal);
        }
    }
    // A run cut short, or one whose record is incomplete, is no run to vouch for either.
    return (last && last->Failed()) || !problems.empty() ? EXIT_REFUSED : 0;
}

int ResetCommand(const CommandLineArgs& args) {
    std::vector<StoredEntry> entries = LoadList(ListKind::Startup).file.WalkStored();
    const LaunchEntry& entry =
        entries[size_t(FindKey(ListKind::Startup, entries, args.GetOperands()[0]))].Launch();
    // Refused before ResetOnce, which is thus not called with an empty id.
    if (entry.options.onceId.empty())
        throw CliError(EXIT_REFUSED,
                       os::TrFormat("the start-up entry under key '%s' is not a once entry (see "
                                    "'dawnrun set')",
                                    args.GetOperands()[0].c_str()));
    // Whether the entry had run changes only the wording; both cases end with status 0.
    bool wasRun = ResetOnce(entry.options.onceId);
    std::string text =
        wasRun ? os::TrFormat("%s will run at the next start-up run", entry.name.c_str())
               : os::TrFormat("%s will run at the next start-up run (it had not run yet)",
                              entry.name.c_str());
    fputs((text + "\n").c_str(), stdout);
    return 0;
}
