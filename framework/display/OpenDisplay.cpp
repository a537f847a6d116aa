#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/Translation.h"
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

// X11 on $DISPLAY; throws saying why when it is unset or its server does not answer.
std::unique_ptr<DisplayBackend> OpenX11(String* description, const String& note = String()) {
    const char* name = Variable("DISPLAY");
    if (!name)
        throw std::runtime_error(Tr("DISPLAY is not set"));
    return Described(std::make_unique<X11Display>(name), description, note);
}

// Wayland, or X11 through XWayland when the compositor cannot show the strip.
std::unique_ptr<DisplayBackend> OpenWaylandOrX11(String* description) {
    try {
        return Described(std::make_unique<WaylandDisplay>(), description);
    } catch (const std::exception& error) {
        std::string whyNotWayland = error.what();
        if (!Variable("DISPLAY"))
            throw std::runtime_error(
                TrFormat("%s; set DISPLAY to use X11 (XWayland) instead", whyNotWayland.c_str()));
        try {
            return OpenX11(description, TrFormat("not Wayland: %s", whyNotWayland.c_str()).c_str());
        } catch (const std::exception& x11Error) {
            throw std::runtime_error(
                TrFormat("%s; nor X11 (XWayland): %s", whyNotWayland.c_str(), x11Error.what()));
        }
    }
}

} // namespace

// A display that cannot be reached is an error, never a reason to go headless: a program
// started at log-in that quietly ran without windows would look like one that never started.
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
    return OpenX11(description);
}

std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description) {
    return OpenDisplay(forceHeadless ? DisplayChoice::Headless : DisplayChoice::Automatic,
                       description);
}

} // namespace os
