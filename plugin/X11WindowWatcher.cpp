/*
 * Makes waits that end when a new X11 window belongs to the step's program. WatchForWindow gives
 * each wait its own watch; Holds then checks every new window's pid against the pid told through
 * Started, and one match makes the wait hold for good.
 */
#include "plugin/X11WindowWatcher.h"

#include <memory>
#include <stdexcept>

#include "display/x11/X11WindowWatch.h"
#include "launch/ProcessTree.h"

namespace {

constexpr const char* X11_DESCRIPTION_PREFIX = "X11 display ";

class X11WindowWait : public ReadinessCondition {
public:
    explicit X11WindowWait(std::unique_ptr<os::x11::X11WindowWatch> watch)
        : watch(std::move(watch)) {}

    void Started(pid_t pid) override { program = pid; }
    int GetFd() const override { return watch ? watch->GetFd() : -1; }
    bool Holds() override {
        if (!watch)
            return false;
        for (pid_t pid : watch->TakeNewWindows()) {
            // Until Started has given a pid, no window can match.
            if (program > 0 && IsStartedBy(pid, program))
                shown = true;
        }
        return shown;
    }

private:
    std::unique_ptr<os::x11::X11WindowWatch> watch; // null: no display to watch
    pid_t program = 0;
    bool shown = false;
};

} // namespace

std::unique_ptr<ReadinessCondition> X11WindowWatcher::WatchForWindow(const RunStep&) {
    std::unique_ptr<os::x11::X11WindowWatch> watch;
    try {
        watch = std::make_unique<os::x11::X11WindowWatch>(displayName.c_str());
    } catch (const std::runtime_error&) {
        // The display went away: the wait runs to its timeout.
    }
    return std::make_unique<X11WindowWait>(std::move(watch));
}

std::string X11WindowWatcher::DisplayNameOf(const std::string& description) {
    // Searching backwards from position 0 can match only at the start. "X11 display :1" loses its
    // 12-character prefix and gives ":1".
    if (description.rfind(X11_DESCRIPTION_PREFIX, 0) != 0)
        return "";
    return description.substr(std::char_traits<char>::length(X11_DESCRIPTION_PREFIX));
}
