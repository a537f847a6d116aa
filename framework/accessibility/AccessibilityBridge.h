// os::AccessibilityBridge: puts the application's windows on the accessibility bus while an
// assistive technology listens, and takes them off again when none does.
//
// The desktop says whether one listens in the session bus's org.a11y.Status properties
// (IsEnabled, ScreenReaderEnabled of org.a11y.Bus); the bridge reads them, follows their
// changes, and only while one is true connects to the bus that org.a11y.Bus names
// (AtspiConnection). It never starts org.a11y.Bus itself, and while nobody listens no window
// builds a tree and nothing is sent: an idle application stays idle.
//
// Why the protocol is spoken here over the framework's own bus wrapper and not through ATK
// and its bridge: the widget set is ours, so a second object model (GObject) in between
// would only copy what the views already say, bring a GLib main loop with threads of its
// own into every process, and make the "nothing while nobody listens" rule the bridge's
// instead of ours.
//
// Threading: Start and the destructor on any one thread; everything else runs on the bus
// threads.
#pragma once

#include <memory>
#include <mutex>

#include "bus/SessionBus.h"

namespace os {

class AtspiConnection;

class AccessibilityBridge {
public:
    static constexpr bigtime_t CALL_DEADLINE = 5000000;

    // Follows the session bus's accessibility status; null, with the reason in `why`, when
    // there is no session bus. `applicationName` is what readers call the application.
    static std::unique_ptr<AccessibilityBridge> Start(const String& applicationName,
                                                      String* why = nullptr);
    ~AccessibilityBridge();

    // True while the application is on the accessibility bus (for tests).
    bool IsConnected();

private:
    AccessibilityBridge(std::unique_ptr<SessionBus> session, const String& applicationName);
    void ReadStatus();
    void StatusRead(sd_bus_message* reply);
    void StatusChanged(sd_bus_message* signal);
    void Apply();
    void Connect();
    void Disconnect();

    const String applicationName;
    std::mutex lock;
    std::unique_ptr<AtspiConnection> connection; // guarded by lock
    bool enabled = false;                        // IsEnabled, guarded by lock
    bool screenReader = false;                   // ScreenReaderEnabled, guarded by lock
    bool asking = false;                         // a GetAddress is on its way, guarded by lock
    std::unique_ptr<SessionBus> session;         // last: it goes first, and its handlers with it
};

} // namespace os
