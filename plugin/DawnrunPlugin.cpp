#include "plugin/DawnrunPlugin.h"

#include "core/Log.h"
#include "desktop/DesktopStart.h"
#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ApplicationActivation.h"
#include "launch/ReadinessCondition.h"
#include "launch/SystemdScope.h"
#include "plugin/DisplayWindowWatcher.h"

namespace {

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
    // A click, or the start-up run, goes on while an activated application takes its time.
    SetActivationWait(ActivationWait::OnItsOwnThread);
    view = new DockDawnrun(this, GetApp());
    AddView(view);
    return os::OK;
}

void DawnrunPlugin::Delete() {
    RemoveView(view, -1);
}

os::String DawnrunPlugin::GetIdentifier() {
    return "Dawnrun";
}
