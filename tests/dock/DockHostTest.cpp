// The Dock's host logic in the test's own process, on the headless display: where the strip
// goes, how views are placed on it, plug-ins that fail, and withdrawing them all.
#include <gtest/gtest.h>

#include "display/headless/HeadlessDisplay.h"
#include "dock/DockHost.h"
#include "gui/Desktop.h"
#include "plugin/TestHome.h"

namespace {

// Runs a DockHost inside the test process on a headless display and looks at the result from both
// sides: the strip's surface on the display and the plug-in views in its window. A test calls
// Start first, then Load, which waits until the host and the desktop are idle so that the outcome
// can be read. From Start on, an observer collects the codes of the messages the host's app gets.
class DockHostTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::Home();
        testhome::ClearLists();
        os::Desktop::StartHeadless();
    }
    void TearDown() override {
        // The observer uses `posted` and `lock`, which are destroyed before `host`, so the host
        // has to be shut down here. After the shutdown test this is a second call, which Shutdown
        // must allow.
        if (host)
            host->Shutdown();
    }
    void Start(DockEdge edge = DockEdge::Top) {
        os::Desktop::StartHeadless();
        host = std::make_unique<DockHost>(os::Desktop::Get().GetScreenSize(), edge);
        host->Run();
        host->GetApp()->SetObserver([this](const os::Message& message) {
            std::lock_guard<std::mutex> hold(lock);
            posted.push_back(message.GetCode());
        });
    }
    void Load(const char* file) {
        std::string error;
        ASSERT_TRUE(host->Load(file, &error)) << error;
        Settle();
    }
    void Settle() {
        host->WaitIdle();
        os::Desktop::Get().WaitIdle();
    }
    os::HeadlessDisplay& Display() { return *os::Desktop::GetHeadless(); }
    os::SurfaceParams StripParams() {
        for (os::surface_id surface : Display().GetStacking())
            if (Display().GetSurfaceParams(surface).name == "dock")
                return Display().GetSurfaceParams(surface);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and empty parameters go back.
        ADD_FAILURE() << "no strip on the display";
        return {};
    }
    std::vector<os::Rect> ViewFrames() {
        std::vector<os::Rect> frames;
        // The views belong to the running window, so they are read under its lock and their frames
        // copied out for use after it.
        host->GetWindow()->Lock();
        for (os::View* view : host->GetWindow()->GetPluginViews())
            frames.push_back(view->GetFrame());
        host->GetWindow()->Unlock();
        return frames;
    }

    std::unique_ptr<DockHost> host;
    std::mutex lock;
    std::vector<int32_t> posted; // guarded by lock
};

TEST_F(DockHostTest, StripSpansTheTopEdgeAsADock) {
    Start();
    os::IPoint screen = os::Desktop::Get().GetScreenSize();
    os::SurfaceParams strip = StripParams();
    // Edges are inclusive: rows 0 to 29 are 30 pixels, the same 30 the strut reserves. At the
    // bottom of a screen 768 high the strip would run from 738 to 767.
    EXPECT_EQ(strip.frame, os::Rect(0, 0, float(screen.x - 1), 29));
    EXPECT_EQ(strip.flags & os::SURFACE_KIND_MASK, uint32_t(os::SURFACE_DOCK_TOP));
    EXPECT_EQ(strip.strut, 30);
}

TEST_F(DockHostTest, StripCanSitOnTheBottomEdge) {
    Start(DockEdge::Bottom);
    os::IPoint screen = os::Desktop::Get().GetScreenSize();
    os::SurfaceParams strip = StripParams();
    EXPECT_EQ(strip.frame,
              os::Rect(0, float(screen.y - 30), float(screen.x - 1), float(screen.y - 1)));
    EXPECT_EQ(strip.flags & os::SURFACE_KIND_MASK, uint32_t(os::SURFACE_DOCK_BOTTOM));
}

TEST_F(DockHostTest, ViewsSitSideBySideAtTheirPreferredSizes) {
    Start();
    Load(DAWNRUN_PLUGIN_FILE);
    Load(DAWNRUN_PLUGIN_FILE);
    // The first view covers columns 4 to 27, 24 pixels. Four columns stay free, 28 to 31, and the
    // second begins at 32. Loading the same file twice gives two views.
    EXPECT_EQ(ViewFrames(), (std::vector<os::Rect>{{4, 0, 27, 23}, {32, 0, 55, 23}}));
}

TEST_F(DockHostTest, PluginsThatFailAreReportedAndTheOthersStay) {
    Start();
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_FALSE(host->Load(BROKEN_THROWS_IN_INITIALIZE, &error));
    EXPECT_NE(error.find("no resources today"), std::string::npos) << error;
    EXPECT_FALSE(host->Load(BROKEN_NO_ENTRY, &error));
    EXPECT_NE(error.find("init_dock_plugin"), std::string::npos) << error;
    EXPECT_FALSE(host->Load("/nonexistent/plugin.so", &error));
    EXPECT_NE(error.find("cannot be loaded"), std::string::npos) << error;

    // Its view throws when attached and when pressed; the Dock reports both and goes on.
    Load(BROKEN_THROWS_IN_ATTACH);
    Load(DAWNRUN_PLUGIN_FILE);
    host->GetWindow()->Lock();
    // Index 0 is the view that throws: the three files refused above left no view behind, and the
    // working plug-in was loaded after it.
    os::Point onBroken = host->GetWindow()->GetPluginViews().at(0)->ConvertToScreen({2, 2});
    host->GetWindow()->Unlock();
    Display().Click(onBroken, 1);
    // The click must have been handled before the capture ends, or "press refused" would be
    // missing from the text.
    Settle();
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("attach refused"), std::string::npos) << reported;
    EXPECT_NE(reported.find("press refused"), std::string::npos) << reported;

    // A plug-in whose view throws still counts as loaded; only the three that Load refused are
    // left out.
    EXPECT_EQ(host->GetPlugins().size(), 2u);
    EXPECT_EQ(ViewFrames().size(), 2u);
    EXPECT_EQ(os::Desktop::Get().WaitIdle(), os::OK) << "the strip's window still runs";
}

TEST_F(DockHostTest, ShutdownWithdrawsEveryPluginAndTakesTheirViewsOff) {
    Start();
    Load(DAWNRUN_PLUGIN_FILE);
    Load(BROKEN_THROWS_IN_ATTACH); // never asks for its view's removal
    // Kept only to compare addresses after the shutdown; the window must not be used through it
    // any more.
    os::Window* strip = host->GetWindow();
    host->Shutdown();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), os::DOCK_REMOVE_VIEW), 1);
    for (os::Window* window : os::Desktop::Get().GetWindows())
        EXPECT_NE(window, strip) << "the strip's window is gone";
}

} // namespace
