// The strip on a desktop that draws everything twice (or one and a half times) as large: that
// much higher on the display, with the space it reserves, still from edge to edge of the
// screen, and the plug-in's view at its place of an ordinary screen.
#include <gtest/gtest.h>

#include "display/headless/HeadlessDisplay.h"
#include "dock/DockHost.h"
#include "gui/Desktop.h"
#include "plugin/TestHome.h"

namespace {

constexpr os::IPoint kScreen{1280, 800}; // display pixels

class ScaledStrip : public testing::Test {
protected:
    void SetUp() override {
        testhome::Home();
        testhome::ClearLists();
        UseScale(2.0);
    }
    static void UseScale(double scale) {
        os::Desktop::Shutdown();
        os::Desktop::Initialize(std::make_unique<os::HeadlessDisplay>(kScreen, scale));
    }
    void TearDown() override {
        if (host)
            host->Shutdown();
        os::Desktop::Shutdown();
    }
    void Start(DockEdge edge) {
        host = std::make_unique<DockHost>(os::Desktop::Get().GetScreenSize(), edge);
        host->Run();
        host->WaitIdle();
        os::Desktop::Get().WaitIdle();
    }
    os::SurfaceParams StripParams() {
        os::HeadlessDisplay& display = *os::Desktop::GetHeadless();
        for (os::surface_id surface : display.GetStacking())
            if (display.GetSurfaceParams(surface).name == "dock")
                return display.GetSurfaceParams(surface);
        ADD_FAILURE() << "no strip on the display";
        return {};
    }
    std::unique_ptr<DockHost> host;
};

TEST_F(ScaledStrip, IsScaledInHeightAndCoversTheScreenFromEdgeToEdge) {
    struct Case {
        double scale;
        DockEdge edge;
        os::Rect frame;
        int strut;
    };
    // At 1.5 the screen is 853 1/3 by 533 1/3 pixels of the window system: the strip still
    // reaches the display's last column and, at the bottom, its last row.
    const Case cases[] = {
        {2.0, DockEdge::Top, {0, 0, 1279, 59}, 60},
        {2.0, DockEdge::Bottom, {0, 740, 1279, 799}, 60},
        {1.5, DockEdge::Top, {0, 0, 1279, 44}, 45},
        {1.5, DockEdge::Bottom, {0, 756, 1279, 799}, 44},
    };
    for (const Case& c : cases) {
        UseScale(c.scale);
        Start(c.edge);
        os::SurfaceParams strip = StripParams();
        EXPECT_EQ(strip.frame, c.frame) << c.scale;
        EXPECT_EQ(strip.strut, c.strut) << c.scale;
        host->Shutdown();
        host.reset();
    }
}

TEST_F(ScaledStrip, ThePluginsViewKeepsItsPlaceOfAnOrdinaryScreen) {
    Start(DockEdge::Top);
    std::string error;
    ASSERT_TRUE(host->Load(DAWNRUN_PLUGIN_FILE, &error)) << error;
    host->WaitIdle();
    os::Desktop::Get().WaitIdle();
    os::LooperLock locked(host->GetWindow()); // also when the assertion returns early
    std::vector<os::View*> views = host->GetWindow()->GetPluginViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->GetFrame(), os::Rect(4, 0, 27, 23));
}

} // namespace
