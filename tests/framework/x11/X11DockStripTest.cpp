// What window managers read from the Dock's windows: the strip's place and fixed size, the
// strip kept at its edge when someone moves it or the screen changes size, dialogs that
// belong to the window that opened them, and the application's icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "X11Fixture.h"
#include "display/x11/X11Surface.h"
#include "graphics/Bitmap.h"

using ::testing::ElementsAre;

namespace {

// WM_NORMAL_HINTS flags (ICCCM).
constexpr uint32_t US_POSITION = 1, P_POSITION = 4, P_SIZE = 8, P_MIN_SIZE = 16, P_MAX_SIZE = 32;

os::SurfaceParams Strip(uint32_t edge, const os::Rect& frame) {
    os::SurfaceParams params;
    params.frame = frame;
    params.title = "Dock";
    params.flags = edge;
    params.strut = int(frame.Height()) + 1;
    return params;
}

class X11DockStripTest : public X11DisplayTest {
protected:
    os::surface_id ShowStrip(uint32_t edge, const os::Rect& frame) {
        os::surface_id id = display->CreateSurface(Strip(edge, frame));
        display->ShowSurface(id, true);
        display->Sync();
        return id;
    }
    // Moves a window as a window manager would and returns where it is once the strip's
    // backend has answered: the probe sees every ConfigureNotify of the window, in order.
    void Move(xcb_window_t window, int x, int y) {
        uint32_t place[] = {uint32_t(x), uint32_t(y)};
        xcb_configure_window(probe->Get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             place);
        xcb_flush(probe->Get());
    }
    // The next ConfigureNotify of `window` the probe sees; y = -1 when none comes.
    std::pair<int, int> NextPlace(xcb_window_t window) {
        for (;;) {
            EventPointer event = probe->WaitForEvent(XCB_CONFIGURE_NOTIFY);
            if (!event)
                return {-1, -1};
            auto* notify = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
            if (notify->window == window)
                return {notify->x, notify->y};
        }
    }
    void Watch(xcb_window_t window) {
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(probe->Get(), window, XCB_CW_EVENT_MASK, &mask);
        probe->Sync();
    }
};

TEST_F(X11DockStripTest, StripAsksForItsPlaceAndAFixedSize) {
    // Without a position a window manager places the strip as it likes (openbox centred
    // it); without a fixed size some stretch it.
    struct Case {
        uint32_t edge;
        os::Rect frame;
    };
    for (const Case& c : {Case{os::SURFACE_DOCK_TOP, os::Rect(0, 0, 1023, 29)},
                          Case{os::SURFACE_DOCK_BOTTOM, os::Rect(0, 738, 1023, 767)}}) {
        os::surface_id id = display->CreateSurface(Strip(c.edge, c.frame));
        display->Sync();
        std::vector<uint32_t> hints = probe->GetValues(WindowOf(id), "WM_NORMAL_HINTS");
        ASSERT_EQ(hints.size(), 18u);
        const uint32_t wanted = US_POSITION | P_POSITION | P_SIZE | P_MIN_SIZE | P_MAX_SIZE;
        EXPECT_EQ(hints[0] & wanted, wanted);
        EXPECT_THAT(std::vector<uint32_t>(hints.begin() + 1, hints.begin() + 9),
                    ElementsAre(0, uint32_t(c.frame.top), 1024, 30, 1024, 30, 1024, 30));
    }
}

TEST_F(X11DockStripTest, HintedPlaceFollowsTheWindowWhereverTheWindowSystemPutsIt) {
    // An alert is made at the corner, sized to its text, then centred before it is shown:
    // a window manager reading the hints must find the centre.
    for (uint32_t flags : {uint32_t(os::SURFACE_DOCK_BOTTOM), uint32_t(os::SURFACE_TOP_LEVEL)}) {
        os::surface_id id = display->CreateSurface(Strip(flags, {0, 0, 199, 99}));
        display->SetSurfaceFrame(id, {0, 0, 361, 135});
        display->SetSurfaceFrame(id, {460, 352, 821, 487});
        display->Sync();
        std::vector<uint32_t> hints = probe->GetValues(WindowOf(id), "WM_NORMAL_HINTS");
        ASSERT_EQ(hints.size(), 18u);
        EXPECT_THAT(std::vector<uint32_t>(hints.begin() + 1, hints.begin() + 5),
                    ElementsAre(460, 352, 362, 136));
    }
}

TEST_F(X11DockStripTest, StripMovedElsewhereGoesBackToItsEdge) {
    os::surface_id id = ShowStrip(os::SURFACE_DOCK_BOTTOM, os::Rect(0, 738, 1023, 767));
    xcb_window_t window = WindowOf(id);
    Watch(window);
    Move(window, 0, 369); // where openbox put a strip it placed itself
    EXPECT_EQ(NextPlace(window), std::make_pair(0, 369));
    EXPECT_EQ(NextPlace(window), std::make_pair(0, 738)) << "the strip was not put back";
    display->Sync();
    EXPECT_EQ(sink.Count(SinkEvent::CONFIGURED), 0) << "the undone move was reported";
}

TEST_F(X11DockStripTest, WindowManagerThatInsistsWinsAfterAFewTries) {
    // Fighting a window manager that keeps moving the strip would never end.
    os::surface_id id = ShowStrip(os::SURFACE_DOCK_TOP, os::Rect(0, 0, 1023, 29));
    xcb_window_t window = WindowOf(id);
    Watch(window);
    for (int putBack = 0; putBack < os::x11::X11Surface::MAX_PUT_BACKS; ++putBack) {
        Move(window, 0, 30);
        ASSERT_EQ(NextPlace(window), std::make_pair(0, 30));
        ASSERT_EQ(NextPlace(window), std::make_pair(0, 0)) << "put back " << putBack;
    }
    Move(window, 0, 30);
    auto configured = sink.WaitFor(SinkEvent::CONFIGURED);
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->rect, os::Rect(0, 30, 1023, 59));
}

TEST_F(X11DockStripTest, NewScreenSizeMovesTheStripToTheNewEdge) {
    os::surface_id bottom = ShowStrip(os::SURFACE_DOCK_BOTTOM, os::Rect(0, 738, 1023, 767));
    os::surface_id top = ShowStrip(os::SURFACE_DOCK_TOP, os::Rect(0, 0, 1023, 29));
    // Xvfb cannot change its size, so the probe sends what the server sends the root's
    // listeners when RandR resizes the screen.
    xcb_configure_notify_event_t resized{};
    resized.response_type = XCB_CONFIGURE_NOTIFY;
    resized.event = resized.window = probe->GetRoot();
    resized.width = 800;
    resized.height = 600;
    xcb_send_event(probe->Get(), 0, probe->GetRoot(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&resized));
    xcb_flush(probe->Get());
    auto first = sink.WaitFor(SinkEvent::CONFIGURED);
    auto second = sink.WaitFor(SinkEvent::CONFIGURED);
    ASSERT_TRUE(first && second);
    std::map<os::surface_id, os::Rect> frames{{first->surface, first->rect},
                                              {second->surface, second->rect}};
    EXPECT_EQ(frames[bottom], os::Rect(0, 570, 799, 599));
    EXPECT_EQ(frames[top], os::Rect(0, 0, 799, 29));
    EXPECT_EQ(display->GetScreenSize(), os::IPoint(800, 600));
    display->Sync();
    EXPECT_EQ(probe->GetValues(WindowOf(bottom), "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 799}));
    std::vector<uint32_t> hints = probe->GetValues(WindowOf(bottom), "WM_NORMAL_HINTS");
    ASSERT_EQ(hints.size(), 18u);
    EXPECT_THAT(std::vector<uint32_t>(hints.begin() + 1, hints.begin() + 5),
                ElementsAre(0, 570, 800, 30));
}

// Another panel on the strip's edge, as a window manager lists it: the strip goes beyond
// its band and follows it as its strut changes and as it leaves the list.
TEST_F(X11DockStripTest, StripGoesBesideAnotherPanelAndFollowsIt) {
    xcb_connection_t* c = probe->Get();
    xcb_window_t panel = probe->MakeWindow(0);
    auto setValues = [&](xcb_window_t window, const char* property, xcb_atom_t type,
                         const std::vector<uint32_t>& values) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, probe->Atom(property), type, 32,
                            uint32_t(values.size()), values.data());
    };
    setValues(panel, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM,
              {probe->Atom("_NET_WM_WINDOW_TYPE_DOCK")});
    setValues(panel, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
              {0, 0, 40, 0, 0, 0, 0, 0, 0, 1023, 0, 0});
    setValues(probe->GetRoot(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {panel});
    probe->Sync();

    auto nextFrame = [&](os::surface_id id) {
        auto configured = sink.WaitFor(SinkEvent::CONFIGURED,
                                       [id](const SinkEvent& e) { return e.surface == id; });
        return configured ? configured->rect : os::Rect();
    };
    os::surface_id id = ShowStrip(os::SURFACE_DOCK_TOP, os::Rect(0, 0, 1023, 29));
    EXPECT_EQ(nextFrame(id), os::Rect(0, 40, 1023, 69)) << "the strip is not below the panel";
    display->Sync();
    EXPECT_EQ(probe->GetValues(WindowOf(id), "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 70, 0, 0, 0, 0, 0, 0, 1023, 0, 0}));

    // The panel grows, then leaves the window manager's list.
    setValues(panel, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
              {0, 0, 60, 0, 0, 0, 0, 0, 0, 1023, 0, 0});
    xcb_flush(c);
    EXPECT_EQ(nextFrame(id), os::Rect(0, 60, 1023, 89)) << "the strip did not follow the panel";
    setValues(probe->GetRoot(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {});
    xcb_flush(c);
    EXPECT_EQ(nextFrame(id), os::Rect(0, 0, 1023, 29)) << "the strip did not take the edge back";

    xcb_delete_property(c, probe->GetRoot(), probe->Atom("_NET_CLIENT_LIST"));
    xcb_destroy_window(c, panel);
    probe->Sync();
}

TEST_F(X11DockStripTest, DialogsBelongToTheWindowThatOpenedThem) {
    os::surface_id editor =
        display->CreateSurface(Strip(os::SURFACE_TOP_LEVEL, {100, 100, 599, 399}));
    struct Case {
        uint32_t flags;
        os::surface_id parent;
        const char* type;
        bool transient;
    };
    const Case cases[] = {
        {os::SURFACE_TOP_LEVEL | os::SURFACE_DIALOG, editor, "_NET_WM_WINDOW_TYPE_DIALOG", true},
        {os::SURFACE_TOP_LEVEL | os::SURFACE_DIALOG, 0, "_NET_WM_WINDOW_TYPE_DIALOG", false},
        {os::SURFACE_TOP_LEVEL, editor, "_NET_WM_WINDOW_TYPE_NORMAL", false},
        {os::SURFACE_POPUP, editor, "_NET_WM_WINDOW_TYPE_POPUP_MENU", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        os::SurfaceParams params = Strip(c.flags, {200, 200, 419, 299});
        params.parent = c.parent;
        os::surface_id id = display->CreateSurface(params);
        display->Sync();
        EXPECT_THAT(probe->GetAtomNames(WindowOf(id), "_NET_WM_WINDOW_TYPE"), ElementsAre(c.type));
        std::vector<uint32_t> transientFor = probe->GetValues(WindowOf(id), "WM_TRANSIENT_FOR");
        if (c.transient)
            EXPECT_THAT(transientFor, ElementsAre(WindowOf(editor)));
        else
            EXPECT_TRUE(transientFor.empty());
    }
}

TEST_F(X11DockStripTest, ManagedWindowsCarryTheApplicationIcon) {
    os::surface_id before = display->CreateSurface(Strip(os::SURFACE_TOP_LEVEL, {0, 0, 99, 99}));
    // Two pixels: opaque red, and half-transparent green (premultiplied: 0x80 green).
    os::Bitmap icon(2, 1);
    uint32_t pixels[] = {0xffff0000, 0x80008000};
    memcpy(icon.GetRaster(), pixels, sizeof pixels);
    display->SetApplicationIcon(&icon);
    os::surface_id after = display->CreateSurface(Strip(os::SURFACE_TOP_LEVEL, {0, 0, 99, 99}));
    os::surface_id strip = display->CreateSurface(Strip(os::SURFACE_DOCK_TOP, {0, 0, 1023, 29}));
    os::surface_id menu = display->CreateSurface(Strip(os::SURFACE_POPUP, {0, 0, 99, 99}));
    display->Sync();
    const std::vector<uint32_t> straight{2, 1, 0xffff0000, 0x8000ff00};
    EXPECT_EQ(probe->GetValues(WindowOf(before), "_NET_WM_ICON"), straight);
    EXPECT_EQ(probe->GetValues(WindowOf(after), "_NET_WM_ICON"), straight);
    EXPECT_TRUE(probe->GetValues(WindowOf(strip), "_NET_WM_ICON").empty());
    EXPECT_TRUE(probe->GetValues(WindowOf(menu), "_NET_WM_ICON").empty());
    display->SetApplicationIcon(nullptr);
    display->Sync();
    EXPECT_TRUE(probe->GetValues(WindowOf(before), "_NET_WM_ICON").empty());
}

} // namespace
