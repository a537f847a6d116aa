#include "core/HandlerRegistry.h"

#include "core/Looper.h"

namespace os {

HandlerRegistry& HandlerRegistry::Get() {
    // Never destroyed: looper threads may still post while static destructors run at exit.
    static auto* registry = new HandlerRegistry;
    return *registry;
}

handler_token HandlerRegistry::Register(Handler* handler) {
    std::lock_guard guard(lock);
    handler_token token = ++lastToken;
    handlers.emplace(token, handler);
    return token;
}

void HandlerRegistry::Unregister(handler_token token) {
    std::lock_guard guard(lock);
    handlers.erase(token);
}

Handler* HandlerRegistry::FindLocked(handler_token token) const {
    auto it = handlers.find(token);
    return it == handlers.end() ? nullptr : it->second;
}

Handler* HandlerRegistry::Find(handler_token token) {
    std::lock_guard guard(lock);
    return FindLocked(token);
}

Handler* HandlerRegistry::FindOnLooper(handler_token token, const Looper* looper) {
    std::lock_guard guard(lock);
    Handler* handler = FindLocked(token);
    return handler && handler->GetLooper() == looper ? handler : nullptr;
}

void HandlerRegistry::SetLooper(Handler* handler, Looper* looper) {
    std::lock_guard guard(lock);
    handler->looper.store(looper);
}

void HandlerRegistry::AddPort(handler_token looper, std::shared_ptr<Port> port) {
    std::lock_guard guard(lock);
    ports[looper] = std::move(port);
}

void HandlerRegistry::RemovePort(handler_token looper) {
    std::lock_guard guard(lock);
    ports.erase(looper);
}

std::shared_ptr<Port> HandlerRegistry::FindRoute(handler_token target, handler_token looper) {
    std::lock_guard guard(lock);
    Handler* handler = FindLocked(target);
    if (handler == nullptr)
        return nullptr;
    // A handler's looper is alive while the handler points at it under this lock: a
    // looper detaches its handlers here before it goes away.
    Looper* owner = handler->GetLooper();
    if (owner == nullptr || (looper != 0 && owner->GetToken() != looper))
        return nullptr;
    auto it = ports.find(owner->GetToken());
    return it == ports.end() ? nullptr : it->second;
}

} // namespace os
