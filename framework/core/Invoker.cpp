/*
 * Sends a stored message through a messenger, merging extra fields into a temporary copy so the
 * stored one stays unchanged.
 */
#include "core/Invoker.h"

namespace os {

Invoker::Invoker(Message* message, Handler* target, Looper* looper)
    : message(message), messenger(target, looper) {}

void Invoker::SetMessage(Message* newMessage) {
    // Deletes the former message, so pointers from an earlier GetMessage() dangle.
    message.reset(newMessage);
}

void Invoker::SetTarget(Handler* target, Looper* looper) {
    messenger = Messenger(target, looper);
}

status_t Invoker::Invoke(const Message* extra) {
    if (message == nullptr)
        return OK;
    if (extra == nullptr)
        return messenger.SendMessage(*message);
    Message copy(*message);
    for (const String& name : extra->GetNames()) {
        type_code type;
        int count = 0;
        extra->GetNameInfo(name.c_str(), &type, &count);
        // With count 3, i runs 0 to 2 and copies each value.
        for (int i = 0; i < count; ++i) {
            const void* data;
            size_t size;
            extra->FindData(name.c_str(), type, &data, &size, i);
            // The first failed add ends the call with nothing sent.
            if (status_t error = copy.AddData(name.c_str(), type, data, size); error != OK)
                return error;
        }
    }
    return messenger.SendMessage(copy);
}

} // namespace os
