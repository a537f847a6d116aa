#include "plugin/DawnrunPlugin.h"

#include "dockview/DockDawnrun.h"
#include "gui/Desktop.h"
#include "launch/ReadinessCondition.h"
#include "plugin/WaylandWindowWatcher.h"
#include "plugin/X11WindowWatcher.h"

namespace {

// Window waits need the display the Dock shows on; on any other backend (headless) they
// last until their timeout.
std::shared_ptr<WindowWatcher> WatcherFor(const std::string& description) {
    if (std::string display = X11WindowWatcher::DisplayNameOf(description); !display.empty())
        return std::make_shared<X11WindowWatcher>(display);
    if (std::string socket = WaylandWindowWatcher::SocketNameOf(description); !socket.empty())
        return std::make_shared<WaylandWindowWatcher>(socket);
    return nullptr;
}

void ProvideWindowWaits() {
    if (!os::Desktop::IsInitialized())
        return;
    SetWindowWatcher(WatcherFor(os::Desktop::Get().GetBackend()->GetDescription().str()));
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
