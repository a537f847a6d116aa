/*
 * Checks the X11 backend's clipboard from both sides, with the probe as a second X client. When
 * the display owns the text, Convert plays the foreign requestor and reads back the property the
 * owner wrote. When the probe owns the selection, OwnClipboard has to come before
 * GetClipboardText, and ServeOnce then answers the request which that call caused. ClipboardReply
 * carries the outcome from the callback to the test body under a lock. The last test hands over a
 * long text in pieces, each one sent when the requestor has deleted the one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "X11Fixture.h"

namespace {

// Collects one clipboard reply, which may come on another thread.
class ClipboardReply {
public:
    // The returned function keeps a bare pointer to this object, so the object has to outlive
    // every call of it. A second reply would overwrite the first.
    std::function<void(bool, const os::String&)> Callback() {
        return [this](bool ok, const os::String& text) {
            std::lock_guard guard(lock);
            result = std::make_pair(ok, text);
            arrived.notify_all();
        };
    }
    std::optional<std::pair<bool, os::String>> Wait() {
        std::unique_lock guard(lock);
        // The predicate is tested before sleeping, so a reply that came before Wait is not missed.
        // After five seconds without one the result stays empty, which differs from a reply whose
        // flag is false.
        arrived.wait_for(guard, std::chrono::seconds(5), [this] { return result.has_value(); });
        return result;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<std::pair<bool, os::String>> result;
};

class X11ClipboardTest : public X11DisplayTest {
protected:
    // Asks the CLIPBOARD owner for `target` as another client would; the property's bytes,
    // or nothing when the owner refused.
    std::optional<std::string> Convert(const char* target, xcb_atom_t* type = nullptr) {
        xcb_window_t requestor = probe->MakeWindow(0);
        xcb_convert_selection(probe->Get(), requestor, probe->Atom("CLIPBOARD"),
                              probe->Atom(target), probe->Atom("PROBE_TARGET"), XCB_CURRENT_TIME);
        // xcb buffers requests, and the owner cannot answer one that has not left this client.
        xcb_flush(probe->Get());
        EventPointer event = probe->WaitForEvent(XCB_SELECTION_NOTIFY);
        if (!event)
            return std::nullopt;
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
        // ICCCM reports a refusal as a SelectionNotify whose property is None.
        if (notify->property == XCB_ATOM_NONE)
            return std::nullopt;
        return probe->GetBytes(requestor, "PROBE_TARGET", type);
    }

    // Makes the probe the CLIPBOARD owner and answers the next request with `answer`.
    void ServeOnce(const std::function<void(const xcb_selection_request_event_t&)>& answer) {
        // The server sends SelectionRequest only to the selection's owner, so the test must have
        // called OwnClipboard already.
        EventPointer event = probe->WaitForEvent(XCB_SELECTION_REQUEST);
        // A failed ASSERT leaves only this function: the answer is not run, and the calling test
        // goes on.
        ASSERT_TRUE(event) << "nobody asked for the clipboard";
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
        xcb_flush(probe->Get());
    }

    xcb_window_t OwnClipboard() {
        xcb_window_t owner = probe->MakeWindow(0);
        xcb_set_selection_owner(probe->Get(), owner, probe->Atom("CLIPBOARD"), XCB_CURRENT_TIME);
        // The display asks over its own connection, so the new owner must be known to the server
        // before GetClipboardText is called.
        probe->Sync();
        return owner;
    }
};

} // namespace

TEST_F(X11ClipboardTest, OurTextReachesOtherClients) {
    display->SetClipboardText("Grüße from the dock");
    display->Sync(); // requests of two clients are ordered only by a round trip
    xcb_atom_t type;
    std::optional<std::string> text = Convert("UTF8_STRING", &type);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Grüße from the dock");
    EXPECT_EQ(type, probe->Atom("UTF8_STRING"));

    std::optional<std::string> targets = Convert("TARGETS");
    ASSERT_TRUE(targets);
    std::vector<std::string> names;
    // Each target is a 32-bit atom, so 8 bytes give two names. The bound keeps a cut-off last atom
    // from being read past the end.
    for (size_t i = 0; i + 4 <= targets->size(); i += 4)
        names.push_back(probe->AtomName(*reinterpret_cast<const uint32_t*>(targets->data() + i)));
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("TARGETS", "UTF8_STRING"));

    EXPECT_FALSE(Convert("image/png")) << "targets we do not have are refused";

    // Our own text comes back without asking the server.
    ClipboardReply reply;
    display->GetClipboardText(reply.Callback());
    auto result = reply.Wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first);
    EXPECT_EQ(result->second, "Grüße from the dock");
}

TEST_F(X11ClipboardTest, OtherClientsTextIsFetched) {
    OwnClipboard();
    ClipboardReply reply;
    display->GetClipboardText(reply.Callback());
    ServeOnce([this](const xcb_selection_request_event_t& request) {
        EXPECT_EQ(request.target, probe->Atom("UTF8_STRING"));
        std::string text = "/usr/bin/xterm -e top";
        // The property is written before the notification, because the requestor reads it as soon
        // as it is notified.
        xcb_change_property(probe->Get(), XCB_PROP_MODE_REPLACE, request.requestor,
                            request.property, probe->Atom("UTF8_STRING"), 8, uint32_t(text.size()),
                            text.data());
        probe->NotifySelection(request, request.property);
    });
    auto result = reply.Wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first);
    EXPECT_EQ(result->second, "/usr/bin/xterm -e top");
}

TEST_F(X11ClipboardTest, RefusedRequestRepliesWithNoText) {
    OwnClipboard();
    ClipboardReply reply;
    display->GetClipboardText(reply.Callback());
    ServeOnce([this](const xcb_selection_request_event_t& request) {
        probe->NotifySelection(request, XCB_ATOM_NONE);
    });
    auto result = reply.Wait();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->first);
    EXPECT_EQ(result->second, "");
}

TEST_F(X11ClipboardTest, LargeTextArrivesInIncrementalPieces) {
    OwnClipboard();
    std::string text;
    // The numbered lines make a lost or swapped piece visible in the final comparison. The loop
    // stops at 300003 bytes.
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + std::to_string(i) + "\n";
    ClipboardReply reply;
    display->GetClipboardText(reply.Callback());
    xcb_selection_request_event_t request{};
    // The request is copied out because the event it lives in belongs to ServeOnce, while the
    // transfer goes on after that returns.
    ServeOnce([&](const xcb_selection_request_event_t& r) { request = r; });
    // Watch the requestor's property: each deletion asks for the next piece.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the notification goes out: the requestor may delete the property right after
    // it, and that event would be missed.
    xcb_change_window_attributes(probe->Get(), request.requestor, XCB_CW_EVENT_MASK, &mask);
    auto size = uint32_t(text.size());
    xcb_change_property(probe->Get(), XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                        probe->Atom("INCR"), 32, 1, &size);
    probe->NotifySelection(request, request.property);
    xcb_flush(probe->Get());
    auto waitForDeletion = [&] {
        for (;;) {
            EventPointer event = probe->WaitForEvent(XCB_PROPERTY_NOTIFY);
            if (!event)
                return false;
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            // The probe's own writes raise PropertyNotify too, with another state, and must not
            // count as a request for more.
            if (notify->atom == request.property && notify->state == XCB_PROPERTY_DELETE)
                return true;
        }
    };
    const size_t piece = 65536;
    for (size_t at = 0; at <= text.size(); at += piece) {
        // The first deletion is of the INCR announcement, the later ones of the piece before.
        // Writing sooner would replace data not yet read.
        ASSERT_TRUE(waitForDeletion()) << "the requestor stopped reading at " << at;
        // The last round sends the empty piece that ends the transfer.
        auto length = uint32_t(std::min(piece, text.size() - std::min(at, text.size())));
        xcb_change_property(probe->Get(), XCB_PROP_MODE_REPLACE, request.requestor,
                            request.property, probe->Atom("UTF8_STRING"), 8, length,
                            text.data() + std::min(at, text.size()));
        xcb_flush(probe->Get());
    }
    // The loop sends the empty end piece only when the size is an exact multiple of the piece.
    // Here its rounds start at 0, 65536, 131072, 196608 and 262144, the last one carrying 37859
    // bytes, so the end is sent separately.
    if (text.size() % piece != 0) {
        ASSERT_TRUE(waitForDeletion());
        xcb_change_property(probe->Get(), XCB_PROP_MODE_REPLACE, request.requestor,
                            request.property, probe->Atom("UTF8_STRING"), 8, 0, "");
        xcb_flush(probe->Get());
    }
    auto result = reply.Wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first);
    EXPECT_EQ(result->second.size(), text.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print both long texts.
    EXPECT_TRUE(result->second == text);
}
