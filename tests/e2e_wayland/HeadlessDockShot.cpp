// headless-dock-shot: the Dock with its plug-in on a headless display drawn at SCALE, its
// main menu open (a secondary click on the icon), written to a PNG: what a compositor at
// that scale should show of the strip and the menu, for the scaled end-to-end test.
//   headless-dock-shot PLUGIN SCALE WIDTHxHEIGHT OUT.png
// WIDTHxHEIGHT: the screen in the display's pixels. Exits 0 once written, 1 on failure.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/InputCodes.h"
#include "display/headless/HeadlessDisplay.h"
#include "dock/DockHost.h"
#include "gui/Desktop.h"

namespace {

// Where the icon is on an ordinary screen: the plug-in's view begins 4 pixels in.
constexpr float ICON_X = 16, ICON_Y = 12;
constexpr os::bigtime_t MENU_TIMEOUT = 10000000; // microseconds; a loaded machine takes its time

int Fail(const std::string& why) {
    std::fprintf(stderr, "headless-dock-shot: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return Fail("usage: headless-dock-shot PLUGIN SCALE WIDTHxHEIGHT OUT.png");
    double scale = std::strtod(argv[2], nullptr);
    int width = 0, height = 0;
    if (!(scale > 0) || std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0)
        return Fail("bad scale or screen size");
    os::Desktop::Initialize(
        std::make_unique<os::HeadlessDisplay>(os::IPoint{width, height}, scale));
    int status = 0;
    {
        DockHost host(os::Desktop::Get().GetScreenSize(), DockEdge::Top);
        std::string error;
        if (!host.Load(argv[1], &error)) {
            status = Fail("the plug-in did not load: " + error);
        } else {
            host.Run();
            host.WaitIdle();
            os::Desktop::Get().WaitIdle();
            os::HeadlessDisplay& display = *os::Desktop::GetHeadless();
            display.Click({float(ICON_X * scale), float(ICON_Y * scale)}, os::MOUSE_BUT_SECONDARY);
            // The click reaches the menu through the strip's and the plug-in's threads: the
            // menu is open once it holds the grab, and drawn once its window is idle.
            if (!display.WaitForAnyGrab(MENU_TIMEOUT))
                status = Fail("the main menu did not open");
            os::Desktop::Get().WaitIdle();
            if (status == 0 && display.WriteScreenshot(argv[4]) != os::OK)
                status = Fail(std::string("cannot write ") + argv[4]);
        }
        host.Shutdown();
    }
    os::Desktop::Shutdown();
    return status;
}
