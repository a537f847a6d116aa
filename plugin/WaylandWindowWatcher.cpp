#include "plugin/WaylandWindowWatcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "display/wayland/WaylandToplevelWatch.h"
#include "launch/ProcessTree.h"
#include "plugin/WindowWatcherNames.h"
#include "plugin/WindowWatcherWait.h"

namespace {

using os::wayland::WaylandToplevelWatch;

class WaylandWindowWait : public WindowWatcherWait {
public:
    WaylandWindowWait(const RunStep& step, const std::string& socketName,
                      std::atomic<bool>& toldWhyNot)
        : WindowWatcherWait(step) {
        try {
            watch = std::make_unique<WaylandToplevelWatch>(socketName.c_str(), GetDeadline());
        } catch (const WaylandToplevelWatch::NoToplevelList& error) {
            CannotSeeWindows();
            Tell(toldWhyNot, error.what());
        } catch (const std::runtime_error& error) {
            Tell(toldWhyNot, error.what());
        }
    }

protected:
    int WatchFd() const override { return watch ? watch->GetFd() : -1; }
    bool WindowAppeared() override {
        if (!watch)
            return false;
        std::vector<WaylandToplevelWatch::Window> windows = watch->TakeNewWindows();
        if (windows.empty() || Program() <= 0)
            return false;
        // The client's pid first, where the compositor tells it (KDE): the program or a
        // process it started. Then the app id.
        if (std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
                return window.pid > 0 && IsStartedBy(window.pid, Program());
            }))
            return true;
        // Read when a window appears, not at the start: by now a launcher script may have
        // started the program whose window it is.
        std::vector<std::string> names = ProgramNames();
        return std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
            return WindowNameNamesProgram(window.appId, names);
        });
    }

private:
    static void Tell(std::atomic<bool>& toldWhyNot, const char* why) {
        if (!toldWhyNot.exchange(true))
            fprintf(stderr, "Dawnrun: window waits last until their timeout: %s\n", why);
    }

    std::unique_ptr<WaylandToplevelWatch> watch; // null: nothing to watch
};

} // namespace

std::unique_ptr<ReadinessCondition> WaylandWindowWatcher::WatchForWindow(const RunStep& step) {
    return std::make_unique<WaylandWindowWait>(step, socketName, toldWhyNot);
}
