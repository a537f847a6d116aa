// os::Invoker: a message and the messenger it is sent with. Controls and alerts hold one and
// Invoke() it when the user acts. An invoker with no message sends nothing.
#pragma once

#include <memory>

#include "core/Message.h"
#include "core/Messenger.h"

namespace os {

class Invoker {
public:
    // Takes ownership of `message` (may be null).
    explicit Invoker(Message* message = nullptr, Handler* target = nullptr,
                     Looper* looper = nullptr);
    virtual ~Invoker() = default;

    void SetMessage(Message* message); // takes ownership
    Message* GetMessage() const { return message.get(); }
    void SetTarget(Handler* target, Looper* looper = nullptr);
    const Messenger& GetMessenger() const { return messenger; }

    // Sends a copy of the message (with `extra`'s fields added, if given).
    virtual status_t Invoke(const Message* extra = nullptr);

private:
    std::unique_ptr<Message> message;
    Messenger messenger;
};

} // namespace os
