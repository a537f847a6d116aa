// The real Dock's start-up run with a window wait, as a new user would set it up: the second
// program waits for the first one's window. Shared by the X11 and the Wayland window tests.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "WaitHarness.h"
#include "dock/DockProcess.h"
#include "launch/ListFile.h"
#include "launch/RecordWatch.h"
#include "launch/TestSupport.h"

// Runs a Dock (with `environment` beside this process's) on the list "Panel" (`panel`, with
// --wait window) then "Next", and gives the starts and wait ends its record shows, once
// there are three: "start Panel", "wait-met Panel", "start Next" when all went well. `err`
// gets the Dock's standard error.
inline std::vector<std::string>
DocksFirstStartsAndWaits(TempHome& home, LaunchEntry panel,
                         const std::vector<std::string>& environment, std::string& err) {
    SaveList(ListKind::Startup, {panel, {"Next", "/bin/true", ""}});
    MakePrivateFolders(home.State());
    dockprocess::DockProcess dock({"--quiet", "--plugin", DAWNRUN_PLUGIN_FILE}, home.path,
                                  environment);
    std::vector<std::string> seen;
    WaitForRecord(home.State(), [&](const std::vector<RecordEvent>& events) {
        seen.clear();
        for (const RecordEvent& event : events) {
            if (event.kind == RecordEventKind::Start || event.kind == RecordEventKind::WaitMet ||
                event.kind == RecordEventKind::WaitTimedOut)
                seen.push_back(std::string(RecordEventWord(event.kind)) + " " + event.name.str());
        }
        return seen.size() >= 3;
    });
    dock.Signal(SIGTERM);
    dock.Wait();
    err = dock.Err();
    for (const RecordEvent& event : ReadRecord()) {
        if (event.kind == RecordEventKind::Start && event.name == "Panel")
            kill(-event.pid, SIGKILL); // its process group
    }
    return seen;
}
