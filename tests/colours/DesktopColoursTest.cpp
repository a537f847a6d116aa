// The desktop's light or dark preference: the settings portal on a private session bus (with
// the tests' own portal), GTK's settings files and dark theme names, and windows and menus
// that repaint in the new colours while they are open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ColourServices.h"
#include "framework/gui/GuiTestSupport.h"
#include "gui/DesktopColours.h"
#include "gui/Menu.h"
#include "gui/layout/LayoutView.h"
#include "gui/widgets/StringView.h"

namespace {

using os::ColorScheme;
using os::DesktopColours;
using Scheme = std::optional<ColorScheme>;

constexpr os::bigtime_t WAIT = 10000000; // generous for the sanitizer builds

TEST(ColourPreference, PortalValues) {
    EXPECT_EQ(DesktopColours::FromPortalValue(0), Scheme()); // no preference
    EXPECT_EQ(DesktopColours::FromPortalValue(1), ColorScheme::Dark);
    EXPECT_EQ(DesktopColours::FromPortalValue(2), ColorScheme::Light);
    EXPECT_EQ(DesktopColours::FromPortalValue(7), Scheme());
}

TEST(ColourPreference, ThemeNamesThatAreDark) {
    struct {
        const char* name;
        Scheme scheme;
    } cases[] = {
        {"Adwaita-dark", ColorScheme::Dark},
        {"Arc-Dark", ColorScheme::Dark},
        {"HighContrastDARK", ColorScheme::Dark},
        {"Adwaita", Scheme()},
        {"Breeze", Scheme()},
        {"", Scheme()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopColours::FromThemeName(c.name), c.scheme) << c.name;
}

TEST(ColourPreference, GtkSettingsFiles) {
    struct {
        const char* ini;
        Scheme scheme;
    } cases[] = {
        {"[Settings]\ngtk-application-prefer-dark-theme=1\n", ColorScheme::Dark},
        {"[Settings]\r\n  gtk-application-prefer-dark-theme = true \r\n", ColorScheme::Dark},
        {"[Settings]\ngtk-application-prefer-dark-theme=false\n", ColorScheme::Light},
        {"[Settings]\ngtk-application-prefer-dark-theme=0\n", ColorScheme::Light},
        // The last one counts, as GTK reads it.
        {"[Settings]\ngtk-application-prefer-dark-theme=1\n"
         "gtk-application-prefer-dark-theme=0\n",
         ColorScheme::Light},
        // Not in [Settings], commented out, another key, a value that is no boolean.
        {"[Other]\ngtk-application-prefer-dark-theme=1\n", Scheme()},
        {"[Settings]\n#gtk-application-prefer-dark-theme=1\n", Scheme()},
        {"[Settings]\ngtk-theme-name=Adwaita\n", Scheme()},
        {"[Settings]\ngtk-application-prefer-dark-theme=maybe\n", Scheme()},
        {"gtk-application-prefer-dark-theme=1", Scheme()},
        {"", Scheme()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopColours::FromGtkSettings(c.ini), c.scheme) << c.ini;
}

// A configuration folder of the test's own in XDG_CONFIG_HOME, empty unless the test writes
// GTK's settings into it.
class ConfigFolder {
public:
    ConfigFolder() {
        char pattern[] = "/tmp/dawnrun-colours-XXXXXX";
        path = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            oldConfig = old;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ConfigFolder() {
        if (oldConfig)
            setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(path);
    }
    void WriteGtk(const std::string& version, const std::string& text) {
        std::filesystem::create_directories(path + "/gtk-" + version);
        std::ofstream(path + "/gtk-" + version + "/settings.ini") << text;
    }

private:
    std::string path;
    std::optional<std::string> oldConfig;
};

TEST(ColourPreference, GtkFourBeforeGtkThree) {
    ConfigFolder config;
    EXPECT_EQ(DesktopColours::FromUserGtkSettings(), Scheme());
    config.WriteGtk("3.0", "[Settings]\ngtk-application-prefer-dark-theme=1\n");
    EXPECT_EQ(DesktopColours::FromUserGtkSettings(), ColorScheme::Dark);
    config.WriteGtk("4.0", "[Settings]\ngtk-application-prefer-dark-theme=0\n");
    EXPECT_EQ(DesktopColours::FromUserGtkSettings(), ColorScheme::Light);
    // A gtk-4.0 file that says nothing leaves it to gtk-3.0's.
    config.WriteGtk("4.0", "[Settings]\ngtk-font-name=Sans 10\n");
    EXPECT_EQ(DesktopColours::FromUserGtkSettings(), ColorScheme::Dark);
}

// A headless desktop with a window laid out as the editors are (a label on the window's
// background) and a menu, following the preference of a private session bus.
class FollowedColours : public os::test::GuiTest {
protected:
    void SetUp() override {
        if (!bus.IsRunning())
            GTEST_SKIP() << "no dbus-daemon to run";
        GuiTest::SetUp();
    }
    void TearDown() override {
        if (!bus.IsRunning())
            return;
        menu.reset();
        GuiTest::TearDown();
        // The next test starts its own desktop, with the light scheme again.
        os::Desktop::Shutdown();
    }

    void OpenEditorAndMenu() {
        editor = Open({100, 100, 299, 199}, "editor");
        auto* layout = new os::LayoutView(editor->GetBounds(), "layout");
        layout->AddChild(new os::StringView({10, 10, 150, 30}, "label", "Programs:"));
        editor->AddChild(layout);
        Show(editor);
        menu = std::make_unique<os::Menu>(os::Rect(0, 0, 10, 10), "", os::ITEMS_IN_COLUMN);
        menu->AddItem("Settings...", new os::Message(1));
        menu->AddItem("About...", new os::Message(2));
        menu->Open({600, 300});
        Idle();
        ASSERT_TRUE(menu->IsOpen());
    }

    // The editor's background (its corner, away from the label) and the menu's (its left
    // margin, inside the border).
    uint32_t EditorPixel() { return os::test::PixelAt(*display->Screenshot(), 102, 195); }
    uint32_t MenuPixel() {
        os::Rect frame = display->GetSurfaceFrame(menu->GetPopup()->GetSurface());
        return os::test::PixelAt(*display->Screenshot(), int(frame.left) + 2, int(frame.top) + 4);
    }
    static uint32_t Expected(ColorScheme scheme, os::default_color_t entry) {
        return os::test::Pixel(os::GetPalette(scheme)[entry]);
    }

    // Waits for the switch to `scheme`, and for the windows to have repainted in it.
    void ExpectPainted(ColorScheme scheme) {
        ASSERT_TRUE(os::Desktop::Get().WaitForColorScheme(scheme, WAIT));
        Idle();
        EXPECT_EQ(EditorPixel(), Expected(scheme, os::COL_NORMAL));
        EXPECT_EQ(MenuPixel(), Expected(scheme, os::COL_MENU_BACKGROUND));
    }

    ConfigFolder config;
    colours::PrivateBus bus;
    os::Window* editor = nullptr;
    std::unique_ptr<os::Menu> menu;
};

TEST_F(FollowedColours, ThePortalsPreferenceRepaintsOpenWindowsWhenItChanges) {
    // GTK's settings say dark; they count only while the portal has no preference.
    config.WriteGtk("3.0", "[Settings]\ngtk-application-prefer-dark-theme=true\n");
    colours::Portal portal(2);
    ASSERT_TRUE(portal.IsReady());
    ASSERT_NO_FATAL_FAILURE(OpenEditorAndMenu());
    EXPECT_EQ(MenuPixel(), Expected(ColorScheme::Light, os::COL_MENU_BACKGROUND));

    os::Desktop::Get().FollowDesktopColours();
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Light));
    ASSERT_TRUE(portal.Change(1));
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Dark));
    ASSERT_TRUE(portal.Change(2));
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Light));
    ASSERT_TRUE(portal.Change(0)); // no preference: GTK's settings decide
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Dark));
}

TEST_F(FollowedColours, AnOlderPortalIsReadThroughRead) {
    colours::Portal portal(1, true);
    ASSERT_TRUE(portal.IsReady());
    ASSERT_NO_FATAL_FAILURE(OpenEditorAndMenu());
    os::Desktop::Get().FollowDesktopColours();
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Dark));
    ASSERT_TRUE(portal.Change(2));
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Light));
}

TEST_F(FollowedColours, WithoutAPortalGtksSettingsDecide) {
    config.WriteGtk("4.0", "[Settings]\ngtk-application-prefer-dark-theme=1\n");
    ASSERT_NO_FATAL_FAILURE(OpenEditorAndMenu());
    os::Desktop::Get().FollowDesktopColours();
    ASSERT_NO_FATAL_FAILURE(ExpectPainted(ColorScheme::Dark));
}

TEST(NoSessionBus, TheSettingsFilesStillCount) {
    ConfigFolder config;
    config.WriteGtk("3.0", "[Settings]\ngtk-application-prefer-dark-theme=1\n");
    std::optional<std::string> old;
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        old = address;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    std::vector<ColorScheme> applied;
    {
        DesktopColours colours("", [&](ColorScheme scheme) { applied.push_back(scheme); });
        EXPECT_TRUE(colours.WaitFor(ColorScheme::Dark, WAIT));
    }
    EXPECT_EQ(applied, std::vector<ColorScheme>{ColorScheme::Dark});
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", old->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
