#include "display/Backend.h"
#include "display/headless/HeadlessDisplay.h"

namespace os {

std::unique_ptr<DisplayBackend> OpenDisplay(bool forceHeadless, String* description) {
    (void)forceHeadless;
    auto display = std::make_unique<HeadlessDisplay>();
    if (description)
        *description = display->GetDescription();
    return display;
}

}  // namespace os
