/*
 * Connects to a compositor, binds one list of toplevels and collects the windows that appear
 * afterwards. The constructor makes up to two round trips: the first fills the two offers from the
 * registry, BindList() picks one of them, and the second brings the windows already open, after
 * which `started` is set. From then on TakeNewWindows() dispatches what has arrived; the callbacks
 * gather details per window and append to `appeared`, which that call hands over. Callbacks run
 * only inside Sync() and Dispatch(), on the calling thread, so the lists they share need no lock.
 */
#include "display/wayland/WaylandToplevelWatch.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "plasma-window-management-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace os::wayland {

namespace {

// Version 3 adds the parent event, which this watch takes in and ignores.
constexpr uint32_t TOPLEVEL_MANAGER_VERSION = 3;
// Version 4 brings initial_state, which closes a window's first batch of details, and the
// destroy request: the watch needs both, and the later versions add nothing it needs.
constexpr uint32_t KDE_WINDOW_MANAGEMENT_VERSION = 4;

} // namespace

// The listener's data pointer is this object's address, so it is held by unique_ptr: the vector
// may grow and move its elements while the address stays the same.
struct WaylandToplevelWatch::Toplevel {
    WaylandToplevelWatch* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string appId;
    bool before = false;  // there already when the watch began
    bool counted = false; // handed out by TakeNewWindows (or never to be)
};

// The protocol's callbacks, with access to the watch's lists.
struct ToplevelEvents {
    using Toplevel = WaylandToplevelWatch::Toplevel;
    using Handle = zwlr_foreign_toplevel_handle_v1;

    // Copied, because libwayland frees an event's strings once the callback returns. A later app
    // id replaces the earlier one, but is not reported again after the toplevel has counted.
    static void AppId(void* data, Handle*, const char* appId) {
        static_cast<Toplevel*>(data)->appId = appId ? appId : "";
    }
    // A client may name its app id only after its first batch: it counts at the first
    // batch that has one.
    static void Done(void* data, Handle*) {
        auto* toplevel = static_cast<Toplevel*>(data);
        // Done arrives after every batch of changes, not only the first, so `counted` keeps a
        // window from being reported twice. With batches of title only, then app id, then title
        // again, only the second one reports.
        if (toplevel->before || toplevel->counted || toplevel->appId.empty())
            return;
        toplevel->counted = true;
        toplevel->owner->appeared.push_back({toplevel->appId, 0});
    }
    // Destroys the proxy and frees its record, so no later event can reach the freed address.
    // `list` is taken from the owner beforehand and outlives the erased element, which is compared
    // by address only. A window that opened and closed between two calls of TakeNewWindows() is
    // still reported, because `appeared` holds a copy.
    static void Closed(void* data, Handle* handle) {
        auto* toplevel = static_cast<Toplevel*>(data);
        auto& list = toplevel->owner->toplevels;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& kept) { return kept.get() == toplevel; }),
                   list.end());
    }
    static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, Handle* handle) {
        auto* watch = static_cast<WaylandToplevelWatch*>(data);
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->owner = watch;
        toplevel->handle = handle;
        // Toplevels announced before setting up is complete are marked but still tracked: their
        // handles exist already and need a listener and a later destroy.
        toplevel->before = !watch->started;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel.get());
        watch->toplevels.push_back(std::move(toplevel));
    }
    // The compositor sends no more toplevels after this. Clearing the pointer keeps Disconnect()
    // from destroying the manager a second time; the handles in `toplevels` stay until they close
    // or the watch ends.
    static void Finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        static_cast<WaylandToplevelWatch*>(data)->manager = nullptr;
    }

    // Only notes the offers. Binding waits until the round trip is over, because the globals come
    // in no fixed order and the wlroots list may be announced before KDE's preferred one.
    static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* watch = static_cast<WaylandToplevelWatch*>(data);
        if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0)
            watch->wlrOffer = {name, version};
        else if (strcmp(interface, org_kde_plasma_window_management_interface.name) == 0)
            watch->kdeOffer = {name, version};
    }

    // The entries are matched to events by position, in the protocol's order. Ignored events still
    // need an empty function, since libwayland aborts when an event arrives whose entry is null.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener = {
        [](void*, Handle*, const char*) {}, // title
        AppId,
        [](void*, Handle*, wl_output*) {}, // output_enter
        [](void*, Handle*, wl_output*) {}, // output_leave
        [](void*, Handle*, wl_array*) {},  // state
        Done,
        Closed,
        [](void*, Handle*, Handle*) {}, // parent
    };
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener = {NewToplevel,
                                                                                  Finished};
    static constexpr wl_registry_listener registryListener = {Global,
                                                              [](void*, wl_registry*, uint32_t) {}};
};

// Held by unique_ptr for the same reason as Toplevel: its address is the data of the window's
// listener.
struct WaylandToplevelWatch::KdeWindow {
    WaylandToplevelWatch* owner = nullptr;
    org_kde_plasma_window* window = nullptr;
    Window details;
    bool initial = true;  // its first batch of details is not done yet
    bool counted = false; // handed out by TakeNewWindows
};

// KDE's callbacks. The list names each window by a number; the watch asks for the window's
// details only for those that appear after it began.
struct KdeWindowEvents {
    using KdeWindow = WaylandToplevelWatch::KdeWindow;
    using Handle = org_kde_plasma_window;

    // Reports a window at most once, with what is known at that moment. During the first batch
    // `initial` holds it back, so an app id and a pid sent together are reported together. If that
    // batch named only the app id, the window goes out with pid 0, and a pid coming later updates
    // `details` but is not reported.
    static void Count(KdeWindow& window) {
        if (window.initial || window.counted ||
            (window.details.appId.empty() && window.details.pid == 0))
            return;
        window.counted = true;
        window.owner->appeared.push_back(window.details);
    }
    static void AppId(void* data, Handle*, const char* appId) {
        auto& window = *static_cast<KdeWindow*>(data);
        window.details.appId = appId ? appId : "";
        Count(window);
    }
    static void Pid(void* data, Handle*, uint32_t pid) {
        auto& window = *static_cast<KdeWindow*>(data);
        window.details.pid = pid_t(pid);
        Count(window);
    }
    // A window counts once its first batch is done, or at the first word after it when
    // that batch named neither an app id nor a pid.
    static void InitialState(void* data, Handle*) {
        auto& window = *static_cast<KdeWindow*>(data);
        window.initial = false;
        Count(window);
    }
    // As with Toplevel, the proxy goes before the record its listener points to, and a window not
    // yet taken stays in `appeared`.
    static void Unmapped(void* data, Handle* handle) {
        auto* window = static_cast<KdeWindow*>(data);
        auto& list = window->owner->kdeWindows;
        org_kde_plasma_window_destroy(handle);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& kept) { return kept.get() == window; }),
                   list.end());
    }
    static void NewWindow(void* data, org_kde_plasma_window_management* manager, uint32_t id) {
        auto* watch = static_cast<WaylandToplevelWatch*>(data);
        // Returning before get_window means that no proxy is made for an old window, so nothing of
        // it has to be tracked or destroyed.
        if (!watch->started)
            return; // there already when the watch began
        auto window = std::make_unique<KdeWindow>();
        window->owner = watch;
        window->window = org_kde_plasma_window_management_get_window(manager, id);
        // The listener is in place before the request is flushed, so none of the window's details
        // can be dispatched without it.
        org_kde_plasma_window_add_listener(window->window, &windowListener, window.get());
        watch->kdeWindows.push_back(std::move(window));
    }

    static constexpr org_kde_plasma_window_listener windowListener = {
        [](void*, Handle*, const char*) {},                          // title_changed
        AppId,                                                       // app_id_changed
        [](void*, Handle*, uint32_t) {},                             // state_changed
        [](void*, Handle*, int32_t) {},                              // virtual_desktop_changed
        [](void*, Handle*, const char*) {},                          // themed_icon_name_changed
        Unmapped,                                                    // unmapped
        InitialState,                                                // initial_state
        [](void*, Handle*, Handle*) {},                              // parent_window
        [](void*, Handle*, int32_t, int32_t, uint32_t, uint32_t) {}, // geometry
        [](void*, Handle*) {},                                       // icon_changed
        Pid,                                                         // pid_changed
        [](void*, Handle*, const char*) {},                          // virtual_desktop_entered
        [](void*, Handle*, const char*) {},                          // virtual_desktop_left
        [](void*, Handle*, const char*, const char*) {},             // application_menu
        [](void*, Handle*, const char*) {},                          // activity_entered
        [](void*, Handle*, const char*) {},                          // activity_left
        [](void*, Handle*, const char*) {},                          // resource_name_changed
    };
    static constexpr org_kde_plasma_window_management_listener managerListener = {
        [](void*, org_kde_plasma_window_management*, uint32_t) {}, // show_desktop_changed
        NewWindow,
        [](void*, org_kde_plasma_window_management*, wl_array*) {},   // stacking_order_changed
        [](void*, org_kde_plasma_window_management*, const char*) {}, // stacking_order_uuid_changed
        [](void*, org_kde_plasma_window_management*, uint32_t, const char*) {}, // window_with_uuid
    };
};

// Binds at most one list, so a window is never reported through both. KDE's is bound at exactly
// version 4: one offered at version 3 is passed over for the wlroots list, or for none. The
// wlroots list is bound at the lower of the offered and the known version: 2 offered gives 2, 5
// offered gives 3. A compositor sends no event newer than the bound version, so the listeners need
// no entries for those.
void WaylandToplevelWatch::BindList() {
    if (kdeOffer.name && kdeOffer.version >= KDE_WINDOW_MANAGEMENT_VERSION) {
        kdeManager = static_cast<org_kde_plasma_window_management*>(
            wl_registry_bind(registry, kdeOffer.name, &org_kde_plasma_window_management_interface,
                             KDE_WINDOW_MANAGEMENT_VERSION));
        org_kde_plasma_window_management_add_listener(kdeManager, &KdeWindowEvents::managerListener,
                                                      this);
    } else if (wlrOffer.name) {
        manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, wlrOffer.name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(wlrOffer.version, TOPLEVEL_MANAGER_VERSION)));
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &ToplevelEvents::managerListener,
                                                      this);
    }
}

WaylandToplevelWatch::WaylandToplevelWatch(const char* socketName, Deadline deadline) {
    display = wl_display_connect(socketName);
    if (!display)
        throw std::runtime_error(std::string("cannot connect to the Wayland compositor: ") +
                                 strerror(errno));
    // From here on a failure must go through Disconnect() before it throws: the destructor does
    // not run for an object whose constructor did not finish.
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &ToplevelEvents::registryListener, this);
    // The first sync names the globals, the second brings the toplevels there already.
    bool answered = Sync(deadline);
    if (answered)
        BindList();
    // Without a list bound there is nothing to wait for, and the second round trip is skipped.
    // Both share one deadline, so the second has only the time the first left over.
    bool bound = manager || kdeManager;
    answered = answered && (!bound || Sync(deadline));
    if (!answered) {
        Disconnect();
        throw std::runtime_error("the Wayland compositor does not answer");
    }
    if (!bound) {
        Disconnect();
        throw NoToplevelList();
    }
    // Set only after the second round trip: set earlier, the windows already open would count as
    // new.
    started = true;
}

// Sends a sync request and dispatches events until its callback fires. The compositor handles
// requests in order, so by then the answers to all earlier ones have arrived and their callbacks
// have run.
bool WaylandToplevelWatch::Sync(Deadline deadline) {
    bool done = false;
    static constexpr wl_callback_listener doneListener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &doneListener, &done);
    while (!done && wl_display_get_error(display) == 0) {
        bool failed = false;
        // A display with an error dispatches nothing more: its queue would never empty.
        while (!failed && wl_display_prepare_read(display) != 0)
            failed = wl_display_dispatch_pending(display) < 0;
        if (failed)
            break;
        // The dispatching just above may have run the callback. Waiting now could last until the
        // deadline, as no further event need come. A successful prepare_read must be followed by a
        // read or a cancel, hence the cancel on each way out that does not read.
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        // Requests are only buffered until flushed: without this the compositor would never see
        // the sync, and the wait would run to the deadline.
        wl_display_flush(display);
        // Worked out anew on each pass, so a retry waits only for the time left. Rounding up makes
        // 0.4 ms left a wait of 1 ms; rounding down would give up early. Once the deadline has
        // passed the count is zero or less and poll() is not called, since a negative timeout
        // would wait forever.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        int ready = left.count() > 0 ? poll(&readable, 1, int(left.count())) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready == 0 || (errno != EINTR && errno != EAGAIN))
                break;
            continue;
        }
        if (wl_display_read_events(display) < 0)
            break;
        wl_display_dispatch_pending(display);
    }
    // On a timeout the callback is still outstanding and points at the local `done`; destroying it
    // keeps a later dispatch from writing there.
    wl_callback_destroy(callback);
    return done;
}

WaylandToplevelWatch::~WaylandToplevelWatch() {
    Disconnect();
}

// Destroys the proxies before the connection they belong to. A null `display` marks the work as
// done, so a second call does nothing.
void WaylandToplevelWatch::Disconnect() {
    if (!display)
        return;
    for (auto& toplevel : toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels.clear();
    if (manager)
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
    for (auto& window : kdeWindows)
        org_kde_plasma_window_destroy(window->window);
    kdeWindows.clear();
    if (kdeManager)
        org_kde_plasma_window_management_destroy(kdeManager);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    display = nullptr;
}

int WaylandToplevelWatch::GetFd() const {
    // A connection error in libwayland is permanent, so once this returns -1 it does so from then
    // on.
    return wl_display_get_error(display) != 0 ? -1 : wl_display_get_fd(display);
}

// Takes in what has arrived without waiting. Events already queued are dispatched first, because
// prepare_read refuses while the queue holds any.
void WaylandToplevelWatch::Dispatch() {
    if (wl_display_get_error(display) != 0)
        return;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return;
    }
    wl_display_flush(display); // the destroy requests of closed toplevels
    // A zero timeout only asks whether there is data; wl_display_read_events() is called only if
    // so, and otherwise the announced read is cancelled.
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, 0) == 1)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    wl_display_dispatch_pending(display);
    // What the events asked for, at once: the details of a KDE window that has just
    // appeared come only once asked.
    wl_display_flush(display);
}

// The list is emptied as it is handed over, so each window is returned by one call only. After a
// connection error Dispatch() reads nothing, but windows gathered before it are still returned.
std::vector<WaylandToplevelWatch::Window> WaylandToplevelWatch::TakeNewWindows() {
    Dispatch();
    return std::exchange(appeared, {});
}

} // namespace os::wayland
