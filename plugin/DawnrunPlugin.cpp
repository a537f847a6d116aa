#include "plugin/DawnrunPlugin.h"

#include "core/Log.h"
#include "core/ShutdownSignal.h"
#include "desktop/DesktopStart.h"
#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ActivationThreads.h"
#include "launch/ApplicationActivation.h"
#include "launch/ReadinessCondition.h"
#include "launch/RecordWriter.h"
#include "launch/RecordedStartupRun.h"
#include "launch/SystemdScope.h"
#include "plugin/DisplayWindowWatcher.h"

namespace {

// A walk told to stop ends at once, unless a start of it is in the middle of its spawn.
constexpr os::bigtime_t RUNS_END_DEADLINE_MICROSECONDS = 5 * 1000 * 1000;

// Window waits need the display the Dock shows on.
void ProvideWindowWaits() {
    if (!os::Desktop::IsInitialized())
        return;
    SetWindowWatcher(
        DisplayWindowWatcher::For(os::Desktop::Get().GetBackend()->GetTopLevelWatcher()));
}

// What keeps the programs out of scopes of their own goes to the Dock's log.
void ReportScopesToTheLog() {
    ScopeMover::Get().SetReporter([](const std::string& sentence) {
        os::Log(os::LogLevel::Notice, "Dawnrun", "%s", sentence.c_str());
    });
}

} // namespace

os::status_t DawnrunPlugin::Initialize() {
    // Before the view is added: adding it starts the start-up run.
    ProvideWindowWaits();
    ReportScopesToTheLog();
    SetDesktopStartPlanner(PlanApplicationStart);
    // A click goes on while an activated application takes its time (the start-up run waits
    // on its own thread, as for any start).
    SetActivationWait(ActivationWait::OnItsOwnThread);
    view = new DockDawnrun(this, GetApp());
    AddView(view);
    return os::OK;
}

DawnrunPlugin::~DawnrunPlugin() {
    // The Dock is going down (told to, or its display went away) and has told the start-up
    // runs to stop: their last words reach the record before it ends the process, which
    // runs no exit handler that would write them.
    // So do the answers of activations still on their way, or the Exec lines started in
    // their place.
    if (os::ShutdownSignal::IsRaised()) {
        WaitForStartupRunsToRecordTheirEnd(RUNS_END_DEADLINE_MICROSECONDS);
        ActivationThreads::Get().WaitUntilAllEnded(RUNS_END_DEADLINE_MICROSECONDS);
    }
    FlushRecord();
}

void DawnrunPlugin::Delete() {
    RemoveView(view, -1);
}

os::String DawnrunPlugin::GetIdentifier() {
    return "Dawnrun";
}
