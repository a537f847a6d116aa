// The Dock's name on the session bus: one per display, valid as a bus name, never shared by
// two displays, and the same for the spellings of one display that the Dock and dawnrun may
// each be given.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "bus/DockBusName.h"

namespace {

using os::DockBusName;
using os::DockDisplayKind;

// A well-known bus name: two or more dot-separated elements of [A-Za-z0-9_-], none empty or
// starting with a digit, at most 255 bytes.
bool IsValidBusName(const std::string& name) {
    if (name.size() > 255 || name.find('.') == std::string::npos)
        return false;
    std::istringstream elements(name + ".");
    std::string element;
    while (std::getline(elements, element, '.')) {
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return false;
        for (char c : element)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                return false;
    }
    return true;
}

TEST(DockBusName, EachDisplayHasANameOfItsOwn) {
    const struct {
        DockDisplayKind kind;
        const char* display;
        const char* name;
    } cases[] = {
        {DockDisplayKind::X11, ":0", "org.dawnrun.Dock.x11_0"},
        {DockDisplayKind::X11, ":0.0", "org.dawnrun.Dock.x11_0"}, // the default screen
        {DockDisplayKind::X11, ":12", "org.dawnrun.Dock.x11_12"},
        {DockDisplayKind::X11, ":1.2", "org.dawnrun.Dock.x11_1_2"},
        {DockDisplayKind::X11, "host:0", "org.dawnrun.Dock.x11__host_3a0"},
        {DockDisplayKind::X11, ":", "org.dawnrun.Dock.x11___3a"},
        {DockDisplayKind::X11, ":1.", "org.dawnrun.Dock.x11___3a1_2e"},
        {DockDisplayKind::X11, "a_b", "org.dawnrun.Dock.x11__a_5fb"},
        {DockDisplayKind::Wayland, "wayland-0", "org.dawnrun.Dock.wayland_0"},
        {DockDisplayKind::Wayland, "wayland-12", "org.dawnrun.Dock.wayland_12"},
        {DockDisplayKind::Wayland, "/run/user/1000/wl-0",
         "org.dawnrun.Dock.wayland___2frun_2fuser_2f1000_2fwl_2d0"},
        {DockDisplayKind::Wayland, "wayland-", "org.dawnrun.Dock.wayland__wayland_2d"},
        {DockDisplayKind::Headless, "", "org.dawnrun.Dock.headless"},
        {DockDisplayKind::Headless, ":0", "org.dawnrun.Dock.headless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        const std::string name = DockBusName(c.kind, c.display);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(IsValidBusName(name));
    }
}

TEST(DockBusName, NoTwoDisplaysShareOne) {
    // Spellings an escape without a mark of its own would mix up.
    EXPECT_NE(DockBusName(DockDisplayKind::X11, ":1.2"), DockBusName(DockDisplayKind::X11, ":1_2"));
    EXPECT_NE(DockBusName(DockDisplayKind::X11, "1"), DockBusName(DockDisplayKind::X11, ":1"));
    EXPECT_NE(DockBusName(DockDisplayKind::Wayland, "wayland-1"),
              DockBusName(DockDisplayKind::Wayland, "wayland_1"));
    EXPECT_NE(DockBusName(DockDisplayKind::Wayland, "0"),
              DockBusName(DockDisplayKind::Wayland, "wayland-0"));
    EXPECT_NE(DockBusName(DockDisplayKind::X11, ":0"),
              DockBusName(DockDisplayKind::Wayland, "wayland-0"));
}

} // namespace
