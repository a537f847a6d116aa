#include <cstdlib>
#include <exception>

#include "display/Backend.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/x11/X11Display.h"

namespace os {

std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description) {
    String whyNotX11;
    if (!forceHeadless) {
        const char* name = getenv("DISPLAY");
        if (name && *name) {
            try {
                auto display = std::make_unique<X11Display>(name);
                if (description)
                    *description = display->GetDescription();
                return display;
            } catch (const std::exception& error) {
                whyNotX11 = error.what();
            }
        } else {
            whyNotX11 = "DISPLAY is not set";
        }
    }
    auto display = std::make_unique<HeadlessDisplay>();
    if (description) {
        *description = display->GetDescription();
        if (!whyNotX11.empty())
            *description += " (no X11: " + whyNotX11 + ")";
    }
    return display;
}

} // namespace os
