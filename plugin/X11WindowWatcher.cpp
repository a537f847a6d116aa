#include "plugin/X11WindowWatcher.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "display/wayland/WaylandToplevelWatch.h"
#include "display/x11/X11WindowWatch.h"
#include "launch/ProcessTree.h"
#include "plugin/WindowWatcherNames.h"
#include "plugin/WindowWatcherWait.h"

namespace {

constexpr const char* X11_DESCRIPTION_PREFIX = "X11 display ";

class X11WindowWait : public WindowWatcherWait {
public:
    X11WindowWait(const RunStep& step, const std::string& displayName,
                  std::atomic<bool>& toldWhyNot)
        : WindowWatcherWait(step) {
        try {
            watch = std::make_unique<os::x11::X11WindowWatch>(displayName.c_str(), GetDeadline());
        } catch (const std::runtime_error&) {
            // The display went away or does not answer: the wait runs to its timeout.
        }
        NoteUnseenWaylandPrograms(toldWhyNot);
    }

protected:
    int WatchFd() const override { return watch ? watch->GetFd() : -1; }
    bool WindowAppeared() override {
        if (!watch)
            return false;
        bool appeared = false;
        for (const os::x11::X11WindowWatch::Window& window : watch->TakeNewWindows(GetDeadline())) {
            if (Program() > 0 && !appeared)
                appeared = IsProgramsWindow(window);
        }
        return appeared;
    }

private:
    // In a Wayland session whose compositor shows the Dock through X11 (GNOME), the programs
    // that are Wayland clients have no X window: when the compositor keeps no list of its
    // toplevels either, their waits cannot be met, and the record says so.
    void NoteUnseenWaylandPrograms(std::atomic<bool>& toldWhyNot) {
        const char* wayland = getenv("WAYLAND_DISPLAY");
        if (!wayland || !*wayland)
            return;
        try {
            os::wayland::WaylandToplevelWatch probe(wayland, GetDeadline());
        } catch (const os::wayland::WaylandToplevelWatch::NoToplevelList&) {
            CannotSeeWindows();
            if (!toldWhyNot.exchange(true))
                fprintf(stderr, "Dawnrun: window waits see only X11 programs here: the Wayland "
                                "compositor keeps no list of toplevels\n");
        } catch (const std::runtime_error&) {
            // No compositor answers: an X session with a stale variable.
        }
    }

    // The window's own word first, then the server's, then its class: Xt, SDL, Java and Wine
    // programs name no pid, and a remote or sandboxed one may name another's.
    bool IsProgramsWindow(const os::x11::X11WindowWatch::Window& window) const {
        if (IsStartedBy(window.pid, Program()) || IsStartedBy(window.clientPid, Program()))
            return true;
        std::vector<std::string> names = ProgramNames();
        return WindowNameNamesProgram(window.instance, names) ||
               WindowNameNamesProgram(window.className, names);
    }

    std::unique_ptr<os::x11::X11WindowWatch> watch; // null: no display to watch
};

} // namespace

std::unique_ptr<ReadinessCondition> X11WindowWatcher::WatchForWindow(const RunStep& step) {
    return std::make_unique<X11WindowWait>(step, displayName, toldWhyNot);
}

std::string X11WindowWatcher::DisplayNameOf(const std::string& description) {
    // Searching backwards from position 0 can match only at the start. "X11 display :1" loses its
    // 12-character prefix and gives ":1".
    if (description.rfind(X11_DESCRIPTION_PREFIX, 0) != 0)
        return "";
    return description.substr(std::char_traits<char>::length(X11_DESCRIPTION_PREFIX));
}
