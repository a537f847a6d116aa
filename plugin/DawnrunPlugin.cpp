#include "plugin/DawnrunPlugin.h"

#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ReadinessCondition.h"
#include "plugin/X11WindowWatcher.h"

namespace {

// Window waits need the display the Dock shows on; on any other backend (headless) they
// last until their timeout.
void ProvideWindowWaits() {
    if (!os::Desktop::IsInitialized())
        return;
    std::string display =
        X11WindowWatcher::DisplayNameOf(os::Desktop::Get().GetBackend()->GetDescription().str());
    SetWindowWatcher(display.empty() ? nullptr : std::make_shared<X11WindowWatcher>(display));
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
