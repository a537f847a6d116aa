// Icon lookup in a theme of the test's own: sizes, scales, scalable folders, inheritance,
// hicolor and the pixmaps fallback, and one listing per folder.
#include "desktop/IconTheme.h"

#include <gtest/gtest.h>

#include "desktop/DesktopWorld.h"

namespace {

// Writes small icon themes into a temporary home and checks which file a lookup picks. SetUp fills
// three base folders, and Make hands them to an IconTheme as first, second and pixmaps, so a test
// only names a theme and asks Find. The icon files hold just a word of text, since the lookup is
// judged by the path it returns. The last test does without the fixture and checks where the name
// of the configured theme comes from.
class IconThemeTest : public testing::Test {
protected:
    void SetUp() override {
        Theme(first, "MyTheme",
              "Inherits=Parent\n"
              "Directories=16x16/apps,48x48/apps,scalable/apps\n"
              "ScaledDirectories=24x24@2/apps\n",
              "[16x16/apps]\nSize=16\nType=Fixed\n"
              "[48x48/apps]\nSize=48\n"
              "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=16\nMaxSize=256\n"
              "[24x24@2/apps]\nSize=24\nScale=2\nType=Fixed\n");
        Icon(first, "MyTheme/16x16/apps/both.png");
        Icon(first, "MyTheme/48x48/apps/both.png");
        Icon(first, "MyTheme/48x48/apps/both.svg"); // PNG is preferred in one folder
        Icon(first, "MyTheme/scalable/apps/vector.svg");
        Icon(first, "MyTheme/24x24@2/apps/scaled.png");
        // Has the same name as the icon in 24x24@2, which is also 48 pixels wide on screen. A
        // request for size 48 at scale 1 must land here and not in the scaled folder.
        Icon(first, "MyTheme/48x48/apps/scaled.png");
        // The same theme continued in a later base folder (no index.theme there).
        Icon(second, "MyTheme/16x16/apps/second.png");
        // Parent inherits MyTheme, which inherits Parent, so the chain is a loop. A lookup that
        // finds nothing in either theme, such as "hionly", has to get out of it and go on.
        Theme(first, "Parent", "Inherits=MyTheme\nDirectories=32x32/apps\n",
              "[32x32/apps]\nSize=32\n");
        Icon(first, "Parent/32x32/apps/parentonly.png");
        // A decoy of exactly size 32: MyTheme has the icon in other sizes only and must still win
        // over its parent.
        Icon(first, "Parent/32x32/apps/both.png");
        // Neither theme names hicolor in Inherits, so an icon found here shows that it is searched
        // without being asked for.
        Theme(second, "hicolor", "Directories=48x48/apps\n", "[48x48/apps]\nSize=48\n");
        Icon(second, "hicolor/48x48/apps/hionly.png");
        Icon(pixmaps, "pix.png");
    }
    void Theme(const std::string& base, const std::string& name, const std::string& head,
               const std::string& folders) {
        std::filesystem::create_directories(base + "/" + name);
        // `head` continues the [Icon Theme] group and so must come before `folders`, which opens
        // groups of its own.
        WriteFile(base + "/" + name + "/index.theme",
                  "[Icon Theme]\nName=" + name + "\n" + head + folders);
    }
    void Icon(const std::string& base, const std::string& path) {
        std::filesystem::path file = base + "/" + path;
        // Icons can thus be placed under a base folder where Theme was never called, as the
        // continued MyTheme in `second` needs.
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, "icon");
    }
    IconTheme Make(const std::string& theme = "MyTheme") {
        return IconTheme(theme, {first, second, pixmaps});
    }

    // Must stay above the three paths: members are initialised in the order of their declaration,
    // and the paths are built from home.path.
    TempHome home;
    std::string first = home.path + "/data/icons";
    std::string second = home.path + "/more/icons";
    std::string pixmaps = home.path + "/pixmaps";
};

TEST_F(IconThemeTest, FindsTheFolderOfTheRightSizeScaleAndTheme) {
    IconTheme theme = Make();
    struct Case {
        const char* rule;
        std::string icon;
        int size, scale;
        std::optional<std::string> file;
    };
    // The folder 48x48/apps gives no Type. Size 47 is one pixel off and within its threshold; size
    // 40 is outside it, but 8 pixels from 48 against 24 from 16, so the same file wins by
    // distance.
    const Case cases[] = {
        {"fixed size matches exactly", "both", 16, 1, first + "/MyTheme/16x16/apps/both.png"},
        {"threshold folder takes sizes near it", "both", 47, 1,
         first + "/MyTheme/48x48/apps/both.png"},
        {"else the closest size", "both", 40, 1, first + "/MyTheme/48x48/apps/both.png"},
        // 16 and 48 are both 16 pixels off: the folder listed first wins the tie.
        {"the theme's closest beats its parent's exact size", "both", 32, 1,
         first + "/MyTheme/16x16/apps/both.png"},
        {"scalable folders cover their range", "vector", 200, 1,
         first + "/MyTheme/scalable/apps/vector.svg"},
        {"scale 2 takes the scaled folder", "scaled", 24, 2,
         first + "/MyTheme/24x24@2/apps/scaled.png"},
        {"scale 1 does not", "scaled", 48, 1, first + "/MyTheme/48x48/apps/scaled.png"},
        {"a theme spread over base folders", "second", 16, 1,
         second + "/MyTheme/16x16/apps/second.png"},
        {"inherited", "parentonly", 16, 1, first + "/Parent/32x32/apps/parentonly.png"},
        {"hicolor after the inherited themes", "hionly", 16, 1,
         second + "/hicolor/48x48/apps/hionly.png"},
        {"the pixmaps folder last", "pix", 16, 1, pixmaps + "/pix.png"},
        {"a name written with its extension", "both.png", 16, 1,
         first + "/MyTheme/16x16/apps/both.png"},
        {"an absolute path", pixmaps + "/pix.png", 16, 1, pixmaps + "/pix.png"},
        {"an absolute path that is not there", pixmaps + "/none.png", 16, 1, std::nullopt},
        {"nowhere", "missing", 16, 1, std::nullopt},
        {"no name", "", 16, 1, std::nullopt},
    };
    // One IconTheme answers all the cases, so what it remembers from one lookup must not change
    // the next.
    for (const Case& c : cases)
        EXPECT_EQ(theme.Find(c.icon, c.size, c.scale), c.file) << c.rule;
}

TEST_F(IconThemeTest, AnUnknownThemeFallsBackToHicolor) {
    IconTheme theme = Make("NoSuchTheme");
    EXPECT_EQ(theme.Find("hionly", 48), second + "/hicolor/48x48/apps/hionly.png");
    // The icon exists in Parent, but a theme without an index.theme inherits nothing, so Parent is
    // not reached.
    EXPECT_EQ(theme.Find("parentonly", 48), std::nullopt);
}

TEST_F(IconThemeTest, EachFolderIsListedOnceHoweverManyIconsAreLookedUp) {
    IconTheme theme = Make();
    const char* names[] = {"both",       "vector", "scaled", "second",
                           "parentonly", "hionly", "pix",    "missing"};
    // "missing" is found nowhere, so its lookup goes through every place there is; the count taken
    // after this loop is the full one.
    for (const char* name : names)
        theme.Find(name, 24);
    size_t listed = theme.GetListedFolderCount();
    for (int round = 0; round < 50; ++round) {
        // Makes names such as "both0", asked for again and again, and "both3" to "both48", each
        // new. None of them exists, so each lookup has to search to the end without listing a
        // folder again.
        for (const char* name : names)
            theme.Find(std::string(name) + std::to_string(round % 3 ? 0 : round), 24);
    }
    EXPECT_EQ(theme.GetListedFolderCount(), listed);
}

TEST(IconThemeName, XSettingsThenGtkSettingsIni) {
    DesktopWorld world;
    EXPECT_EQ(ConfiguredIconThemeName(), "");
    std::filesystem::create_directories(world.SystemConfig() + "/gtk-3.0");
    WriteFile(world.SystemConfig() + "/gtk-3.0/settings.ini",
              "[Settings]\ngtk-icon-theme-name=SystemTheme\n");
    EXPECT_EQ(ConfiguredIconThemeName(), "SystemTheme");
    std::filesystem::create_directories(world.ConfigHome() + "/gtk-4.0");
    // gtk-theme-name is a similar key with another value, there to show that the icon key is
    // matched whole.
    WriteFile(world.ConfigHome() + "/gtk-4.0/settings.ini",
              "[Settings]\ngtk-theme-name=X\ngtk-icon-theme-name=Own\n");
    EXPECT_EQ(ConfiguredIconThemeName(), "Own");
    // Both settings files are still in place, so the name passed in is seen to win over them.
    EXPECT_EQ(ConfiguredIconThemeName("FromXSettings"), "FromXSettings");
}

} // namespace
