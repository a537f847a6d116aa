#include <cstdlib>
#include <stdexcept>

#include "core/Translation.h"
#include "display/Backend.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/x11/X11Display.h"

namespace os {

// A display that cannot be reached is an error, never a reason to go headless: a program
// started at log-in that quietly ran without windows would look like one that never started.
std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description) {
    std::unique_ptr<DisplayBackend> display;
    if (forceHeadless) {
        display = std::make_unique<HeadlessDisplay>();
    } else {
        const char* name = getenv("DISPLAY");
        if (!name || !*name)
            throw std::runtime_error(Tr("DISPLAY is not set"));
        display = std::make_unique<X11Display>(name);
    }
    if (description)
        *description = display->GetDescription();
    return display;
}

} // namespace os
