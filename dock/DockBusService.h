// DockBusService: the running Dock on the session bus. It owns the Dock's name for its
// display (os::DockBusName) and serves os::DOCK_BUS_PATH, interface os::DOCK_BUS_INTERFACE:
//
//   ShowQuickMenu(), ShowMainMenu()   open the menu at the icon, as a press on it does
//   ReloadQuickLaunch()               read the quick-launch list again
//   RunStartup()                      run the start-up list
//   StartQuickLaunch(u key)           start the quick-launch entry under key 0 to 9
//   OpenEditor(s list)                open the editor of "startup" or "quick"
//   StartupListPath, QuickLaunchListPath (s), QuickLaunchEntries (as: the names under keys
//   0 to 9 as the menu has them, "" for a key without an entry), LastRunStarted (x,
//   microseconds since the epoch; 0 before the first run)   read-only properties
//
// A method hands its command to the application looper, which forwards it to the plug-ins'
// views, and answers at once: the reply says the command was taken, not what came of it.
// It fails with a D-Bus error when no plug-in on the strip takes commands, when the
// looper's port is full, when its argument is out of range, or when the quick-launch menu
// has no entry under the key asked for.
//
// Threading: the methods run on the bus's own thread; SetState may be called from any.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/DockBusName.h"
#include "bus/SessionBus.h"
#include "core/Message.h"

namespace os {
class DisplayBackend;
class Looper;
} // namespace os

class DockBusService {
public:
    // Connects to the session bus, serves the object and asks for `name`. Null, with the
    // reason in `why`, when there is no session bus. Taking the name is asynchronous: a name
    // that another client holds is said on stderr, and the Dock goes on without it.
    // `app` (the application looper) must outlive the service.
    static std::unique_ptr<DockBusService> Start(const std::string& name, os::Looper* app,
                                                 std::string* why);
    ~DockBusService();

    // Waits until the bus daemon has answered the request for the name, or `timeout`
    // (microseconds) has passed; true when the name is the Dock's.
    bool WaitForName(int64_t timeout);

    // The plug-in's state as a DOCK_PLUGIN_STATE message tells it.
    void SetState(const os::Message& state);

    // Calls of the bus's method table; public only for it.
    struct Calls;

private:
    DockBusService(std::unique_ptr<os::SessionBus> bus, os::Looper* app);

    std::unique_ptr<os::SessionBus> bus;
    os::Looper* app;
    std::mutex stateLock;
    bool pluginKnown = false;              // guarded by stateLock
    std::string startupList;               // guarded by stateLock
    std::string quickList;                 // guarded by stateLock
    std::vector<std::string> quickEntries; // guarded by stateLock
    int64_t lastRunStarted = 0;            // guarded by stateLock
    bool nameAnswered = false;             // guarded by stateLock
    bool nameOwned = false;                // guarded by stateLock
    std::condition_variable nameSettled;
};

// The name for the display the Dock shows on, from the display's address: its Wayland
// socket, the X11 display name it was opened on ($DISPLAY), or the headless name.
std::string DockBusNameFor(const os::DisplayBackend& display);
