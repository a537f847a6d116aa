// The icon a quick-launch entry is shown with: its desktop entry's while it has one, else
// its program's name, which icon themes commonly name icons by.
#include "desktop/EntryIcon.h"

#include <gtest/gtest.h>

#include "desktop/DesktopWorld.h"

namespace {

// GIO reads the folders of applications once per process: one test holds every case.
TEST(EntryIcon, TheDesktopEntrysIconElseTheProgramsName) {
    DesktopWorld world;
    world.WriteApplication("org.example.Viewer.desktop",
                           "Name=Viewer\nIcon=org.example.viewer\nExec=/bin/true\n");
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
}

} // namespace
