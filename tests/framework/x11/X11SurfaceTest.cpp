/*
 * Drives the display's surface calls and checks the outcome from two sides: the probe, a second X
 * client, reads back window properties and attributes, while the sink receives the events the
 * display reports. The probe also plays window manager by configuring, reparenting and messaging
 * the display's windows. Requests on two connections have no order between them, so tests sync the
 * display before the probe looks and flush the probe before waiting on the sink. Rectangles
 * include their last column and row, so 10 to 309 is 300 pixels wide.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "X11Fixture.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

os::SurfaceParams Params(const os::Rect& frame, uint32_t flags, int strut = 0) {
    os::SurfaceParams params;
    params.frame = frame;
    params.title = "Dawnrun Settings";
    params.name = "dawnrun";
    params.className = "Dock";
    params.flags = flags;
    params.strut = strut;
    return params;
}

} // namespace

TEST_F(X11DisplayTest, TopLevelWindowCarriesTitleClassAndDeleteProtocol) {
    os::surface_id id =
        display->CreateSurface(Params(os::Rect(10, 20, 309, 219), os::SURFACE_TOP_LEVEL));
    display->Sync();
    xcb_window_t window = WindowOf(id);
    xcb_atom_t type;
    EXPECT_EQ(probe->GetBytes(window, "_NET_WM_NAME", &type), "Dawnrun Settings");
    EXPECT_EQ(type, probe->Atom("UTF8_STRING"));
    EXPECT_EQ(probe->GetBytes(window, "WM_NAME", &type), "Dawnrun Settings");
    EXPECT_EQ(type, XCB_ATOM_STRING);
    // WM_CLASS holds two strings, name then class, each ended by a null. The explicit length keeps
    // both: 7 + 1 + 4 + 1 = 13 bytes, where a plain literal would stop at the first null.
    EXPECT_EQ(probe->GetBytes(window, "WM_CLASS"), std::string("dawnrun\0Dock\0", 13));
    EXPECT_THAT(probe->GetAtomNames(window, "WM_PROTOCOLS"), ElementsAre("WM_DELETE_WINDOW"));
    EXPECT_FALSE(probe->IsOverrideRedirect(window));
    EXPECT_FALSE(probe->IsViewable(window)) << "a new surface is hidden";

    // A title beyond Latin-1 keeps its UTF-8 in WM_NAME too, and says so.
    display->SetSurfaceTitle(id, "Démarrage → ok");
    display->Sync();
    EXPECT_EQ(probe->GetBytes(window, "_NET_WM_NAME"), "Démarrage → ok");
    EXPECT_EQ(probe->GetBytes(window, "WM_NAME", &type), "Démarrage → ok");
    EXPECT_EQ(type, probe->Atom("UTF8_STRING"));
    // Without the arrow the title fits Latin-1 again, so WM_NAME must go back to STRING with é as
    // the single byte E9. This also shows that the type is chosen anew for each title, not kept
    // from the one before.
    display->SetSurfaceTitle(id, "Démarrage");
    display->Sync();
    EXPECT_EQ(probe->GetBytes(window, "WM_NAME", &type), "D\xe9marrage");
    EXPECT_EQ(type, XCB_ATOM_STRING);
}

TEST_F(X11DisplayTest, FixedSizeWindowsSayTheirSizeToTheWindowManager) {
    os::surface_id id = display->CreateSurface(
        Params(os::Rect(10, 20, 309, 219), os::SURFACE_TOP_LEVEL | os::SURFACE_NOT_RESIZABLE));
    display->Sync();
    // The property is 18 32-bit values: the first holds the flags saying which fields count, 5 and
    // 6 are the minimum width and height, 7 and 8 the maximum. Equal minimum and maximum are what
    // fixes the size, here 309 - 10 + 1 = 300 by 219 - 20 + 1 = 200.
    std::vector<uint32_t> hints = probe->GetValues(WindowOf(id), "WM_NORMAL_HINTS");
    ASSERT_EQ(hints.size(), 18u);
    EXPECT_EQ(hints[0] & (16 | 32), 16u | 32u); // minimum and maximum size
    EXPECT_THAT(std::vector<uint32_t>(hints.begin() + 5, hints.begin() + 9),
                ElementsAre(300, 200, 300, 200));
}

TEST_F(X11DisplayTest, DockStripReservesItsEdgeOnEveryDesktop) {
    struct Case {
        uint32_t flags;
        os::Rect frame;
        std::vector<uint32_t> strut;
        std::vector<uint32_t> partial;
    };
    // The partial form lists the left, right, top and bottom widths, then a first and last
    // position for each edge in the same order. A top strip therefore has its columns at 8 and 9,
    // a bottom one at 10 and 11.
    const Case cases[] = {
        {os::SURFACE_DOCK_TOP,
         os::Rect(0, 0, 1023, 31),
         {0, 0, 32, 0},
         {0, 0, 32, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        // Asked for part of the edge, a strip still lies along its monitor's whole width.
        {os::SURFACE_DOCK_BOTTOM,
         os::Rect(100, 740, 899, 767),
         {0, 0, 0, 28},
         {0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1023}},
    };
    for (const Case& c : cases) {
        // Height() is last row minus first, so the pixel count needs one more: 31 - 0 + 1 = 32 for
        // the top strip, 767 - 740 + 1 = 28 for the bottom one.
        int strut = int(c.frame.Height()) + 1;
        os::surface_id id = display->CreateSurface(Params(c.frame, c.flags, strut));
        display->Sync();
        xcb_window_t window = WindowOf(id);
        EXPECT_THAT(probe->GetAtomNames(window, "_NET_WM_WINDOW_TYPE"),
                    ElementsAre("_NET_WM_WINDOW_TYPE_DOCK"));
        EXPECT_EQ(probe->GetValues(window, "_NET_WM_STRUT"), c.strut);
        EXPECT_EQ(probe->GetValues(window, "_NET_WM_STRUT_PARTIAL"), c.partial);
        // All bits set is the window manager convention for a window shown on every desktop.
        EXPECT_THAT(probe->GetValues(window, "_NET_WM_DESKTOP"), ElementsAre(0xffffffffu));
        EXPECT_THAT(probe->GetAtomNames(window, "_NET_WM_STATE"),
                    ::testing::IsSupersetOf({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"}));
        EXPECT_FALSE(probe->IsOverrideRedirect(window));
    }
}

TEST_F(X11DisplayTest, DockStrutFollowsTheStripWhenItMoves) {
    os::surface_id id =
        display->CreateSurface(Params(os::Rect(0, 0, 511, 23), os::SURFACE_DOCK_TOP, 24));
    // A frame set after creation is taken as given, not widened to the monitor, so the reserved
    // columns must become 200 to 599.
    display->SetSurfaceFrame(id, os::Rect(200, 0, 599, 23));
    display->Sync();
    std::vector<uint32_t> partial = probe->GetValues(WindowOf(id), "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(partial.size(), 12u);
    EXPECT_EQ(partial[8], 200u);
    EXPECT_EQ(partial[9], 599u);
}

TEST_F(X11DisplayTest, PopupIsOverrideRedirectAndMappedAboveOthers) {
    os::surface_id below = ShowSurface(os::Rect(0, 0, 199, 199));
    os::surface_id popup = ShowSurface(os::Rect(50, 50, 149, 149), os::SURFACE_POPUP);
    xcb_window_t window = WindowOf(popup);
    EXPECT_TRUE(probe->IsOverrideRedirect(window));
    EXPECT_TRUE(probe->IsViewable(window));
    EXPECT_THAT(probe->GetAtomNames(window, "_NET_WM_WINDOW_TYPE"),
                ElementsAre("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
    // The root's children are in stacking order, bottom first.
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(probe->Get(), xcb_query_tree(probe->Get(), probe->GetRoot()), nullptr);
    ASSERT_NE(tree, nullptr);
    xcb_window_t* children = xcb_query_tree_children(tree);
    int count = xcb_query_tree_children_length(tree);
    auto position = [&](xcb_window_t w) {
        return std::find(children, children + count, w) - children;
    };
    EXPECT_GT(position(window), position(WindowOf(below)));
    // The reply is allocated by XCB and freed by the caller. `children` points into it, so this
    // has to come after the last call of `position`.
    free(tree);
}

TEST_F(X11DisplayTest, HiddenSurfaceIsUnmapped) {
    os::surface_id id = ShowSurface(os::Rect(0, 0, 99, 99));
    display->ShowSurface(id, false);
    display->Sync();
    EXPECT_FALSE(probe->IsViewable(WindowOf(id)));
    display->DestroySurface(id);
    display->Sync();
    EXPECT_EQ(WindowOf(id), 0u);
}

TEST_F(X11DisplayTest, MovesByOthersAreReportedAsTheNewFrame) {
    os::surface_id id = ShowSurface(os::Rect(10, 10, 109, 109));
    // Our own move is no news...
    display->SetSurfaceFrame(id, os::Rect(20, 30, 139, 109));
    display->Sync();
    // ... but one made by someone else (a window manager) is.
    uint32_t values[] = {300, 200, 150, 90};
    // XCB reads the values in the order of the mask's bits: x, y, width, height. At (300, 200)
    // with 150x90 pixels the last column is 449 and the last row 289.
    xcb_configure_window(probe->Get(), WindowOf(id),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(probe->Get());
    // No filter is given, so a report of the display's own move would be picked up here and fail
    // the rectangle check below.
    auto configured = sink.WaitFor(SinkEvent::CONFIGURED);
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->surface, id);
    EXPECT_EQ(configured->rect, os::Rect(300, 200, 449, 289));
}

TEST_F(X11DisplayTest, WindowManagerDeleteRequestAsksToClose) {
    os::surface_id id = ShowSurface(os::Rect(0, 0, 99, 99));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = WindowOf(id);
    message.type = probe->Atom("WM_PROTOCOLS");
    message.data.data32[0] = probe->Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window, which is the display, whatever events it selected.
    xcb_send_event(probe->Get(), 0, WindowOf(id), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(probe->Get());
    auto close = sink.WaitFor(SinkEvent::CLOSE);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->surface, id);
}

TEST_F(X11DisplayTest, DescriptionNamesTheDisplay) {
    EXPECT_EQ(display->GetDescription(), "X11 display " + server->GetDisplay());
    EXPECT_EQ(display->GetScreenSize(), os::IPoint(1024, 768));
}

TEST_F(X11DisplayTest, FramedWindowReportsItsPlaceOnTheScreen) {
    os::surface_id id = ShowSurface(os::Rect(10, 10, 109, 109));
    // Play window manager: put the window into a frame at (200, 150), 5 and 20 pixels in.
    xcb_connection_t* c = probe->Get();
    xcb_window_t frame = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, probe->GetRoot(), 200, 150, 300, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, frame);
    // The window's origin on the screen is now the frame's plus its offset inside: (200 + 5, 150 +
    // 20) = (205, 170).
    xcb_reparent_window(c, WindowOf(id), frame, 5, 20);
    xcb_flush(c);
    // A real ConfigureNotify of a framed window is relative to its frame.
    uint32_t size[] = {120, 80};
    xcb_configure_window(c, WindowOf(id), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(c);
    auto configured = sink.WaitFor(SinkEvent::CONFIGURED,
                                   [](const SinkEvent& e) { return e.rect.Width() == 119; });
    // The filter passes over reports that still have the old width: 120 pixels give Width() 119,
    // the original 100 give 99.
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->rect, os::Rect(205, 170, 324, 249));

    // The window manager's synthetic one after moving the frame is in root coordinates.
    xcb_configure_notify_event_t moved{};
    // The frame itself stays at (200, 150), so a position of (405, 320) can only come from this
    // event's own coordinates. Adding the frame's offset to them, or asking the server where the
    // window is, would give another rectangle.
    moved.response_type = XCB_CONFIGURE_NOTIFY;
    moved.event = moved.window = WindowOf(id);
    moved.x = 405;
    moved.y = 320;
    moved.width = 120;
    moved.height = 80;
    xcb_send_event(c, 0, WindowOf(id), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&moved));
    xcb_flush(c);
    configured = sink.WaitFor(SinkEvent::CONFIGURED);
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->rect, os::Rect(405, 320, 524, 399));
}

TEST_F(X11DisplayTest, UncoveredPixelsAreReportedAsOneExposedRectangle) {
    os::surface_id below = ShowSurface(os::Rect(0, 0, 299, 199));
    os::surface_id cover = ShowSurface(os::Rect(100, 50, 399, 149), os::SURFACE_POPUP);
    display->ShowSurface(cover, false);
    // The server keeps no copy of covered pixels: the window must present them again.
    auto exposed = sink.WaitFor(SinkEvent::EXPOSED,
                                [below](const SinkEvent& e) { return e.surface == below; });
    ASSERT_TRUE(exposed);
    // The popup covered columns 100 to 399, but the window below ends at 299, so only the overlap
    // is exposed.
    EXPECT_EQ(exposed->rect, os::Rect(100, 50, 299, 149));
}
