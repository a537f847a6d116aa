// The real Dock's start-up run with a window wait, as a new user would set it up: the second
// program waits for the first one's window. Shared by the X11 and the Wayland window tests.
#pragma once

#include <signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "WaitHarness.h"
#include "dock/DockProcess.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/TestSupport.h"

// Runs a Dock (with `environment` beside this process's) on the start-up list `entries` until
// its record holds what `until` looks for (or 20 s), then ends it and every program it
// started, and gives the record's events. `err` gets the Dock's standard error.
inline std::vector<RecordEvent>
DocksRecordOf(TempHome& home, const std::vector<LaunchEntry>& entries,
              const std::vector<std::string>& environment,
              const std::function<bool(const std::vector<RecordEvent>&)>& until, std::string& err,
              const std::function<void()>& beforeTheEnd = {}) {
    SaveList(ListKind::Startup, entries);
    MakePrivateFolders(home.State());
    dockprocess::DockProcess dock({"--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, home.path,
                                  environment);
    WaitForRecord(home.State(), until);
    if (beforeTheEnd)
        beforeTheEnd();
    dock.Signal(SIGTERM);
    dock.Wait();
    err = dock.Err();
    std::vector<RecordEvent> events = ReadRecord();
    // Only the programs still running: the pid of one that ended may be another's by now.
    std::vector<os::String> ended;
    for (const RecordEvent& event : events) {
        if (event.kind == RecordEventKind::Exited || event.kind == RecordEventKind::Killed ||
            event.kind == RecordEventKind::NotStarted)
            ended.push_back(event.key);
    }
    for (const RecordEvent& event : events) {
        if (event.kind == RecordEventKind::Start && event.pid > 0 &&
            std::find(ended.begin(), ended.end(), event.key) == ended.end())
            kill(-event.pid, SIGKILL); // its process group
    }
    return events;
}

// The starts and wait ends of `events`: "start Panel", "wait-met Panel"...
inline std::vector<std::string> StartsAndWaits(const std::vector<RecordEvent>& events) {
    std::vector<std::string> seen;
    for (const RecordEvent& event : events) {
        if (event.kind == RecordEventKind::Start || event.kind == RecordEventKind::WaitMet ||
            event.kind == RecordEventKind::WaitTimedOut)
            seen.push_back(std::string(RecordEventWord(event.kind)) + " " + event.name.str());
    }
    return seen;
}

// Runs a Dock on the list "Panel" (`panel`, with --wait window) then "Next", and gives the
// starts and wait ends its record shows, once there are three: "start Panel",
// "wait-met Panel", "start Next" when all went well.
inline std::vector<std::string>
DocksFirstStartsAndWaits(TempHome& home, LaunchEntry panel,
                         const std::vector<std::string>& environment, std::string& err) {
    auto events = DocksRecordOf(
        home, {panel, {"Next", "/bin/true", ""}}, environment,
        [](const std::vector<RecordEvent>& events) { return StartsAndWaits(events).size() >= 3; },
        err);
    std::vector<std::string> seen = StartsAndWaits(events);
    seen.resize(std::min<size_t>(seen.size(), 3));
    return seen;
}
