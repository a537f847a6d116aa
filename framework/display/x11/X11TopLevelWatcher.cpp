#include "display/x11/X11TopLevelWatcher.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "display/wayland/WaylandToplevelWatch.h"
#include "display/x11/X11WindowWatch.h"

namespace os::x11 {

namespace {

class X11TopLevelWatch : public TopLevelWatch {
public:
    X11TopLevelWatch(const std::string& displayName, Deadline deadline)
        : watch(displayName.c_str(), deadline) {}

    int GetFd() const override { return watch.GetFd(); }
    std::vector<TopLevelWindow> TakeNewWindows(Deadline deadline) override {
        std::vector<TopLevelWindow> windows;
        for (X11WindowWatch::Window& window : watch.TakeNewWindows(deadline)) {
            TopLevelWindow told{window.pid, window.clientPid, {}};
            for (std::string* name : {&window.instance, &window.className})
                if (!name->empty())
                    told.names.push_back(std::move(*name));
            windows.push_back(std::move(told));
        }
        return windows;
    }

private:
    X11WindowWatch watch;
};

// What goes unseen beside the X display: nothing outside a Wayland session; the Wayland
// clients' windows when the session's compositor keeps no list of toplevels.
void NoteUnseenWaylandClients(TopLevelWatchStart& start, TopLevelWatch::Deadline deadline) {
    const char* socket = getenv("WAYLAND_DISPLAY");
    if (!socket || !*socket)
        return;
    try {
        wayland::WaylandToplevelWatch probe(socket, deadline);
    } catch (const wayland::WaylandToplevelWatch::NoToplevelList& error) {
        start.unseen = TopLevelWatchStart::Unseen::WaylandClients;
        start.why = error.what();
    } catch (const std::runtime_error&) {
        // No compositor answers: an X session with a stale variable.
    }
}

} // namespace

TopLevelWatchStart X11TopLevelWatcher::Watch(TopLevelWatch::Deadline deadline) const {
    TopLevelWatchStart start;
    try {
        start.watch = std::make_unique<X11TopLevelWatch>(displayName, deadline);
    } catch (const std::runtime_error&) {
        // The display went away or does not answer: a wait on it runs to its timeout.
    }
    NoteUnseenWaylandClients(start, deadline);
    return start;
}

} // namespace os::x11
