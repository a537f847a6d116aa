// Startup notification on X11: the messages a launcher sends to the root window so that the
// window manager and panels can show that a program is starting ("new:") and stop once its
// window is there ("remove:"), and the id that ties the program's window to the launch.
//
// A message is one line of text, "new: KEY=VALUE ...", cut into 20-byte pieces of format 8
// client messages: the first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO,
// the last one holding the line's closing nul byte.
//
// Threading: the functions are pure; X11StartupLaunch may be ended from any thread (xcb
// serialises the connection).
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/Backend.h"

namespace os::x11 {

class X11Connection;

using StartupField = std::pair<std::string, std::string>;

// "new: ID=\"...\" NAME=\"...\"": every value quoted, with `"` and `\` escaped by a
// backslash. Fields whose value is empty are left out.
std::string FormatStartupMessage(const std::string& kind, const std::vector<StartupField>& fields);

// The message's bytes with its closing nul, in pieces of one client message each.
constexpr size_t STARTUP_PIECE_BYTES = 20;
std::vector<std::array<char, STARTUP_PIECE_BYTES>> SplitStartupMessage(const std::string& message);

// A unique id for a launch at server time `time`: the launcher, the program, this process
// and a count, and "_TIME<time>" at its end, where window managers read the click's time
// from (to decide whether the new window may take the focus).
std::string MakeStartupId(const std::string& binary, uint32_t time);

// Sends `message` to the root window of `connection`'s screen, from a window of its own made
// for it (and destroyed after).
void SendStartupMessage(const X11Connection& connection, const std::string& message);

// One launch's notification: "new:" when made, "remove:" when ended or destroyed.
class X11StartupLaunch : public LaunchFeedback {
public:
    // `connection` is an observer that outlives this launch.
    X11StartupLaunch(const X11Connection& connection, const LaunchFeedbackRequest& request,
                     uint32_t time);
    ~X11StartupLaunch() override;
    X11StartupLaunch(const X11StartupLaunch&) = delete;
    X11StartupLaunch& operator=(const X11StartupLaunch&) = delete;

    void End() override;
    const std::string& GetId() const { return id; }

private:
    const X11Connection& connection;
    std::string id;
    std::atomic<bool> ended{false};
};

} // namespace os::x11
