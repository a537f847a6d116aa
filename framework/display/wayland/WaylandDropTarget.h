// os::wayland::WaylandDropTarget: the receiving side of a drag-and-drop through wl_data_device,
// for the surfaces that take drops (the Dock's strip).
//
// The clipboard owns the seat's data device and hands each drag offer over with the types it
// announced (WaylandClipboard::SetDropTarget). On enter the target accepts text/uri-list and
// the copy action when the surface takes drops and the offer has that type, and refuses
// otherwise. On drop it has the source write the list into a pipe, read on a thread of its
// own so that a slow source never holds up the event thread; when the list is in (or the
// source stayed silent for TRANSFER_TIMEOUT) the thread wakes the event thread, which finishes
// the offer and reports the URIs. One transfer at a time: a drop during another is refused.
//
// Threading: every method on the event thread (the destructor after it has stopped).
#pragma once

#include <wayland-client.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Geometry.h"
#include "core/String.h"
#include "core/Types.h"
#include "display/Backend.h"

namespace os::wayland {

class WaylandConnection;

class WaylandDropTarget {
public:
    static constexpr bigtime_t TRANSFER_TIMEOUT = 2000000;
    // A drop of a few thousand paths fits; a source that sends more is refused.
    static constexpr size_t MAX_URI_LIST_BYTES = 4 << 20;

    // A surface that takes drops and where it is on the screen.
    struct Place {
        surface_id surface = 0;
        Point origin;
    };
    // Whether `surface` takes drops, and where it is (called on the event thread).
    using LocateFunction = std::function<bool(wl_surface* surface, Place* place)>;
    // A finished drop (event thread).
    using DropFunction = std::function<void(surface_id surface, const Point& screen,
                                            const std::vector<String>& uris)>;

    // `wake` is called from the transfer's thread to have TransferDone() run.
    WaylandDropTarget(const WaylandConnection& connection, LocateFunction locate, DropFunction drop,
                      std::function<void()> wake);
    ~WaylandDropTarget(); // waits for a transfer still being read
    WaylandDropTarget(const WaylandDropTarget&) = delete;
    WaylandDropTarget& operator=(const WaylandDropTarget&) = delete;

    // The data device's drag events; the target owns `offer` from Enter on.
    void Enter(uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
               wl_data_offer* offer, const std::set<std::string>& types);
    void Motion(wl_fixed_t x, wl_fixed_t y);
    void Leave();
    void Drop();
    // After `wake`: finishes the transfer that ended and reports its URIs.
    void TransferDone();

private:
    struct Transfer {
        wl_data_offer* offer = nullptr;
        Place place;
        Point local;
        bool done = false; // the thread has read all it will
        bool ok = false;
        std::string text;
    };

    void Read(int fd);
    void DropOffer(); // forgets the drag's offer unless a transfer has it

    const WaylandConnection& connection;
    LocateFunction locate;
    DropFunction drop;
    std::function<void()> wake;

    // The drag over one of our surfaces (offer null: none).
    wl_data_offer* offer = nullptr;
    Place place;
    Point local;
    bool acceptable = false;

    std::mutex lock;   // guards `transfer`, shared with the reading thread
    Transfer transfer; // offer null: no transfer in progress
    std::thread reader;
};

} // namespace os::wayland
