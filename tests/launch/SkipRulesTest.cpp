// Which entries a session skips (only-on), once marks, and the journal's names for entries.
#include "launch/SkipRules.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "launch/JournalStream.h"
#include "launch/StartupRun.h"

namespace {

TEST(OnlyOn, TypesAndDesktopsEachNeedAMatchWhenNamed) {
    struct Case {
        std::vector<os::String> onlyOn;
        const char* type;
        const char* desktop;
        bool applies;
    } cases[] = {
        {{"x11"}, "x11", "XFCE", true},
        {{"x11"}, "wayland", "XFCE", false},
        {{"X11"}, "x11", nullptr, true}, // case is not counted
        {{"GNOME"}, "wayland", "ubuntu:GNOME", true},
        {{"gnome"}, "wayland", "ubuntu:GNOME", true},
        {{"GNOME"}, "wayland", "KDE", false},
        {{"GNOME"}, nullptr, nullptr, false},
        {{"x11", "GNOME"}, "x11", "GNOME", true},
        {{"x11", "GNOME"}, "wayland", "GNOME", false}, // both named, both must hold
        {{"x11", "GNOME"}, "x11", "KDE", false},
        {{"x11", "wayland", "KDE", "XFCE"}, "wayland", "XFCE", true},
        {{"GNOME"}, "x11", "GNOME-Classic:GNOME", true},
        {{"GNOME-Classic"}, "x11", "GNOME", false}, // whole names, not prefixes
        {{}, nullptr, nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlyOnApplies(c.onlyOn, c.type, c.desktop), c.applies)
            << (c.onlyOn.empty() ? "" : c.onlyOn[0].str()) << " in " << (c.type ? c.type : "-")
            << "/" << (c.desktop ? c.desktop : "-");
}

TEST(OnceMarks, AnEntryRunsOnceUntilItIsReset) {
    TempHome home;
    os::String id = NewOnceId();
    EXPECT_FALSE(HasRunOnce(id));
    MarkRunOnce(id);
    EXPECT_TRUE(HasRunOnce(id));
    EXPECT_TRUE(ResetOnce(id));
    EXPECT_FALSE(HasRunOnce(id));
    EXPECT_FALSE(ResetOnce(id)) << "armed already";
    // An id from a damaged or hand-edited file never names a file outside the state folder.
    for (const char* bad : {"../../Settings/Dawnrun/Dawnrun", "", "ABC", "a/b"}) {
        MarkRunOnce(bad);
        EXPECT_FALSE(HasRunOnce(bad)) << bad;
    }
}

TEST(JournalNames, EachEntryGetsAnIdentifierThatJournalctlTakes) {
    EXPECT_EQ(JournalIdentifier("Panel"), "dawnrun-Panel");
    EXPECT_EQ(JournalIdentifier("My tray app (v2)"), "dawnrun-My_tray_app__v2_");
    EXPECT_EQ(JournalIdentifier("Ünï"), "dawnrun-__n__"); // byte by byte
    EXPECT_EQ(JournalIdentifier(std::string(200, 'x')).size(), 64u);
}

} // namespace
