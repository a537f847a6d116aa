// The icon a quick-launch entry is shown with: its desktop entry's while it has one, else
// its program's name, which icon themes commonly name icons by; and the names its launch
// feedback announces.
#include "desktop/EntryIcon.h"

#include <gtest/gtest.h>

#include "desktop/DesktopWorld.h"

namespace {

// GIO reads the folders of applications once per process: one test holds every case.
TEST(EntryIcon, TheDesktopEntrysIconElseTheProgramsName) {
    DesktopWorld world;
    world.WriteApplication(
        "org.example.Viewer.desktop",
        "Name=Viewer\nIcon=org.example.viewer\nExec=/bin/true\nStartupWMClass=ViewerMain\n");
    world.WriteApplication("plain.desktop", "Name=Plain\nExec=/bin/true\n");
    struct Case {
        const char* rule;
        LaunchEntry entry;
        const char* desktopId;
        std::string icon;
    } cases[] = {
        {"the desktop entry's icon",
         {"V", "/bin/true", ""},
         "org.example.Viewer.desktop",
         "org.example.viewer"},
        {"an entry without Icon: the program's",
         {"P", "/usr/bin/plain", ""},
         "plain.desktop",
         "plain"},
        {"an entry that is gone: the program's",
         {"G", "/opt/gone/bin/gone-app", ""},
         "org.example.Gone.desktop",
         "gone-app"},
        {"no desktop ID: the program's", {"X", "/usr/bin/xterm", "-e top"}, "", "xterm"},
        {"a program by name", {"X", "xterm", ""}, "", "xterm"},
        {"no program", {"E", "", ""}, "", ""},
    };
    for (Case& c : cases) {
        c.entry.options.desktopId = c.desktopId;
        EXPECT_EQ(EntryIconName(c.entry), c.icon) << c.rule;
    }

    // Launch feedback names only what the desktop entry says, and the ID without its suffix.
    LaunchEntry viewer{"V", "/bin/true", ""};
    viewer.options.desktopId = "org.example.Viewer.desktop";
    EntryIdentity identity = IdentifyEntry(viewer);
    EXPECT_EQ(identity.icon, "org.example.viewer");
    EXPECT_EQ(identity.wmClass, "ViewerMain");
    EXPECT_EQ(identity.appId, "org.example.Viewer");
    LaunchEntry loose{"X", "/usr/bin/xterm", ""};
    identity = IdentifyEntry(loose);
    EXPECT_EQ(identity.icon, "");
    EXPECT_EQ(identity.wmClass, "");
    EXPECT_EQ(identity.appId, "xterm");
}

} // namespace
