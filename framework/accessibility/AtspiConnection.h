// os::AtspiConnection: the application on the accessibility bus while a reader listens. It
// holds the connection to that bus, serves the objects (AtspiObjects) from the trees the
// windows publish to it (it is their AccessibleListener), tells the registry that the
// application is there (Socket.Embed) and sends what changed as the protocol's events.
//
// Threading: created and destroyed on any one thread; the listener's calls come on the
// windows' threads, the objects' calls on the bus's own thread. Remove it as the listener
// (AccessibleTree::SetListener(nullptr)) before destroying it.
#pragma once

#include <atomic>
#include <memory>

#include "accessibility/AccessibleStore.h"
#include "accessibility/AtspiEvents.h"
#include "accessibility/AtspiObjects.h"
#include "bus/SessionBus.h"

namespace os {

class AtspiConnection : public AccessibleListener {
public:
    static constexpr bigtime_t CALL_DEADLINE = 5000000;

    // Connects to the accessibility bus at `address` and registers there; null, with the
    // reason in `why`, when the bus cannot be reached.
    static std::unique_ptr<AtspiConnection> Open(const String& address,
                                                 const String& applicationName, String* why);
    ~AtspiConnection() override;

    void WindowPublished(std::shared_ptr<const AccessibleWindow> tree) override;
    void WindowWithdrawn(handler_token window) override;

    // True once the registry has answered Embed (for tests that wait for it).
    bool IsEmbedded() const { return embedded; }

private:
    AtspiConnection(std::unique_ptr<SessionBus> bus, const String& applicationName);
    void Embed();
    void Emit(const std::vector<AtspiEvent>& events);

    AccessibleStore store;
    std::unique_ptr<SessionBus> bus; // ended first of all (see the destructor)
    AtspiObjects objects;            // what the bus's handlers reach
    std::atomic<bool> named = false; // the bus daemon has told the connection its name
    std::atomic<bool> embedded = false;
};

} // namespace os
