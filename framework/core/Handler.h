// os::Handler: something that receives messages and timer ticks on a looper's thread.
//
// Every handler has a process-wide token. Messages are addressed by token, so a message
// whose target was destroyed before delivery is dropped instead of reaching freed memory.
// A handler that belongs to a looper must be destroyed with that looper locked (or on its
// thread): delivery runs with the looper locked, so the two cannot overlap. The destructor
// takes the handler out of its looper and out of the token registry.
//
// Threading: the hooks run on the owning looper's thread; GetLooper() and GetToken() may be
// called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/String.h"

namespace os {

class Looper;
class Message;

using handler_token = uint64_t;

class Handler {
public:
    explicit Handler(const String& name = "");
    virtual ~Handler();
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    // Called on the owning looper's thread, one message at a time. The message stays the
    // caller's. Codes a handler does not know are ignored.
    virtual void HandleMessage(Message* message);
    // Called on the owning looper's thread when a timer added with Looper::AddTimer fires.
    virtual void TimerTick(int id);

    const String& GetName() const { return name; }
    void SetName(const String& newName) { name = newName; }
    Looper* GetLooper() const { return looper.load(); }
    handler_token GetToken() const { return token; }

    // The live handler with this token, or null. Tokens are never reused. The result is
    // only safe to use while the caller holds the lock of the looper it belongs to.
    static Handler* FindByToken(handler_token token);

protected:
    friend class Looper;
    void SetLooper(Looper* owner);

private:
    friend class HandlerRegistry;

    String name;
    std::atomic<Looper*> looper = nullptr; // observer; written under the registry lock
    const handler_token token;
};

} // namespace os
