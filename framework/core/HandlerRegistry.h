// The process-wide table of live handlers and of the ports of live loopers (framework
// internal). One mutex guards both, so a lookup sees a handler, the looper it belongs to
// and that looper's port as one consistent state.
//
// Lock order: a looper's lock, then this registry's, then a port's. Nothing holding the
// registry lock takes a looper lock or waits on a port.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/Handler.h"
#include "core/Types.h"

namespace os {

class Port;

class HandlerRegistry {
public:
    static HandlerRegistry& Get();

    handler_token Register(Handler* handler); // a fresh token, never reused
    void Unregister(handler_token token);
    Handler* Find(handler_token token);
    // The handler with this token if it belongs to `looper` right now, or null.
    Handler* FindOnLooper(handler_token token, const Looper* looper);
    void SetLooper(Handler* handler, Looper* looper);

    void AddPort(handler_token looper, std::shared_ptr<Port> port);
    void RemovePort(handler_token looper);
    // The port to post to for `target` (on `looper`, or on the looper it belongs to when
    // `looper` is 0); null when either is gone or the target is on another looper.
    std::shared_ptr<Port> FindRoute(handler_token target, handler_token looper);

private:
    HandlerRegistry() = default;
    Handler* FindLocked(handler_token token) const;

    std::mutex lock;
    handler_token lastToken = 0;
    std::unordered_map<handler_token, Handler*> handlers; // observers
    std::unordered_map<handler_token, std::shared_ptr<Port>> ports;
};

} // namespace os
