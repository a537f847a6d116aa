#include "launch/RunHistory.h"

#include <map>

namespace {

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

std::string Milliseconds(long long ms) {
    return std::to_string(ms) + " ms";
}

void Apply(EntryOutcome& entry, const RecordEvent& event) {
    switch (event.kind) {
    case RecordEventKind::Run:
        break;
    case RecordEventKind::Start:
        entry.pid = event.pid;
        entry.commandLine = event.text;
        entry.outcome = "started";
        entry.failed = false;
        break;
    case RecordEventKind::Running:
        // A later exit says more; "running" only replaces "started".
        if (entry.outcome == "started")
            entry.outcome = "running";
        break;
    case RecordEventKind::Exited:
        entry.outcome = "exited with status " + std::to_string(event.value);
        entry.failed = event.value != 0;
        break;
    case RecordEventKind::NotStarted:
        entry.outcome = event.value < 0
                            ? "could not be started"
                            : "could not be started (status " + std::to_string(event.value) + ")";
        if (!event.text.empty())
            entry.outcome += ": " + event.text.str();
        entry.failed = true;
        break;
    case RecordEventKind::Killed:
        entry.outcome = "killed by signal " + std::to_string(event.value);
        if (!event.text.empty())
            entry.outcome += " (" + event.text.str() + ")";
        entry.failed = true;
        break;
    case RecordEventKind::WaitMet:
        entry.wait = "wait met after " + Milliseconds(event.value);
        break;
    case RecordEventKind::WaitTimedOut:
        entry.wait = "wait timed out after " + Milliseconds(event.value);
        break;
    case RecordEventKind::Skipped:
        entry.outcome = "skipped (" + event.text.str() + ")";
        entry.failed = false;
        break;
    case RecordEventKind::Restarted:
        if (event.value > 0)
            entry.restarts = int(event.value);
        else
            entry.restartGivenUp = true;
        break;
    }
}

} // namespace

bool RecordedRun::Failed() const {
    for (const EntryOutcome& entry : entries) {
        if (entry.failed || entry.wait.rfind("wait timed out", 0) == 0)
            return true;
    }
    return false;
}

std::vector<RecordedRun> GatherRuns(const std::vector<RecordEvent>& events) {
    std::vector<RecordedRun> runs;
    std::map<std::string, size_t> byId;
    for (const RecordEvent& event : events) {
        auto found = byId.find(event.run.str());
        if (found == byId.end()) {
            found = byId.emplace(event.run.str(), runs.size()).first;
            RecordedRun& run = runs.emplace_back();
            run.id = event.run;
            run.list = event.list;
            run.time = event.time;
        }
        RecordedRun& run = runs[found->second];
        if (event.kind == RecordEventKind::Run) {
            run.begunBy = event.text;
            run.time = event.time;
            continue;
        }
        Apply(EntryOf(run, event), event);
    }
    return runs;
}

std::string DescribeOutcome(const EntryOutcome& entry) {
    std::string text = entry.outcome;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (!entry.wait.empty())
        add(entry.wait);
    if (entry.restarts > 0)
        add("restarted " + std::to_string(entry.restarts) +
            (entry.restarts == 1 ? " time" : " times"));
    if (entry.restartGivenUp)
        add("no more restarts (3 within 60 s)");
    return text;
}
