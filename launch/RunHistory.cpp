/*
 * Rebuilds runs from the flat list of record events. GatherRuns() sorts the events by run id,
 * letting ApplyToRun() take those about the run itself and Apply() fold the rest into the entry
 * they name, where later events overwrite earlier ones. Once all events are in, JudgeRun() settles
 * what a missing end means and words the entries the walk did not reach. Failed(), Incomplete()
 * and NeverStarted() rely on that judgement, so they are meant for runs that have been through it.
 */
#include "launch/RunHistory.h"

#include <map>

#include "core/Translation.h"

namespace {

// Finds the entry by key, or adds it with the name its first event carries. The reference lasts
// until another entry is added, as the vector may then move its elements.
EntryOutcome& EntryOf(RecordedRun& run, const RecordEvent& event) {
    for (EntryOutcome& entry : run.entries) {
        if (entry.key == event.key)
            return entry;
    }
    EntryOutcome& entry = run.entries.emplace_back();
    entry.key = event.key;
    entry.name = event.name;
    return entry;
}

void Apply(EntryOutcome& entry, const RecordEvent& event) {
    // A plan alone does not count as reached; any other event does, and the mark is never taken
    // back.
    entry.reached = entry.reached || event.kind != RecordEventKind::Planned;
    switch (event.kind) {
    case RecordEventKind::Run:
    case RecordEventKind::Planned:
    case RecordEventKind::RunEnded:
    case RecordEventKind::Lost:
        break;
    case RecordEventKind::Start:
        // A restarted program comes through here again, so the failure and end of the previous
        // process are cleared. After "exited with status 3" and a new start, the entry reads
        // "started" and is no longer failed; its restart count stays.
        entry.pid = event.pid;
        entry.startedAt = event.time;
        entry.commandLine = event.text;
        entry.outcome = os::Tr("started");
        entry.failed = false;
        entry.endKnown = false;
        break;
    case RecordEventKind::Running:
        // A later exit says more; "running" only replaces "started".
        if (!entry.endKnown)
            entry.outcome = os::Tr("running");
        break;
    case RecordEventKind::Exited:
        entry.outcome = os::TrFormat("exited with status %lld", (long long)event.value);
        entry.failed = event.value != 0;
        entry.endKnown = true;
        break;
    case RecordEventKind::NotStarted:
        // The recorder stores -1 when the start itself failed; otherwise the value is the shell's
        // exit status, such as 127.
        entry.outcome = event.value < 0 ? std::string(os::Tr("could not be started"))
                                        : os::TrFormat("could not be started (status %lld)",
                                                       (long long)event.value);
        if (!event.text.empty())
            entry.outcome += ": " + event.text.str();
        entry.failed = true;
        entry.endKnown = true;
        break;
    case RecordEventKind::Killed:
        entry.outcome = os::TrFormat("killed by signal %lld", (long long)event.value);
        if (!event.text.empty())
            entry.outcome += " (" + event.text.str() + ")";
        entry.failed = true;
        entry.endKnown = true;
        break;
    case RecordEventKind::WaitMet:
        entry.wait = os::TrFormat("wait met after %lld ms", (long long)event.value);
        entry.waitTimedOut = false;
        break;
    case RecordEventKind::WaitTimedOut:
        // With a text, the wait ended unmet for that reason ("ended before a window
        // appeared"); records of before carry none.
        entry.wait = event.text.empty()
                         ? os::TrFormat("wait timed out after %lld ms", (long long)event.value)
                         : os::TrFormat("wait not met after %lld ms: %s", (long long)event.value,
                                        os::Tr(event.text.c_str()));
        entry.waitTimedOut = true;
        break;
    case RecordEventKind::Skipped:
        entry.outcome = os::TrFormat("skipped (%s)", event.text.c_str());
        // A skip is a settled outcome but no failure, so it does not make the run count as failed.
        entry.failed = false;
        entry.endKnown = true;
        break;
    case RecordEventKind::Restarted:
        // The value is the attempt's number within the restart window and replaces the earlier
        // one, so this is not a total over the whole run.
        if (event.value > 0)
            entry.restarts = int(event.value);
        else
            entry.restartGivenUp = true;
        break;
    }
}

// Events about the run itself rather than one of its entries; false for the others.
bool ApplyToRun(RecordedRun& run, const RecordEvent& event) {
    // Returning true keeps the event away from EntryOf(). A Run event's key holds the recorder's
    // identity, which would otherwise show up as an entry.
    switch (event.kind) {
    case RecordEventKind::Run:
        run.begunBy = event.text;
        run.time = event.time;
        run.recorder = event.pid;
        run.recorderIdentity = event.key.str();
        return true;
    case RecordEventKind::RunEnded:
        // `stopped` tells a run that recorded its own stop from one JudgeRun() finds cut short
        // because its process is gone; both have the state CutShort.
        run.state = event.value != 0 ? RunState::Finished : RunState::CutShort;
        run.stopped = event.value == 0;
        return true;
    case RecordEventKind::Lost:
        run.lostEvents += event.value;
        return true;
    default:
        return false;
    }
}

// What the record says of a run with no end: still walking, or cut short with its process.
void JudgeRun(RecordedRun& run, const RecorderCheck& alive) {
    // Without a recorded identity there is nothing to check the process against, so such a run
    // stays Unknown.
    bool ended = run.state != RunState::Unknown;
    if (!ended && !run.recorderIdentity.empty())
        run.state =
            alive(run.recorder, run.recorderIdentity) ? RunState::Running : RunState::CutShort;
    for (EntryOutcome& entry : run.entries) {
        if (entry.reached)
            continue;
        // The same gap means different things: still to come in a running walk, a failure in one
        // cut short, and otherwise merely absent from the record. In a finished run Incomplete()
        // reports it.
        switch (run.state) {
        case RunState::Running:
            entry.outcome = os::Tr("not started yet");
            break;
        case RunState::CutShort:
            entry.outcome = os::Tr("never started");
            entry.failed = true;
            break;
        default:
            entry.outcome = os::Tr("not recorded");
            break;
        }
    }
}

} // namespace

bool RecorderIsAlive(pid_t pid, const std::string& identity) {
    // The pid alone proves nothing, since the system may have given it to another process; the
    // identity must match too.
    return pid > 0 && !identity.empty() && ProcessIdentity(pid) == identity;
}

bool RecordedRun::Failed() const {
    if (state == RunState::CutShort || Incomplete())
        return true;
    for (const EntryOutcome& entry : entries) {
        if (entry.failed || entry.waitTimedOut)
            return true;
    }
    return false;
}

bool RecordedRun::Incomplete() const {
    if (lostEvents > 0)
        return true;
    // An unreached entry is to be expected while a run is walking or after it was cut short. It
    // points to missing events when the walk is known to have got to its end.
    if (state != RunState::Finished)
        return false;
    for (const EntryOutcome& entry : entries) {
        if (!entry.reached)
            return true;
    }
    return false;
}

// The pointers refer to this run's own `entries` and last only as long as those are neither moved
// nor destroyed.
std::vector<const EntryOutcome*> RecordedRun::NeverStarted() const {
    std::vector<const EntryOutcome*> never;
    for (const EntryOutcome& entry : entries) {
        if (state == RunState::CutShort && !entry.reached)
            never.push_back(&entry);
    }
    return never;
}

std::vector<RecordedRun> GatherRuns(const std::vector<RecordEvent>& events,
                                    const RecorderCheck& alive) {
    std::vector<RecordedRun> runs;
    // Holds indexes rather than pointers, because `runs` may move its elements as it grows.
    std::map<std::string, size_t> byId;
    for (const RecordEvent& event : events) {
        auto found = byId.find(event.run.str());
        if (found == byId.end()) {
            // The size is read before the run is added, and so is the new run's index.
            found = byId.emplace(event.run.str(), runs.size()).first;
            RecordedRun& run = runs.emplace_back();
            run.id = event.run;
            run.list = event.list;
            // Provisional: the Run event overwrites it. If that event has rotated away, the time
            // of the first event still there remains.
            run.time = event.time;
        }
        RecordedRun& run = runs[found->second];
        if (!ApplyToRun(run, event))
            Apply(EntryOf(run, event), event);
    }
    // Judged after the whole list, since a run's end may come after events of other runs.
    for (RecordedRun& run : runs)
        JudgeRun(run, alive);
    return runs;
}

std::string DescribeOutcome(const EntryOutcome& entry) {
    std::string text = entry.outcome;
    // The separator is left out while the text is empty. An entry with only a wait recorded reads
    // "wait met after 812 ms", with no leading "; ".
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (!entry.wait.empty())
        add(entry.wait);
    if (entry.restarts > 0)
        add(os::TrPluralFormat("restarted %d time", "restarted %d times",
                               (unsigned long)entry.restarts, entry.restarts));
    // The numbers in this text are written out, so they must be changed along with MAX_RESTARTS
    // and RESTART_WINDOW.
    if (entry.restartGivenUp)
        add(os::Tr("no more restarts (3 within 60 s)"));
    return text;
}
