#include "bus/DockBusName.h"

#include <cstdio>

namespace os {

namespace {

constexpr const char* NAME_PREFIX = "org.dawnrun.Dock.";

bool IsDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters and digits as they are, every other byte as "_XX": what is left is a valid element
// of a bus name (behind the prefix, which starts it with a letter), and distinct texts stay
// distinct.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (unsigned char c : text) {
        if (IsAlphanumeric(char(c))) {
            escaped += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", c);
            escaped += hex;
        }
    }
    return escaped;
}

// ":N" or ":N.S" on the local host: N and S; anything else is escaped as a whole.
std::string X11Element(const std::string& display) {
    if (display.size() > 1 && display[0] == ':') {
        std::string rest = display.substr(1);
        size_t dot = rest.find('.');
        std::string number = rest.substr(0, dot);
        std::string screen = dot == std::string::npos ? "0" : rest.substr(dot + 1);
        if (IsDigits(number) && IsDigits(screen))
            return screen == "0" ? number : number + "_" + screen;
    }
    return "_" + Escaped(display);
}

std::string WaylandElement(const std::string& socket) {
    constexpr const char* USUAL_PREFIX = "wayland-";
    std::string number = socket.rfind(USUAL_PREFIX, 0) == 0 ? socket.substr(8) : "";
    if (IsDigits(number))
        return number;
    return "_" + Escaped(socket);
}

} // namespace

std::string DockBusName(DockDisplayKind kind, const std::string& display) {
    switch (kind) {
    case DockDisplayKind::X11:
        return NAME_PREFIX + ("x11_" + X11Element(display));
    case DockDisplayKind::Wayland:
        return NAME_PREFIX + ("wayland_" + WaylandElement(display));
    case DockDisplayKind::Headless:
        break;
    }
    return std::string(NAME_PREFIX) + "headless";
}

} // namespace os
