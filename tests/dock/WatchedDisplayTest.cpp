// The Dock's wrapper of its display passes every question through: what the display says of
// itself reaches the plug-ins (the icon theme for the editors, the compositor's socket for
// window waits) as from the display itself.
#include <gtest/gtest.h>

#include "display/headless/HeadlessDisplay.h"
#include "dock/WatchedDisplay.h"

namespace {

// A display with answers of its own to the questions a headless one has no answer to.
class TalkativeDisplay : public os::HeadlessDisplay {
public:
    os::String GetIconThemeName() const override { return "Adwaita"; }
    os::String GetSocketName() const override { return "wayland-7"; }
    std::vector<os::DisplayMonitor> GetMonitors() const override {
        return {{"DP-2", os::Rect(0, 0, 1023, 599), true}};
    }
    os::status_t ClaimDisplayName(const os::String& name, os::String* why) override {
        *why = "claimed " + name.str();
        return os::E_EXISTS;
    }
};

TEST(WatchedDisplay, PassesEveryQuestionToTheDisplay) {
    WatchedDisplay watched(std::make_unique<TalkativeDisplay>(), [](const os::String&) {});
    EXPECT_EQ(watched.GetIconThemeName(), "Adwaita");
    EXPECT_EQ(watched.GetSocketName(), "wayland-7");
    std::vector<os::DisplayMonitor> monitors = watched.GetMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].name, "DP-2");
    EXPECT_EQ(monitors[0].frame, os::Rect(0, 0, 1023, 599));
    os::String why;
    EXPECT_EQ(watched.ClaimDisplayName("DOCK", &why), os::E_EXISTS);
    EXPECT_EQ(why, "claimed DOCK");
    EXPECT_EQ(watched.GetDescription(), os::HeadlessDisplay().GetDescription());
}

} // namespace
