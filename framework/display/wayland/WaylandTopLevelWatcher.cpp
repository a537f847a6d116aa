/*
 * Wraps WaylandToplevelWatch in the TopLevelWatch interface: each Watch() call opens a watch of
 * its own, and a std::runtime_error from setting it up becomes a result with a reason and no
 * watch.
 */
#include "display/wayland/WaylandTopLevelWatcher.h"

#include <memory>
#include <stdexcept>

#include "display/wayland/WaylandToplevelWatch.h"

namespace os::wayland {

namespace {

class WaylandTopLevelWatch : public TopLevelWatch {
public:
    WaylandTopLevelWatch(const std::string& socketName, Deadline deadline)
        : watch(socketName.c_str(), deadline) {}

    int GetFd() const override { return watch.GetFd(); }
    // Reading never blocks here: the events are there or not.
    std::vector<TopLevelWindow> TakeNewWindows(Deadline) override {
        std::vector<TopLevelWindow> windows;
        for (WaylandToplevelWatch::Window& window : watch.TakeNewWindows()) {
            // The names stay an empty list when there is no app id: a window with pid 42 alone is
            // told as that pid, not with one empty name.
            TopLevelWindow told{window.pid, 0, {}};
            if (!window.appId.empty())
                told.names.push_back(std::move(window.appId));
            windows.push_back(std::move(told));
        }
        return windows;
    }

private:
    WaylandToplevelWatch watch;
};

} // namespace

TopLevelWatchStart WaylandTopLevelWatcher::Watch(TopLevelWatch::Deadline deadline) const {
    TopLevelWatchStart start;
    // NoToplevelList derives from std::runtime_error, so its handler has to come first: after the
    // general one it would never run, and `unseen` would not be set.
    try {
        start.watch = std::make_unique<WaylandTopLevelWatch>(socketName, deadline);
    } catch (const WaylandToplevelWatch::NoToplevelList& error) {
        start.unseen = TopLevelWatchStart::Unseen::All;
        start.why = error.what();
    } catch (const std::runtime_error& error) {
        start.why = error.what();
    }
    return start;
}

} // namespace os::wayland
