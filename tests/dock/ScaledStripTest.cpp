// The strip on a desktop that draws everything twice as large: twice as high on the display,
// with the space it reserves, and the plug-in's view at its place of an ordinary screen.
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
        os::Desktop::Shutdown();
        os::Desktop::Initialize(std::make_unique<os::HeadlessDisplay>(kScreen, 2.0));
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
    os::SurfaceParams StripSpec() {
        os::HeadlessDisplay& display = *os::Desktop::GetHeadless();
        for (os::surface_id surface : display.GetStacking())
            if (display.GetSurfaceSpec(surface).name == "dock")
                return display.GetSurfaceSpec(surface);
        ADD_FAILURE() << "no strip on the display";
        return {};
    }
    std::unique_ptr<DockHost> host;
};

TEST_F(ScaledStrip, IsSixtyDisplayPixelsHighAlongEitherEdge) {
    struct Case {
        DockEdge edge;
        os::Rect frame;
    };
    const Case cases[] = {
        {DockEdge::Top, {0, 0, 1279, 59}},
        {DockEdge::Bottom, {0, 740, 1279, 799}},
    };
    for (const Case& c : cases) {
        Start(c.edge);
        os::SurfaceParams strip = StripSpec();
        EXPECT_EQ(strip.frame, c.frame);
        EXPECT_EQ(strip.strut, 60);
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
    host->GetWindow()->Lock();
    std::vector<os::View*> views = host->GetWindow()->GetPluginViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->GetFrame(), os::Rect(4, 0, 27, 23));
    host->GetWindow()->Unlock();
}

} // namespace
