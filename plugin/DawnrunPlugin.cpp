#include "plugin/DawnrunPlugin.h"

#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ReadinessCondition.h"
#include "plugin/DisplayWindowWatcher.h"

namespace {

// Window waits need the display the Dock shows on.
void ProvideWindowWaits() {
    if (!os::Desktop::IsInitialized())
        return;
    SetWindowWatcher(
        DisplayWindowWatcher::For(os::Desktop::Get().GetBackend()->GetTopLevelWatcher()));
}

} // namespace

os::status_t DawnrunPlugin::Initialize() {
    // Before the view is added: adding it starts the start-up run.
    ProvideWindowWaits();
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
