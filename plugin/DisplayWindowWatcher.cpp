#include "plugin/DisplayWindowWatcher.h"

#include <algorithm>
#include <cstdio>

#include "core/Log.h"
#include "launch/ProcessTree.h"
#include "plugin/WindowWatcherNames.h"
#include "plugin/WindowWatcherWait.h"

namespace {

using Unseen = os::TopLevelWatchStart::Unseen;

class DisplayWindowWait : public WindowWatcherWait {
public:
    DisplayWindowWait(const RunStep& step, const os::TopLevelWatcher& display,
                      std::atomic<bool>& toldWhyNot)
        : WindowWatcherWait(step) {
        os::TopLevelWatchStart start = display.Watch(GetDeadline());
        watch = std::move(start.watch);
        if (start.unseen != Unseen::None)
            CannotSeeWindows();
        if (!start.why.empty() && !toldWhyNot.exchange(true))
            Tell(start);
    }

protected:
    int WatchFd() const override { return watch ? watch->GetFd() : -1; }
    bool WindowAppeared() override {
        if (!watch)
            return false;
        std::vector<os::TopLevelWindow> windows = watch->TakeNewWindows(GetDeadline());
        if (windows.empty() || Program() <= 0)
            return false;
        // The window's or the display's word on its pid first: the program or a process it
        // started. Then its names: Xt, SDL, Java and Wine programs name no pid, a remote or
        // sandboxed one may name another's, and the wlroots list tells none.
        if (std::any_of(windows.begin(), windows.end(), [&](const os::TopLevelWindow& window) {
                return IsTheProgramsPid(window.pid) || IsTheProgramsPid(window.clientPid);
            }))
            return true;
        // Read when a window appears, not at the start: by now a launcher script may have
        // started the program whose window it is.
        std::vector<std::string> names = ProgramNames();
        return std::any_of(windows.begin(), windows.end(), [&](const os::TopLevelWindow& window) {
            return std::any_of(
                window.names.begin(), window.names.end(),
                [&](const std::string& name) { return WindowNameNamesProgram(name, names); });
        });
    }

private:
    bool IsTheProgramsPid(pid_t pid) const { return pid > 0 && IsStartedBy(pid, Program()); }

    static void Tell(const os::TopLevelWatchStart& start) {
        if (start.unseen == Unseen::WaylandClients)
            os::Log(os::LogLevel::Notice, "Dawnrun", "window waits see only X11 programs here: %s",
                    start.why.c_str());
        else
            os::Log(os::LogLevel::Notice, "Dawnrun", "window waits last until their timeout: %s",
                    start.why.c_str());
    }

    std::unique_ptr<os::TopLevelWatch> watch; // null: nothing to watch
};

} // namespace

std::unique_ptr<ReadinessCondition> DisplayWindowWatcher::WatchForWindow(const RunStep& step) {
    return std::make_unique<DisplayWindowWait>(step, *display, toldWhyNot);
}

std::shared_ptr<WindowWatcher>
DisplayWindowWatcher::For(std::shared_ptr<const os::TopLevelWatcher> display) {
    if (!display)
        return nullptr;
    return std::make_shared<DisplayWindowWatcher>(std::move(display));
}
