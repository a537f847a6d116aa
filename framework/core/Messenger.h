// os::Messenger: an address (a handler and its looper) that stays safe to use after the
// handler is gone: sending then fails with E_BAD_HANDLER instead of touching freed memory.
#pragma once

#include <memory>

#include "core/Handler.h"
#include "core/Message.h"

namespace os {

class Looper;
class Port;

class Messenger {
public:
    Messenger() = default;
    // `looper` may be null: the handler's own looper at the time of sending is used.
    explicit Messenger(Handler* target, Looper* looper = nullptr);
    // From a token kept instead of a pointer, for a target that may already be gone
    // (looper 0: the target's own looper at the time of sending).
    static Messenger FromToken(handler_token target, handler_token looper = 0);

    bool IsValid() const;
    // Posts a copy of the message; never blocks on a full port for longer than `timeout`.
    status_t SendMessage(const Message& message, Handler* replyTo = nullptr,
                         bigtime_t timeout = INFINITE_TIMEOUT) const;
    status_t SendMessage(int32_t code) const { return SendMessage(Message(code)); }
    // Posts a copy even when the target's port is full, at once, never waiting. For the few
    // messages that must arrive however busy the target is, and that come no faster than a
    // user acts (a window manager's close request); everything else keeps to the port's
    // bound. E_BAD_HANDLER when the target is gone.
    status_t SendBeyondCapacity(const Message& message) const;

    handler_token GetTargetToken() const { return target; }
    handler_token GetLooperToken() const { return looper; }

private:
    std::shared_ptr<Port> FindPort() const; // null when the target is gone

    handler_token target = 0;
    handler_token looper = 0;
};

} // namespace os
