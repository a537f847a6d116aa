// os::wayland::WaylandClipboard: the seat's selection through wl_data_device, for UTF-8
// text both ways.
//
// Owning: SetText() offers a data source and writes the text to whoever asks, each transfer
// on a short-lived thread of its own so a slow reader never holds up the event thread.
// Asking: Request() answers at once when the text is ours or no text is offered; else it has
// the owner write into a pipe, read on a short-lived thread that replies at the end (or after
// REPLY_TIMEOUT of silence).
// Drags: the same device brings their offers, which go on to the drop target.
//
// Threading: SetText() and Request() may be called from any thread; the listeners run on
// the event thread. `lock` guards the offers and the text.
#pragma once

#include <wayland-client.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/String.h"
#include "core/Types.h"

namespace os::wayland {

class WaylandConnection;
class WaylandDropTarget;

class WaylandClipboard {
public:
    using ReplyFunction = std::function<void(bool ok, const String& text)>;
    static constexpr bigtime_t REPLY_TIMEOUT = 2000000;

    explicit WaylandClipboard(const WaylandConnection& connection);
    ~WaylandClipboard();
    WaylandClipboard(const WaylandClipboard&) = delete;
    WaylandClipboard& operator=(const WaylandClipboard&) = delete;

    bool IsAvailable() const { return device != nullptr; }
    // Where the seat's drags go (an observer that outlives the event thread; null: offers of
    // drags are let go). Before the event thread starts.
    void SetDropTarget(WaylandDropTarget* target) { dropTarget = target; }
    // `serial`: the latest input event's, which the compositor wants as proof of a user action.
    void SetText(const String& text, uint32_t serial);
    void Request(ReplyFunction reply);

    // Listener entry points.
    static void OnDataOffer(void* data, wl_data_device* device, wl_data_offer* offer);
    static void OnSelection(void* data, wl_data_device* device, wl_data_offer* offer);
    static void OnOfferMimeType(void* data, wl_data_offer* offer, const char* mimeType);
    static void OnSourceSend(void* data, wl_data_source* source, const char* mimeType, int32_t fd);
    static void OnSourceCancelled(void* data, wl_data_source* source);
    static void OnDragEnter(void* data, wl_data_device* device, uint32_t serial,
                            wl_surface* surface, wl_fixed_t x, wl_fixed_t y, wl_data_offer* offer);
    static void OnDragLeave(void* data, wl_data_device* device);
    static void OnDragMotion(void* data, wl_data_device* device, uint32_t time, wl_fixed_t x,
                             wl_fixed_t y);
    static void OnDrop(void* data, wl_data_device* device);

private:
    void ForgetOffer(wl_data_offer* offer); // with the lock held
    // The best text type `offer` has, or an empty string.
    std::string TextTypeOf(wl_data_offer* offer) const;

    const WaylandConnection& connection;
    wl_data_device* device = nullptr;
    WaylandDropTarget* dropTarget = nullptr; // observer

    std::mutex lock;
    std::map<wl_data_offer*, std::set<std::string>> offers; // with their types
    wl_data_offer* selection = nullptr;                     // one of `offers`, or null
    wl_data_source* source = nullptr;                       // ours while we own the selection
    String ownText;
};

} // namespace os::wayland
