/*
 * Turns a handler and looper into tokens and looks up the port for them anew at each send. No
 * pointer to either is kept, so a target that has gone shows up as a failed lookup.
 */
#include "core/Messenger.h"

#include "core/HandlerRegistry.h"
#include "core/Looper.h"
#include "core/Port.h"

namespace os {

Messenger::Messenger(Handler* target, Looper* looper) {
    // A looper alone addresses the looper itself.
    if (target == nullptr)
        target = looper;
    this->target = target ? target->GetToken() : 0;
    this->looper = looper ? looper->GetToken() : 0;
}

Messenger Messenger::FromToken(handler_token target, handler_token looper) {
    Messenger messenger;
    messenger.target = target;
    messenger.looper = looper;
    return messenger;
}

bool Messenger::IsValid() const {
    // The answer holds only for this moment, so senders must still check the returned status.
    return target != 0 && HandlerRegistry::Get().FindRoute(target, looper) != nullptr;
}

status_t Messenger::SendMessage(const Message& message, Handler* replyTo, bigtime_t timeout) const {
    std::shared_ptr<Port> port = FindPort();
    if (port == nullptr)
        return E_BAD_HANDLER;
    Envelope envelope{message, target};
    // Set on the envelope's copy, leaving the sender's message alone; a null `replyTo` clears a
    // handler copied with it.
    envelope.message.SetReplyHandler(replyTo);
    return port->Push(std::move(envelope), timeout);
}

status_t Messenger::SendBeyondCapacity(const Message& message) const {
    std::shared_ptr<Port> port = FindPort();
    if (port == nullptr)
        return E_BAD_HANDLER;
    return port->PushBeyondCapacity(Envelope{message, target});
}

// The shared pointer keeps the port alive while a sender waits on it.
std::shared_ptr<Port> Messenger::FindPort() const {
    return target == 0 ? nullptr : HandlerRegistry::Get().FindRoute(target, looper);
}

} // namespace os
