/*
 * Follows one drag from its entry to its drop and passes the URIs it carried to the drop callback.
 * Enter decides whether the drag is acceptable, Motion only moves the stored point, and Drop hands
 * the offer over to `transfer` and starts the reader thread. That thread stores its result under
 * `lock` and calls `wake`; TransferDone then takes the result out on the event thread, which frees
 * the target for another drop.
 */
#include "display/wayland/WaylandDropTarget.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "display/UriList.h"
#include "display/wayland/WaylandConnection.h"

namespace os::wayland {

namespace {

constexpr uint32_t COPY = WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;

Point PointOf(wl_fixed_t x, wl_fixed_t y) {
    return {float(wl_fixed_to_double(x)), float(wl_fixed_to_double(y))};
}

// Offers below this version lack the action and finish requests, and sending one would be a
// protocol error.
bool HasActions(wl_data_offer* offer) {
    return wl_data_offer_get_version(offer) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION;
}

} // namespace

WaylandDropTarget::WaylandDropTarget(const WaylandConnection& connection, LocateFunction locate,
                                     DropFunction drop, std::function<void()> wake)
    : connection(connection), locate(std::move(locate)), drop(std::move(drop)),
      wake(std::move(wake)) {}

WaylandDropTarget::~WaylandDropTarget() {
    // Once joined, the reader can no longer touch `transfer`, so it is used here without the lock.
    if (reader.joinable())
        reader.join();
    if (transfer.offer)
        wl_data_offer_destroy(transfer.offer);
    DropOffer();
}

void WaylandDropTarget::Enter(uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                              wl_data_offer* newOffer, const std::set<std::string>& types) {
    DropOffer();
    offer = newOffer;
    if (!offer) // a drag that carries no data (a program's drag within its own windows)
        return;
    place = {};
    local = PointOf(x, y);
    // locate runs first because it also fills `place`, which Drop copies into the transfer.
    acceptable = locate(surface, &place) && types.count(URI_LIST_TYPE);
    wl_data_offer_accept(offer, serial, acceptable ? URI_LIST_TYPE : nullptr);
    if (HasActions(offer))
        wl_data_offer_set_actions(offer, acceptable ? COPY : 0, acceptable ? COPY : 0);
    wl_display_flush(connection.GetDisplay());
}

void WaylandDropTarget::Motion(wl_fixed_t x, wl_fixed_t y) {
    local = PointOf(x, y);
}

void WaylandDropTarget::Leave() {
    DropOffer();
}

void WaylandDropTarget::Drop() {
    if (!offer)
        return;
    int ends[2];
    bool busy;
    {
        std::lock_guard guard(lock);
        busy = transfer.offer != nullptr;
    }
    // pipe2 is tried last, so a drop refused for the other reasons opens no descriptors.
    if (!acceptable || busy || pipe2(ends, O_CLOEXEC) != 0) {
        DropOffer();
        return;
    }
    wl_data_offer_receive(offer, URI_LIST_TYPE, ends[1]);
    wl_display_flush(connection.GetDisplay());
    // The reader sees end of file only when every write end is closed; with this one left open,
    // each transfer would run into the timeout.
    close(ends[1]);
    if (reader.joinable())
        reader.join(); // the last transfer's thread, done already
    {
        std::lock_guard guard(lock);
        transfer = {offer, place, local, false, false, {}};
    }
    offer = nullptr; // the transfer has it now; the leave that follows leaves it alone
    reader = std::thread(&WaylandDropTarget::Read, this, ends[0]);
}

void WaylandDropTarget::Read(int fd) {
    std::string text;
    bool ok = true;
    char chunk[4096];
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        // The limit, 2000000 / 1000 = 2000 ms, starts anew for each chunk, so it bounds the
        // source's silence and not the whole transfer.
        int ready = poll(&readable, 1, int(TRANSFER_TIMEOUT / 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ok = false; // the source stayed silent
            break;
        }
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // The size is checked before appending, so `text` never exceeds the limit. A read of 0 is
        // the end of the list and leaves `ok` true.
        if (got < 0 || text.size() + size_t(std::max<ssize_t>(got, 0)) > MAX_URI_LIST_BYTES)
            ok = false;
        if (got <= 0 || !ok)
            break;
        text.append(chunk, size_t(got));
    }
    close(fd);
    {
        std::lock_guard guard(lock);
        transfer.done = true;
        transfer.ok = ok;
        transfer.text = std::move(text);
    }
    wake();
}

void WaylandDropTarget::TransferDone() {
    Transfer finished;
    {
        std::lock_guard guard(lock);
        if (!transfer.offer || !transfer.done)
            return;
        finished = std::move(transfer);
        // Moving merely copies the raw offer pointer, so this reset is what clears it and lets
        // Drop accept again.
        transfer = {};
    }
    // Finishing tells the source the copy is complete; a failed read only lets it go.
    if (finished.ok && HasActions(finished.offer))
        wl_data_offer_finish(finished.offer);
    wl_data_offer_destroy(finished.offer);
    wl_display_flush(connection.GetDisplay());
    std::vector<String> uris = finished.ok ? ParseUriList(finished.text) : std::vector<String>();
    // Local (20, 10) on a surface at (0, 760) is reported as (20, 770).
    if (!uris.empty())
        drop(finished.place.surface, finished.place.origin + finished.local, uris);
}

void WaylandDropTarget::DropOffer() {
    if (offer)
        wl_data_offer_destroy(offer);
    offer = nullptr;
    acceptable = false;
}

} // namespace os::wayland
