/*
 * Drives the X server with xdotool and checks what the display reports to its recording sink for
 * pointer, button, wheel, keyboard, grab and focus input. The fixture shows one surface, and the
 * tests then act through xdotool or the probe, both clients apart from the display under test.
 * They wait on the sink before comparing, because events arrive asynchronously. Pointer, buttons,
 * modifiers, grabs and keymap are state of the server itself, so a test that changes them has to
 * put the pointer where it needs it and release what it holds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "X11Fixture.h"
#include "gui/DoubleClick.h"
#include "gui/View.h"

namespace {

class X11InputTest : public X11DisplayTest {
protected:
    void SetUp() override {
        X11DisplayTest::SetUp();
        // A skip in the base class returns only from the base SetUp. Without this check the code
        // below would go on with no server and a null display.
        if (IsSkipped())
            return;
        if (!XvfbServer::IsInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
        // Start from the empty root, so the first move into the surface is a crossing.
        ASSERT_EQ(Xdotool({"mousemove", "1000", "700"}), 0);
        // Rect edges are inclusive, so this covers x 100 to 299 and y 100 to 249. The points the
        // tests use for this surface, such as (120, 140) and (150, 130), lie inside it.
        surface = ShowSurface(os::Rect(100, 100, 299, 249));
    }

    int Xdotool(std::vector<std::string> arguments) {
        // The vector is taken by value, so the program name can be put in front without touching
        // the caller's list. Callers compare the result with 0 to know the command worked.
        arguments.insert(arguments.begin(), "xdotool");
        return server->Run(arguments);
    }

    // Gives the surface the keyboard and waits until the server says it has it.
    void Focus() {
        display->SetFocus(surface);
        auto focus = sink.WaitFor(SinkEvent::FOCUS, [this](const SinkEvent& e) {
            return e.surface == surface && e.focused;
        });
        // ASSERT_TRUE returns without a value when it fails, so this helper has to stay void.
        ASSERT_TRUE(focus);
    }

    os::surface_id surface = 0;
};

// Maps DOWN to UP and every other kind to KEY_UP, so it is meaningful only for DOWN and KEY_DOWN.
SinkEvent::Kind Opposite(SinkEvent::Kind kind) {
    return kind == SinkEvent::DOWN ? SinkEvent::UP : SinkEvent::KEY_UP;
}

} // namespace

TEST_F(X11InputTest, PointerMovesArriveInScreenCoordinates) {
    ASSERT_EQ(Xdotool({"mousemove", "150", "130"}), 0);
    // The predicate passes over motion reported at other points and accepts only the exact root
    // position. Relative to the surface the same point would be (50, 30), which would not match.
    auto moved = sink.WaitFor(SinkEvent::MOVED,
                              [](const SinkEvent& e) { return e.where == os::Point(150, 130); });
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->surface, surface);
    EXPECT_EQ(moved->buttons, 0u);

    // Leaving for the bare root is reported once, as leaving.
    ASSERT_EQ(Xdotool({"mousemove", "600", "600"}), 0);
    auto left = sink.WaitFor(SinkEvent::LEFT);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->surface, surface);
}

TEST_F(X11InputTest, MovingBetweenOurSurfacesIsNoLeaving) {
    // This surface starts at x 300, right after the first one's last column 299, so no strip of
    // bare root lies between them to be entered on the way from 290 to 310.
    os::surface_id other = ShowSurface(os::Rect(300, 100, 399, 249));
    ASSERT_EQ(Xdotool({"mousemove", "290", "120"}), 0);
    ASSERT_TRUE(sink.WaitFor(SinkEvent::MOVED,
                             [this](const SinkEvent& e) { return e.surface == surface; }));
    ASSERT_EQ(Xdotool({"mousemove", "310", "120"}), 0);
    ASSERT_TRUE(sink.WaitFor(SinkEvent::MOVED, [other](const SinkEvent& e) {
        return e.surface == other && e.where == os::Point(310, 120);
    }));
    // Counted only after the move on the other surface has arrived, since X sends the leave of the
    // old window before the enter of the new one.
    EXPECT_EQ(sink.Count(SinkEvent::LEFT), 0);
}

TEST_F(X11InputTest, ButtonsMapToThePrimarySecondaryAndTertiaryMasks) {
    struct Case {
        const char* xButton;
        uint32_t button;
    };
    // X numbers the middle button 2 and the right one 3, hence secondary is "3" and tertiary "2".
    const Case cases[] = {{"1", os::MOUSE_BUT_PRIMARY},
                          {"3", os::MOUSE_BUT_SECONDARY},
                          {"2", os::MOUSE_BUT_TERTIARY}};
    ASSERT_EQ(Xdotool({"mousemove", "120", "140"}), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(Xdotool({"click", c.xButton}), 0);
        auto down = sink.WaitFor(SinkEvent::DOWN);
        ASSERT_TRUE(down) << "button " << c.xButton;
        EXPECT_EQ(down->surface, surface);
        EXPECT_EQ(down->where, os::Point(120, 140));
        EXPECT_EQ(down->button, c.button);
        // The state in an X button event is the one just before it, so the pressed button must be
        // added here and the released one taken out below: a lone click gives its own mask, then
        // 0.
        EXPECT_EQ(down->buttons, c.button);
        auto up = sink.WaitFor(Opposite(SinkEvent::DOWN));
        ASSERT_TRUE(up);
        EXPECT_EQ(up->button, c.button);
        EXPECT_EQ(up->buttons, 0u);
    }
    // A second button pressed while the first is held shows both in the mask.
    ASSERT_EQ(Xdotool({"mousedown", "1", "mousedown", "3", "mouseup", "3", "mouseup", "1"}), 0);
    auto first = sink.WaitFor(SinkEvent::DOWN);
    auto second = sink.WaitFor(SinkEvent::DOWN);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->buttons, os::MOUSE_BUT_PRIMARY | os::MOUSE_BUT_SECONDARY);
    auto release = sink.WaitFor(SinkEvent::UP);
    ASSERT_TRUE(release);
    // Button 3 is let go first, so the first release must still show button 1 as held.
    EXPECT_EQ(release->buttons, os::MOUSE_BUT_PRIMARY);
}

// A double click is timed by the stamps, so they must be the server's own: presses a second
// apart are far outside the double-click time, and a release comes no earlier than its press.
TEST_F(X11InputTest, PressesCarryTheServersTimestamps) {
    ASSERT_EQ(Xdotool({"mousemove", "120", "140", "click", "1", "sleep", "1", "click", "1"}), 0);
    auto first = sink.WaitFor(SinkEvent::DOWN);
    auto firstUp = sink.WaitFor(SinkEvent::UP);
    auto second = sink.WaitFor(SinkEvent::DOWN);
    ASSERT_TRUE(first && firstUp && second);
    // Zero is X's CurrentTime, a placeholder and not a real stamp.
    EXPECT_NE(first->time, 0u);
    // With unsigned stamps, a release 5 ms before its press would wrap to 4294967291 and fail the
    // limit, so one comparison covers both order and distance.
    EXPECT_LT(firstUp->time - first->time, 1000u) << "the release is stamped before its press";
    // X stamps count milliseconds; the division brings the double-click constant to the same unit.
    EXPECT_GT(second->time - first->time, uint32_t(os::DOUBLE_CLICK_TIME / 1000));
}

TEST_F(X11InputTest, ClicksCarryTheHeldQualifiers) {
    // Ctrl+click and Shift+click in lists: a click tells which of them were held.
    struct Case {
        const char* key;
        uint32_t qualifiers;
    };
    const Case cases[] = {{"ctrl", os::QUAL_CTRL},
                          {"shift", os::QUAL_SHIFT},
                          {"alt", os::QUAL_ALT},
                          {"ctrl+shift", os::QUAL_CTRL | os::QUAL_SHIFT}};
    ASSERT_EQ(Xdotool({"mousemove", "120", "140"}), 0);
    for (const Case& c : cases) {
        // Key down, click and key up go in one run, so the modifier is held at the press and is
        // let go again before the next case. No keyboard focus is needed, as X puts the modifier
        // state into the button event itself.
        ASSERT_EQ(Xdotool({"keydown", c.key, "click", "1", "keyup", c.key}), 0);
        auto down = sink.WaitFor(SinkEvent::DOWN);
        ASSERT_TRUE(down) << c.key;
        EXPECT_EQ(down->qualifiers, c.qualifiers) << c.key;
    }
    // A last click with nothing held shows that no qualifier sticks from the cases before.
    ASSERT_EQ(Xdotool({"click", "1"}), 0);
    auto plain = sink.WaitFor(SinkEvent::DOWN);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->qualifiers, 0u);
}

TEST_F(X11InputTest, WheelButtonsScroll) {
    struct Case {
        const char* xButton;
        os::Point delta;
    };
    // X reports wheel notches as buttons 4 to 7. Up and left give -1, down and right give 1, each
    // on its own axis.
    const Case cases[] = {{"4", {0, -1}}, {"5", {0, 1}}, {"6", {-1, 0}}, {"7", {1, 0}}};
    ASSERT_EQ(Xdotool({"mousemove", "120", "140"}), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(Xdotool({"click", c.xButton}), 0);
        auto wheel = sink.WaitFor(SinkEvent::WHEEL);
        ASSERT_TRUE(wheel) << "button " << c.xButton;
        EXPECT_EQ(wheel->delta, c.delta) << "button " << c.xButton;
        EXPECT_EQ(wheel->surface, surface);
    }
    EXPECT_EQ(sink.Count(SinkEvent::DOWN), 0) << "wheel notches are no button presses";
}

TEST_F(X11InputTest, KeysArriveAsTextOrKeyNames) {
    struct Case {
        const char* key;
        const char* text;
        const char* rawText;
        uint32_t qualifiers;
    };
    // The text follows Shift but not Ctrl or Alt: ctrl+c gives "c", not a control character. The
    // raw text ignores Shift too, so shift+1 gives "!" with raw "1", which presumes a layout with
    // those two on one key. "Next" is X's name for Page Down.
    const Case cases[] = {
        {"a", "a", "a", 0},
        {"shift+a", "A", "a", os::QUAL_SHIFT},
        {"ctrl+c", "c", "c", os::QUAL_CTRL},
        {"alt+x", "x", "x", os::QUAL_ALT},
        {"shift+1", "!", "1", os::QUAL_SHIFT},
        {"Return", os::KEY_ENTER, os::KEY_ENTER, 0},
        {"Left", os::KEY_LEFT, os::KEY_LEFT, 0},
        {"Escape", os::KEY_ESCAPE, os::KEY_ESCAPE, 0},
        {"BackSpace", os::KEY_BACKSPACE, os::KEY_BACKSPACE, 0},
        {"Delete", os::KEY_DELETE, os::KEY_DELETE, 0},
        {"Next", os::KEY_PAGE_DOWN, os::KEY_PAGE_DOWN, 0},
        {"space", os::KEY_SPACE, os::KEY_SPACE, 0},
    };
    Focus();
    // Modifiers alone have no text and are no key presses of their own.
    ASSERT_EQ(Xdotool({"key", "shift", "ctrl"}), 0);
    // A key press wrongly reported for the lone modifiers above would be met by the first wait
    // here and fail the plain "a" case.
    for (const Case& c : cases) {
        ASSERT_EQ(Xdotool({"key", c.key}), 0);
        auto down = sink.WaitFor(SinkEvent::KEY_DOWN);
        ASSERT_TRUE(down) << c.key;
        EXPECT_EQ(down->surface, surface);
        EXPECT_EQ(down->text, c.text) << c.key;
        EXPECT_EQ(down->rawText, c.rawText) << c.key;
        EXPECT_EQ(down->qualifiers, c.qualifiers) << c.key;
        auto up = sink.WaitFor(Opposite(SinkEvent::KEY_DOWN));
        ASSERT_TRUE(up) << c.key;
        // Modifiers may be let go first, so only the unmodified text is certain.
        EXPECT_EQ(up->rawText, c.rawText) << c.key;
    }
}

TEST_F(X11InputTest, TextFollowsAChangedKeymap) {
    Focus();
    // Give a key without symbols a character the layout lacks, as xdotool or xmodmap would.
    xcb_connection_t* c = probe->Get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    uint8_t first = setup->min_keycode;
    // X keycodes lie between 8 and 255, so the count is at most 248 and fits the byte the request
    // takes.
    auto count = uint8_t(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    ASSERT_NE(map, nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    int perKey = map->keysyms_per_keycode;
    int spare = -1;
    // The reply holds perKey symbols for each keycode in turn, so row key starts at key * perKey
    // and stands for keycode first + key. With first = 8, row 240 is keycode 248. The search runs
    // down from the highest keycode and stops at the first row that is all zero.
    for (int key = count - 1; key >= 0 && spare < 0; --key) {
        if (std::all_of(syms + key * perKey, syms + (key + 1) * perKey,
                        [](xcb_keysym_t s) { return s == 0; }))
            spare = first + key;
    }
    // The symbols point into the reply, so it is freed only after the search, and before the
    // assertion that may leave the test.
    free(map);
    ASSERT_GE(spare, 0) << "no key without symbols";
    // The character fills every column of the key, so it comes out whatever shift level or group
    // is in effect.
    std::vector<xcb_keysym_t> eacute(size_t(perKey), 0x00e9);
    xcb_change_keyboard_mapping(c, 1, xcb_keycode_t(spare), uint8_t(perKey), eacute.data());
    // The new mapping must be in the server before xdotool, on its own connection, looks for a key
    // that has the symbol.
    probe->Sync();
    ASSERT_EQ(Xdotool({"key", "eacute"}), 0);
    auto down = sink.WaitFor(SinkEvent::KEY_DOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->text, "é");
    // The keymap belongs to the shared server, so the key is emptied again for the tests that
    // follow.
    std::vector<xcb_keysym_t> none(size_t(perKey), 0);
    xcb_change_keyboard_mapping(c, 1, xcb_keycode_t(spare), uint8_t(perKey), none.data());
    probe->Sync();
}

TEST_F(X11InputTest, PopupGrabTakesEveryPointerEvent) {
    os::surface_id popup = ShowSurface(os::Rect(400, 400, 499, 499), os::SURFACE_POPUP);
    ASSERT_EQ(display->GrabInput(popup), os::OK);
    // A click over the other surface still goes to the pop-up, in screen coordinates.
    ASSERT_EQ(Xdotool({"mousemove", "150", "150", "click", "1"}), 0);
    auto down = sink.WaitFor(SinkEvent::DOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->surface, popup);
    EXPECT_EQ(down->where, os::Point(150, 150));
    ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
    // Focus() was not called for the pop-up, so the key reaches it through the grab, which covers
    // the keyboard as well as the pointer.
    auto key = sink.WaitFor(SinkEvent::KEY_DOWN);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->surface, popup);

    display->ReleaseGrab();
    display->Sync(); // before xdotool's click, which comes through another connection
    ASSERT_EQ(Xdotool({"click", "1"}), 0);
    down = sink.WaitFor(SinkEvent::DOWN);
    ASSERT_TRUE(down);
    // The pointer is still at (150, 150), over the first surface, which gets the click once the
    // grab is gone.
    EXPECT_EQ(down->surface, surface);
}

TEST_F(X11InputTest, GrabHeldByAnotherClientAsksForARetry) {
    os::surface_id popup = ShowSurface(os::Rect(400, 400, 499, 499), os::SURFACE_POPUP);
    // The probe plays the other client. X lets one client at a time hold the pointer, so the
    // display's own attempt must fail while this grab lasts.
    xcb_grab_pointer_reply_t* held = xcb_grab_pointer_reply(
        probe->Get(),
        xcb_grab_pointer(probe->Get(), 0, probe->GetRoot(), XCB_EVENT_MASK_BUTTON_PRESS,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    ASSERT_TRUE(held && held->status == XCB_GRAB_STATUS_SUCCESS);
    free(held);
    EXPECT_EQ(display->GrabInput(popup), os::E_WOULD_BLOCK);
    // Nothing of the failed attempt lingers: the keyboard is not held either.
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
        probe->Get(),
        xcb_grab_keyboard(probe->Get(), 0, probe->GetRoot(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_TRUE(keyboard);
    // X would answer AlreadyGrabbed here if the display had kept the keyboard after failing to get
    // the pointer.
    EXPECT_EQ(keyboard->status, XCB_GRAB_STATUS_SUCCESS);
    free(keyboard);
    xcb_ungrab_keyboard(probe->Get(), XCB_CURRENT_TIME);
    xcb_ungrab_pointer(probe->Get(), XCB_CURRENT_TIME);
    probe->Sync();
    // Both of the probe's grabs are released and synced first, so the same request now succeeds.
    // An id that names no surface gives E_BAD_VALUE instead, as retrying would not help.
    EXPECT_EQ(display->GrabInput(popup), os::OK);
    EXPECT_EQ(display->GrabInput(12345), os::E_BAD_VALUE);
}

TEST_F(X11InputTest, FocusAskedBeforeMappingArrivesOnceShown) {
    os::SurfaceParams params;
    params.frame = os::Rect(500, 100, 599, 199);
    os::surface_id later = display->CreateSurface(params);
    // X refuses to focus a window that is not viewable, so the display has to remember the request
    // and carry it out once the surface is mapped.
    display->SetFocus(later);
    display->ShowSurface(later, true);
    auto focus = sink.WaitFor(
        SinkEvent::FOCUS, [later](const SinkEvent& e) { return e.surface == later && e.focused; });
    ASSERT_TRUE(focus);
    display->SetFocus(surface);
    auto lost = sink.WaitFor(
        SinkEvent::FOCUS, [later](const SinkEvent& e) { return e.surface == later && !e.focused; });
    ASSERT_TRUE(lost);
}
