// status and reset: what the record says about the runs, and arming a once entry again.
#include <ctime>

#include "cli/Commands.h"
#include "cli/ListEditing.h"
#include "cli/Output.h"
#include "core/Translation.h"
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

void PrintRun(const RecordedRun& run, bool terminal) {
    std::vector<TableRow> rows;
    for (const EntryOutcome& entry : run.entries)
        rows.push_back({entry.key, entry.name, PidText(entry.pid), DescribeOutcome(entry)});
    // Off a terminal no heading separates the runs, so each row begins with the run's id and list,
    // making six columns of four. A run without entries prints nothing here.
    if (!terminal) {
        for (TableRow& row : rows)
            row.insert(row.begin(), {run.id, run.list});
        PrintTsv(rows);
        return;
    }
    // A run whose beginning has rotated out of the record has no "begun by".
    std::string begunBy =
        run.begunBy.empty() ? std::string(os::Tr("an earlier record")) : run.begunBy.str();
    // Any list value other than "quick" gets the start-up title.
    fputs(
        os::TrFormat("Run of %s (%s, begun by %s)\n", LocalTime(run.time).c_str(),
                     ListKindTitle(run.list == "quick" ? ListKind::QuickLaunch : ListKind::Startup),
                     begunBy.c_str())
            .c_str(),
        stdout);
    if (rows.empty())
        fputs(os::Tr("  (nothing started)\n"), stdout);
    else
        PrintTable({"KEY", "NAME", "PID", "OUTCOME"}, rows);
}

// Flattens the runs to one row per entry, repeating the run's own fields in each. A run without
// entries therefore leaves no trace in the JSON.
void PrintJsonRuns(const std::vector<const RecordedRun*>& runs) {
    std::vector<TableRow> rows;
    for (const RecordedRun* run : runs) {
        for (const EntryOutcome& entry : run->entries)
            rows.push_back({run->id, run->list, run->begunBy, LocalTime(run->time), entry.key,
                            entry.name, entry.commandLine, PidText(entry.pid),
                            DescribeOutcome(entry), entry.failed ? "true" : "false"});
    }
    // Column 9, counted from 0, is "failed": its cells are the bare words true and false and must
    // not be quoted. A column added before it has to move this index.
    PrintJson(
        {"run", "list", "begun-by", "time", "key", "name", "command", "pid", "outcome", "failed"},
        rows, stdout, {9});
}

} // namespace

int StatusCommand(const CommandLineArgs& args) {
    std::vector<RecordedRun> runs = GatherRuns(ReadRecord());
    // `last` and `shown` point into `runs`, which must not change from here on.
    const RecordedRun* last = nullptr;
    for (const RecordedRun& run : runs) {
        // The latest match in the order of GatherRuns wins. A start-up run whose beginning is no
        // longer in the record is passed over, though --all still shows it.
        if (run.list == "startup" && !run.begunBy.empty())
            last = &run;
    }
    std::vector<const RecordedRun*> shown;
    if (args.Has("--all")) {
        for (const RecordedRun& run : runs)
            shown.push_back(&run);
    } else if (last) {
        shown.push_back(last);
    }
    // Tested before the empty case, so a program reading JSON gets PrintJson's output even when
    // there is no run.
    if (args.Has("--json")) {
        PrintJsonRuns(shown);
    } else if (shown.empty()) {
        std::optional<os::String> folder = StateFolder();
        std::string where = folder ? folder->str() : os::Tr("the state folder (HOME is not set)");
        // Goes to stderr, which leaves stdout empty for a script that reads the rows.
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
    // The status follows the last start-up run even with --all: a failure in an older run or a
    // quick launch does not change it, and with no start-up run it is 0.
    return last && last->Failed() ? EXIT_REFUSED : 0;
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
