// The fixture of the X11 backend tests: an X11Display on the program's Xvfb, started with a
// recording sink, and a probe connection to look at what it did.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "RecordingSink.h"
#include "XProbe.h"
#include "XvfbServer.h"
#include "display/x11/X11Display.h"

class X11DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server = SharedXvfb(&why);
        if (!server)
            GTEST_SKIP() << why;
        display = std::make_unique<os::X11Display>(server->GetDisplay().c_str());
        display->Start(&sink);
        probe = std::make_unique<XProbe>(server->GetDisplay());
    }

    void TearDown() override {
        if (display)
            display->Stop();
    }

    // A surface of `flags` over `frame`, shown and exposed (so it can be drawn and read).
    os::surface_id ShowSurface(const os::Rect& frame, uint32_t flags = os::SURFACE_TOP_LEVEL,
                               const char* title = "test") {
        os::SurfaceParams params;
        params.frame = frame;
        params.title = title;
        params.flags = flags;
        os::surface_id id = display->CreateSurface(params);
        display->ShowSurface(id, true);
        auto exposed =
            sink.WaitFor(SinkEvent::EXPOSED, [id](const SinkEvent& e) { return e.surface == id; });
        EXPECT_TRUE(exposed) << "the surface was never exposed";
        return id;
    }

    xcb_window_t WindowOf(os::surface_id id) const { return display->GetWindowOf(id); }

    XvfbServer* server = nullptr;
    RecordingSink sink;
    std::unique_ptr<os::X11Display> display;
    std::unique_ptr<XProbe> probe;
};
