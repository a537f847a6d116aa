#include "plugin/DawnrunPlugin.h"

#include <cstdio>

#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ReadinessCondition.h"
#include "launch/SystemdScope.h"
#include "plugin/WindowWatcherFor.h"

namespace {

// Window waits need the display the Dock shows on.
void ProvideWindowWaits() {
    if (!os::Desktop::IsInitialized())
        return;
    SetWindowWatcher(WindowWatcherFor(*os::Desktop::Get().GetBackend()));
}

// What keeps the programs out of scopes of their own goes to the Dock's log.
void ReportScopesToTheLog() {
    ScopeMover::Get().SetReporter(
        [](const std::string& sentence) { fprintf(stderr, "Dawnrun: %s\n", sentence.c_str()); });
}

} // namespace

os::status_t DawnrunPlugin::Initialize() {
    // Before the view is added: adding it starts the start-up run.
    ProvideWindowWaits();
    ReportScopesToTheLog();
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
