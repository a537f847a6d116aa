/*
 * Moves text between this process and the seat's selection, and passes drag events on to the drop
 * target. An offer arrives in OnDataOffer(), gathers its types in OnOfferMimeType(), and then
 * becomes either the selection (OnSelection()) or a drag (OnDragEnter()), which takes it out of
 * `offers`. A non-null `source` means the selection is ours, so Request() answers from `ownText`;
 * otherwise it has the selection's owner write into a pipe. Pipes are read and written on detached
 * threads that get what they need by value, and `lock` is released before a reply or the drop
 * target is called.
 */
#include "display/wayland/WaylandClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandDropTarget.h"

namespace os::wayland {

namespace {

// In order of preference.
constexpr const char* TEXT_TYPES[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                      "TEXT", "STRING"};

const wl_data_device_listener deviceListener = {
    WaylandClipboard::OnDataOffer,  WaylandClipboard::OnDragEnter, WaylandClipboard::OnDragLeave,
    WaylandClipboard::OnDragMotion, WaylandClipboard::OnDrop,      WaylandClipboard::OnSelection,
};
// libwayland aborts when an event finds a null entry in its listener, so the two action events of
// version 3 need handlers even though nothing uses them.
const wl_data_offer_listener offerListener = {
    WaylandClipboard::OnOfferMimeType,
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};
const wl_data_source_listener sourceListener = {
    [](void*, wl_data_source*, const char*) {},
    WaylandClipboard::OnSourceSend,
    WaylandClipboard::OnSourceCancelled,
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32_t) {},
};

WaylandClipboard* From(void* data) {
    return static_cast<WaylandClipboard*>(data);
}

void WriteAll(int fd, std::string text) {
    // The reader's end may be slow or gone (SIGPIPE is ignored by the Dock; EPIPE ends it).
    int flags = fcntl(fd, F_GETFL);
    // The receiver may have made its pipe non-blocking. With the flag cleared, a full pipe makes
    // write() wait instead of failing with EAGAIN, which would cut the text short.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        // A write may take only part of the text: if 65536 of 100000 bytes go first, the next call
        // starts at offset 65536 with 34464 left.
        done += size_t(written);
    }
    // Closing the last write end is what tells the reader that the text is complete.
    close(fd);
}

void ReadAll(int fd, WaylandClipboard::ReplyFunction reply) {
    std::string text;
    bool ok = true;
    char chunk[4096];
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        // The timeout starts anew for each chunk, so it limits the silence and not the whole
        // transfer: 2000000 / 1000 gives poll() 2000 ms.
        int ready = poll(&readable, 1, int(WaylandClipboard::REPLY_TIMEOUT / 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ok = false; // the owner stayed silent
            break;
        }
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        // Zero bytes means that the writer has closed its end. `ok` stays true then, so an empty
        // text counts as a success.
        if (got <= 0)
            break;
        text.append(chunk, size_t(got));
    }
    close(fd);
    // What was read before a failure or a timeout is dropped, so a failed reply never carries half
    // a text.
    reply(ok, ok ? String(text) : String());
}

} // namespace

WaylandClipboard::WaylandClipboard(const WaylandConnection& connection) : connection(connection) {
    // Without a seat or a manager `device` stays null: SetText() returns at once, and Request()
    // finds no selection and replies false.
    if (connection.GetDataDeviceManager() && connection.GetSeat()) {
        device = wl_data_device_manager_get_data_device(connection.GetDataDeviceManager(),
                                                        connection.GetSeat());
        wl_data_device_add_listener(device, &deviceListener, this);
    }
}

WaylandClipboard::~WaylandClipboard() {
    std::lock_guard guard(lock);
    for (auto& [offer, types] : offers)
        wl_data_offer_destroy(offer);
    offers.clear();
    if (source)
        wl_data_source_destroy(source);
    // The release request, which lets the compositor free its side too, exists only from version 2
    // on; for an older device just the local proxy can be freed.
    if (device && wl_data_device_get_version(device) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
        wl_data_device_release(device);
    else if (device)
        wl_data_device_destroy(device);
}

void WaylandClipboard::SetText(const String& text, uint32_t serial) {
    if (!device)
        return;
    std::lock_guard guard(lock);
    if (source)
        wl_data_source_destroy(source);
    source = wl_data_device_manager_create_data_source(connection.GetDataDeviceManager());
    wl_data_source_add_listener(source, &sourceListener, this);
    // Each type stands for the same bytes, which is why OnSourceSend() can ignore the type it is
    // asked for.
    for (const char* type : TEXT_TYPES)
        wl_data_source_offer(source, type);
    ownText = text;
    wl_data_device_set_selection(device, source, serial);
    wl_display_flush(connection.GetDisplay());
}

void WaylandClipboard::Request(ReplyFunction reply) {
    std::unique_lock guard(lock);
    if (source) {
        String text = ownText;
        // The mutex is not recursive, so it must be free in case the reply calls back into this
        // class.
        guard.unlock();
        reply(true, text);
        return;
    }
    std::string type = selection ? TextTypeOf(selection) : std::string();
    int ends[2];
    if (type.empty() || pipe2(ends, O_CLOEXEC) != 0) {
        guard.unlock();
        reply(false, String());
        return;
    }
    wl_data_offer_receive(selection, type.c_str(), ends[1]);
    wl_display_flush(connection.GetDisplay());
    guard.unlock();
    // libwayland duplicated the descriptor when it queued the request. This one must go, or the
    // pipe would keep a writer here and ReadAll() would never see the end of the text.
    close(ends[1]);
    std::thread(ReadAll, ends[0], std::move(reply)).detach();
}

std::string WaylandClipboard::TextTypeOf(wl_data_offer* offer) const {
    auto it = offers.find(offer);
    if (it == offers.end())
        return {};
    // The order of TEXT_TYPES decides, not that of the offer: one with "STRING" and "text/plain"
    // gives "text/plain".
    for (const char* type : TEXT_TYPES) {
        if (it->second.count(type))
            return type;
    }
    return {};
}

void WaylandClipboard::ForgetOffer(wl_data_offer* offer) {
    if (!offer)
        return;
    // Only an offer still in the map is destroyed here; one handed to the drop target has left it
    // and is no longer ours to free.
    if (offers.erase(offer))
        wl_data_offer_destroy(offer);
}

void WaylandClipboard::OnDataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    WaylandClipboard* self = From(data);
    std::lock_guard guard(self->lock);
    // Makes an empty entry before any type can arrive, because OnOfferMimeType() ignores offers it
    // does not find.
    self->offers[offer];
    wl_data_offer_add_listener(offer, &offerListener, self);
}

void WaylandClipboard::OnOfferMimeType(void* data, wl_data_offer* offer, const char* mimeType) {
    WaylandClipboard* self = From(data);
    std::lock_guard guard(self->lock);
    auto it = self->offers.find(offer);
    if (it != self->offers.end())
        it->second.insert(mimeType);
}

void WaylandClipboard::OnSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    WaylandClipboard* self = From(data);
    std::lock_guard guard(self->lock);
    // A null `offer` means that nothing is selected now, and the old one is still let go. The same
    // offer announced again must survive.
    if (self->selection != offer)
        self->ForgetOffer(self->selection);
    self->selection = offer;
}

void WaylandClipboard::OnDragEnter(void* data, wl_data_device*, uint32_t serial,
                                   wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                                   wl_data_offer* offer) {
    WaylandClipboard* self = From(data);
    std::set<std::string> types;
    {
        std::lock_guard guard(self->lock);
        auto it = self->offers.find(offer);
        if (it != self->offers.end()) {
            types = std::move(it->second);
            self->offers.erase(it); // the drop target owns it from here on
        }
    }
    // Outside the lock: the target asks the display where the surface is.
    if (self->dropTarget)
        self->dropTarget->Enter(serial, surface, x, y, offer, types);
    else if (offer)
        wl_data_offer_destroy(offer);
}

void WaylandClipboard::OnDragLeave(void* data, wl_data_device*) {
    if (WaylandDropTarget* target = From(data)->dropTarget)
        target->Leave();
}

void WaylandClipboard::OnDragMotion(void* data, wl_data_device*, uint32_t, wl_fixed_t x,
                                    wl_fixed_t y) {
    if (WaylandDropTarget* target = From(data)->dropTarget)
        target->Motion(x, y);
}

void WaylandClipboard::OnDrop(void* data, wl_data_device*) {
    if (WaylandDropTarget* target = From(data)->dropTarget)
        target->Drop();
}

void WaylandClipboard::OnSourceSend(void* data, wl_data_source* source, const char*, int32_t fd) {
    WaylandClipboard* self = From(data);
    std::string text;
    {
        std::lock_guard guard(self->lock);
        // A request to a source that has since been replaced gets no text; closing the descriptor
        // lets its reader finish instead of waiting.
        if (source != self->source) {
            close(fd);
            return;
        }
        text = self->ownText.str();
    }
    std::thread(WriteAll, fd, std::move(text)).detach();
}

// The selection is no longer ours. Once `source` is null, Request() turns to the compositor's
// offers again.
void WaylandClipboard::OnSourceCancelled(void* data, wl_data_source* source) {
    WaylandClipboard* self = From(data);
    std::lock_guard guard(self->lock);
    // A source replaced by SetText() was destroyed there already.
    if (self->source != source)
        return;
    wl_data_source_destroy(source);
    self->source = nullptr;
}

} // namespace os::wayland
