// Drops from another program's drag onto the Dock's strip, over XDND on a real X server.
#include "X11Fixture.h"
#include "XdndSource.h"
#include "display/x11/X11DropTarget.h"

namespace {

class X11DropTest : public X11DisplayTest {
protected:
    os::surface_id ShowStrip() {
        // The strip is 300 by 30 pixels at the screen's origin, so a drop point such as (40,12) is
        // the same in screen and strip coordinates.
        return ShowSurface(os::Rect(0, 0, 299, 29), os::SURFACE_DOCK_TOP, "strip");
    }
};

TEST_F(X11DropTest, OnlyTheDockStripIsXdndAware) {
    os::surface_id strip = ShowStrip();
    os::surface_id window = ShowSurface(os::Rect(100, 100, 199, 199));
    // The property's value is the XDND protocol version the window supports.
    EXPECT_EQ(probe->GetValues(WindowOf(strip), "XdndAware"), std::vector<uint32_t>{5});
    xcb_atom_t type = 0;
    // For a property that does not exist the server reports the type None, which tells it from an
    // empty one.
    probe->GetValues(WindowOf(window), "XdndAware", &type);
    EXPECT_EQ(type, xcb_atom_t(XCB_ATOM_NONE));
}

TEST_F(X11DropTest, AUriListDropReachesTheSinkAndTheSourceHearsItWasTaken) {
    os::surface_id strip = ShowStrip();
    XdndSource source(server->GetDisplay());
    // In text/uri-list a line starting with # is a comment and CRLF ends each line, so these three
    // lines hold two URIs. The %20 reaches the sink undecoded.
    const std::string uris =
        "# a comment\r\nfile:///usr/bin/xterm\r\nfile:///tmp/a%20b.desktop\r\n";
    // More than three types: the target reads them from XdndTypeList.
    for (const std::vector<std::string>& types :
         {std::vector<std::string>{"text/uri-list"},
          std::vector<std::string>{"text/plain", "UTF8_STRING", "TEXT", "text/uri-list"}}) {
        XdndSource::Outcome outcome = source.Drop(WindowOf(strip), 40, 12, types, uris);
        EXPECT_TRUE(outcome.statusSeen);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(outcome.asked);
        EXPECT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.finishedAccepted);
        auto dropped = sink.WaitFor(SinkEvent::DROPPED);
        ASSERT_TRUE(dropped);
        EXPECT_EQ(dropped->surface, strip);
        EXPECT_EQ(dropped->where, os::Point(40, 12));
        EXPECT_EQ(dropped->uris,
                  (std::vector<os::String>{"file:///usr/bin/xterm", "file:///tmp/a%20b.desktop"}));
    }
}

TEST_F(X11DropTest, ASourceWithoutAUriListIsRefused) {
    os::surface_id strip = ShowStrip();
    XdndSource source(server->GetDisplay());
    XdndSource::Outcome outcome =
        source.Drop(WindowOf(strip), 40, 12, {"text/plain", "UTF8_STRING"}, "hello");
    EXPECT_TRUE(outcome.statusSeen);
    EXPECT_FALSE(outcome.accepted);
    // A refused drag's data is not requested, yet the source still hears that the drop is over.
    EXPECT_FALSE(outcome.asked);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finishedAccepted);
    // Another drag still works afterwards: the refused one left nothing behind.
    EXPECT_TRUE(
        source.Drop(WindowOf(strip), 5, 5, {"text/uri-list"}, "file:///bin/sh\n").finishedAccepted);
    auto dropped = sink.WaitFor(SinkEvent::DROPPED);
    ASSERT_TRUE(dropped);
    // The list above ended in a bare line feed, which must work as well as CRLF.
    EXPECT_EQ(dropped->uris, std::vector<os::String>{"file:///bin/sh"});
    // One in total, so the refused drag delivered nothing to the sink.
    EXPECT_EQ(sink.Count(SinkEvent::DROPPED), 1);
}

} // namespace
