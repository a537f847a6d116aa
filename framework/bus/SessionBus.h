// os::SessionBus: one connection to the user's session bus, and a thread of its own that
// waits on the connection (its descriptor and its deadlines) and runs the handlers there.
//
// Everything asynchronous: a method call hands its reply to a handler later, and every call
// has a deadline, after which the handler gets an error reply
// (org.freedesktop.DBus.Error.Timeout); a lost connection ends the calls the same way
// (org.freedesktop.DBus.Error.NoReply). Signals matched by a rule go to their handler as
// they come. Handlers read the message with sd-bus's own functions.
//
// Threading: every method may be called from any thread, also from a handler. Handlers run
// on the bus thread, one at a time; they must not block. After the destructor returns no
// handler runs again.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/String.h"
#include "core/Types.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_vtable;

namespace os {

class SessionBus {
public:
    using MessageHandler = std::function<void(sd_bus_message* message)>;
    // Appends a call's arguments (and may set its flags) with sd-bus's own functions;
    // returns what they return, negative when the call cannot be made.
    using ArgumentWriter = std::function<int(sd_bus_message* call)>;

    // Connects to the session bus ($DBUS_SESSION_BUS_ADDRESS, else the user's bus in
    // $XDG_RUNTIME_DIR). Null, with the reason in `why`, when there is none to reach.
    static std::unique_ptr<SessionBus> Open(String* why = nullptr);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Calls `member` with string arguments; `onReply` gets the reply, an error reply or the
    // deadline's error exactly once, unless the bus is destroyed first. E_ERROR when the
    // call cannot even be sent (the connection is gone).
    status_t CallMethod(const char* destination, const char* path, const char* interface,
                        const char* member, const std::vector<String>& arguments, bigtime_t timeout,
                        MessageHandler onReply);
    // The same for arguments of any type, written by `writeArguments`; E_BAD_VALUE when it
    // fails.
    status_t CallMethodWith(const char* destination, const char* path, const char* interface,
                            const char* member, const ArgumentWriter& writeArguments,
                            bigtime_t timeout, MessageHandler onReply);
    // Hands every message that matches `rule` (D-Bus match syntax) to `onMessage`, for as
    // long as the bus lives.
    status_t AddMatch(const String& rule, MessageHandler onMessage);

    // Serves the object at `path`: the members of `vtable` (sd-bus's table, which must
    // outlive the bus) under `interface`, their handlers called on the bus thread with
    // `userdata`, which must outlive the bus too. Introspection and the properties'
    // interface come with it.
    status_t AddObject(const char* path, const char* interface, const sd_bus_vtable* vtable,
                       void* userdata);
    // Asks the bus daemon for `name`, without queueing for it when another owns it;
    // `onReply` gets the daemon's reply, or an error once sd-bus's call deadline has passed.
    status_t RequestName(const String& name, MessageHandler onReply);

private:
    SessionBus(sd_bus* bus, int wakeFd);
    void Loop();
    void Wake() const;

    sd_bus* bus;
    const int wakeFd;          // an eventfd: written to wake the loop up
    std::recursive_mutex lock; // guards the connection; held while handlers run
    bool stopping = false;     // guarded by lock
    std::thread thread;
};

} // namespace os
