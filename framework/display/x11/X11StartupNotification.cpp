#include "display/x11/X11StartupNotification.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "display/x11/X11Connection.h"

namespace os::x11 {

namespace {

constexpr const char* LAUNCHER = "dawnrun";
constexpr const char* TIME_MARK = "_TIME";

std::string Quoted(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The id's parts are separated by '/' and '-', and window managers look for "_TIME" in it:
// a program or host name keeps only what cannot be mistaken for those.
std::string IdPart(const std::string& text) {
    std::string part;
    for (char c : text) {
        bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        part += plain ? c : '.';
    }
    return part.empty() ? std::string("program") : part;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

} // namespace

std::string FormatStartupMessage(const std::string& kind, const std::vector<StartupField>& fields) {
    std::string message = kind + ":";
    for (const auto& [key, value] : fields) {
        if (!value.empty())
            message += " " + key + "=" + Quoted(value);
    }
    return message;
}

std::vector<std::array<char, STARTUP_PIECE_BYTES>> SplitStartupMessage(const std::string& message) {
    // c_str() brings the closing nul; bytes past it stay zero.
    const size_t total = message.size() + 1;
    std::vector<std::array<char, STARTUP_PIECE_BYTES>> pieces;
    for (size_t offset = 0; offset < total; offset += STARTUP_PIECE_BYTES) {
        std::array<char, STARTUP_PIECE_BYTES> piece{};
        memcpy(piece.data(), message.c_str() + offset,
               std::min(STARTUP_PIECE_BYTES, total - offset));
        pieces.push_back(piece);
    }
    return pieces;
}

std::string MakeStartupId(const std::string& binary, uint32_t time) {
    static std::atomic<unsigned> launches{0};
    return std::string(LAUNCHER) + "/" + IdPart(binary) + "/" + std::to_string(getpid()) + "-" +
           std::to_string(++launches) + "-" + IdPart(HostName()) + TIME_MARK + std::to_string(time);
}

void SendStartupMessage(const X11Connection& connection, const std::string& message) {
    xcb_connection_t* c = connection.Get();
    // Receivers tell one sender's pieces from another's by this window, so each message gets
    // one of its own; it is never mapped.
    xcb_window_t sender = xcb_generate_id(c);
    uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, connection.GetRoot(), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    bool first = true;
    for (const auto& piece : SplitStartupMessage(message)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = connection[first ? Atom::NET_STARTUP_INFO_BEGIN : Atom::NET_STARTUP_INFO];
        memcpy(event.data.data8, piece.data(), piece.size());
        // Listeners select property changes on the root window.
        xcb_send_event(c, 0, connection.GetRoot(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        first = false;
    }
    xcb_destroy_window(c, sender);
    xcb_flush(c);
}

X11StartupLaunch::X11StartupLaunch(const X11Connection& connection,
                                   const LaunchFeedbackRequest& request, uint32_t time)
    : connection(connection), id(MakeStartupId(request.binary.str(), time)) {
    environment.push_back(String("DESKTOP_STARTUP_ID=") + id.c_str());
    SendStartupMessage(
        connection,
        FormatStartupMessage("new", {{"ID", id},
                                     {"NAME", request.name.str()},
                                     {"ICON", request.icon.str()},
                                     {"BIN", request.binary.str()},
                                     {"WMCLASS", request.wmClass.str()},
                                     {"SCREEN", std::to_string(connection.GetScreenIndex())}}));
}

X11StartupLaunch::~X11StartupLaunch() {
    End();
}

void X11StartupLaunch::End() {
    if (ended.exchange(true))
        return;
    if (!connection.HasError())
        SendStartupMessage(connection, FormatStartupMessage("remove", {{"ID", id}}));
}

} // namespace os::x11
