#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "display/Backend.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/wayland/WaylandDisplay.h"
#include "display/x11/X11Display.h"

namespace os {

namespace {

const char* Variable(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

std::unique_ptr<DisplayBackend> Described(std::unique_ptr<DisplayBackend> display,
                                          String* description, const String& note = String()) {
    if (description) {
        *description = display->GetDescription();
        if (!note.empty())
            *description += " (" + note + ")";
    }
    return display;
}

// X11 when $DISPLAY names a reachable server, else headless, saying why.
std::unique_ptr<DisplayBackend> OpenX11OrHeadless(String* description, String note) {
    String whyNotX11;
    if (const char* name = Variable("DISPLAY")) {
        try {
            return Described(std::make_unique<X11Display>(name), description, note);
        } catch (const std::exception& error) {
            whyNotX11 = error.what();
        }
    } else {
        whyNotX11 = "DISPLAY is not set";
    }
    if (!note.empty())
        note += "; ";
    return Described(std::make_unique<HeadlessDisplay>(), description,
                     note + "no X11: " + whyNotX11);
}

// Wayland, or X11 through XWayland when the compositor cannot show the strip.
std::unique_ptr<DisplayBackend> OpenWaylandOrX11(String* description) {
    try {
        return Described(std::make_unique<WaylandDisplay>(), description);
    } catch (const std::exception& error) {
        if (!Variable("DISPLAY"))
            throw std::runtime_error(std::string(error.what()) +
                                     "; set DISPLAY to use X11 (XWayland) instead");
        return OpenX11OrHeadless(description, String("not Wayland: ") + error.what());
    }
}

} // namespace

std::unique_ptr<DisplayBackend> OpenDisplay(DisplayChoice choice, String* description) {
    switch (choice) {
    case DisplayChoice::Headless:
        return Described(std::make_unique<HeadlessDisplay>(), description);
    case DisplayChoice::X11:
        return Described(std::make_unique<X11Display>(), description);
    case DisplayChoice::Wayland:
        return Described(std::make_unique<WaylandDisplay>(), description);
    case DisplayChoice::Automatic:
        break;
    }
    if (Variable("WAYLAND_DISPLAY"))
        return OpenWaylandOrX11(description);
    return OpenX11OrHeadless(description, String());
}

std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description) {
    return OpenDisplay(forceHeadless ? DisplayChoice::Headless : DisplayChoice::Automatic,
                       description);
}

} // namespace os
