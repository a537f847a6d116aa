// Startup notification: the messages a click's launch sends to the root window, as another
// client of the server (a window manager, a panel) receives them.
#include <gtest/gtest.h>

#include <map>

#include "X11Fixture.h"
#include "display/x11/X11Connection.h"
#include "display/x11/X11StartupNotification.h"

namespace {

using os::x11::FormatStartupMessage;
using os::x11::SplitStartupMessage;
using os::x11::StartupField;

// Listens as a launch-feedback client does: property changes on the root window, which is
// where the messages are sent, pieced together by the window that sent them.
class StartupListener {
public:
    explicit StartupListener(XProbe& probe) : probe(probe) {
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(probe.Get(), probe.GetRoot(), XCB_CW_EVENT_MASK, &mask);
        probe.Sync();
        begin = probe.Atom("_NET_STARTUP_INFO_BEGIN");
        more = probe.Atom("_NET_STARTUP_INFO");
    }

    // The next whole message; empty when none comes in time.
    std::string Next() {
        while (EventPointer event = probe.WaitForEvent(XCB_CLIENT_MESSAGE)) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
            if (message->format != 8 || (message->type != begin && message->type != more))
                continue;
            std::string& text = partial[message->window];
            if (message->type == begin)
                text.clear();
            const char* bytes = reinterpret_cast<const char*>(message->data.data8);
            size_t length = strnlen(bytes, os::x11::STARTUP_PIECE_BYTES);
            text.append(bytes, length);
            if (length < os::x11::STARTUP_PIECE_BYTES) {
                std::string whole = text;
                partial.erase(message->window);
                return whole;
            }
        }
        return "";
    }

private:
    XProbe& probe;
    xcb_atom_t begin = 0, more = 0;
    std::map<xcb_window_t, std::string> partial;
};

} // namespace

TEST(StartupMessage, EveryValueIsQuotedWithItsQuotesAndBackslashesEscaped) {
    struct Case {
        const char* rule;
        std::vector<StartupField> fields;
        const char* expected;
    } cases[] = {
        {"plain values",
         {{"ID", "a/b_TIME5"}, {"SCREEN", "0"}},
         R"(new: ID="a/b_TIME5" SCREEN="0")"},
        {"spaces stay inside the quotes", {{"NAME", "Text Editor"}}, R"(new: NAME="Text Editor")"},
        {"quote and backslash", {{"NAME", R"(say "hi" \o/)"}}, R"(new: NAME="say \"hi\" \\o/")"},
        {"empty values are left out", {{"ICON", ""}, {"BIN", "xterm"}}, R"(new: BIN="xterm")"},
        {"UTF-8 passes unchanged", {{"NAME", "Rechner ü"}}, "new: NAME=\"Rechner ü\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStartupMessage("new", c.fields), c.expected) << c.rule;
}

TEST(StartupMessage, PiecesCarryTheClosingNulAndNothingAfterIt) {
    // A message of 19 bytes fits one piece with its nul; one of 20 needs a second piece that
    // holds the nul alone.
    struct Case {
        size_t length;
        size_t pieces;
    } cases[] = {{0, 1}, {19, 1}, {20, 2}, {21, 2}, {39, 2}, {40, 3}};
    for (const Case& c : cases) {
        std::string message(c.length, 'x');
        auto pieces = SplitStartupMessage(message);
        ASSERT_EQ(pieces.size(), c.pieces) << c.length;
        std::string joined;
        for (const auto& piece : pieces)
            joined.append(piece.data(), piece.size());
        EXPECT_EQ(joined.substr(0, c.length), message);
        EXPECT_EQ(joined.find_first_not_of('\0', c.length), std::string::npos)
            << "bytes after the message of " << c.length << " must be zero";
    }
}

TEST_F(X11DisplayTest, AClickLaunchAnnouncesItselfWithTheClickTimeAndEndsOnce) {
    if (!XvfbServer::IsInstalled("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    os::surface_id strip = ShowSurface(os::Rect(10, 10, 109, 39));
    ASSERT_EQ(server->Run({"xdotool", "mousemove", "40", "20", "click", "1"}), 0);
    auto press = sink.WaitFor(SinkEvent::UP);
    ASSERT_TRUE(press);

    StartupListener listener(*probe);
    os::LaunchFeedbackRequest request;
    request.name = "Text \"Editor\"";
    request.binary = "gedit";
    request.wmClass = "Gedit";
    request.surface = strip;
    std::unique_ptr<os::LaunchFeedback> launch = display->BeginLaunchFeedback(request);
    ASSERT_TRUE(launch);

    ASSERT_EQ(launch->GetEnvironment().size(), 1u);
    const std::string setting = launch->GetEnvironment()[0].str();
    ASSERT_EQ(setting.rfind("DESKTOP_STARTUP_ID=", 0), 0u) << setting;
    const std::string id = setting.substr(setting.find('=') + 1);
    // Window managers take the click's time from the id's end.
    EXPECT_TRUE(id.ends_with("_TIME" + std::to_string(press->time))) << id;
    EXPECT_EQ(id.find_first_of(" \"\\"), std::string::npos) << id;

    EXPECT_EQ(listener.Next(),
              "new: ID=\"" + id +
                  R"(" NAME="Text \"Editor\"" BIN="gedit" WMCLASS="Gedit" SCREEN="0")");
    launch->End();
    EXPECT_EQ(listener.Next(), "remove: ID=\"" + id + "\"");
    // Ending again, and the destruction, say nothing more: the next message is another's.
    launch->End();
    launch.reset();
    request.binary = "xterm";
    auto second = display->BeginLaunchFeedback(request);
    ASSERT_TRUE(second);
    std::string next = listener.Next();
    EXPECT_TRUE(next.starts_with("new: ")) << next;
    EXPECT_NE(next.find("BIN=\"xterm\""), std::string::npos) << next;
    EXPECT_EQ(next.find(id), std::string::npos) << "a second launch must have an id of its own";
}

TEST_F(X11DisplayTest, OwnLaunchIsNamedOnTheWindowAndReportedComplete) {
    os::surface_id strip = ShowSurface(os::Rect(10, 10, 109, 39));
    StartupListener listener(*probe);
    display->CompleteOwnLaunch({"launcher/dock/1-1-host_TIME42", ""}, strip);
    EXPECT_EQ(listener.Next(), R"(remove: ID="launcher/dock/1-1-host_TIME42")");
    EXPECT_EQ(probe->GetBytes(WindowOf(strip), "_NET_STARTUP_ID"), "launcher/dock/1-1-host_TIME42");

    // Started without one, there is nothing to say: the next message is one sent after it.
    display->CompleteOwnLaunch({"", "a-wayland-token"}, strip);
    display->Sync();
    os::x11::X11Connection other(server->GetDisplay().c_str());
    os::x11::SendStartupMessage(other, "remove: ID=\"after\"");
    EXPECT_EQ(listener.Next(), R"(remove: ID="after")");
}
