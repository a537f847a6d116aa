/*
 * Ties a handler's lifetime to the process-wide registry, which issues its token and stores its
 * looper under one lock.
 */
#include "core/Handler.h"

#include "core/HandlerRegistry.h"
#include "core/Looper.h"

namespace os {

Handler::Handler(const String& name) : name(name), token(HandlerRegistry::Get().Register(this)) {}

Handler::~Handler() {
    // Null for a looper, whose own destructor has already detached its handlers, itself included.
    if (Looper* owner = GetLooper())
        owner->RemoveHandler(this);
    HandlerRegistry::Get().Unregister(token);
}

void Handler::HandleMessage(Message*) {}

void Handler::TimerTick(int) {}

Handler* Handler::FindByToken(handler_token token) {
    return HandlerRegistry::Get().Find(token);
}

void Handler::SetLooper(Looper* owner) {
    HandlerRegistry::Get().SetLooper(this, owner);
}

} // namespace os
