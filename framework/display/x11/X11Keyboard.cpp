/*
 * Keeps an xkbcommon keymap and state in step with the server's core keyboard and reads key text
 * from them. The constructor sets up the XKB extension, selects its events and loads the first
 * keymap; if a step fails, the state stays null and keys yield qualifiers only. After that
 * HandleEvent either rebuilds the keymap and state together or updates the state's modifiers and
 * groups. Translate reads that shared state, so XKB events have to be handled in the order they
 * arrive, before the key events that follow them.
 */
#include "display/x11/X11Keyboard.h"

// xcb/xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include "core/InputCodes.h"
#include "display/XkbText.h"

namespace os::x11 {

namespace {

// The leading bytes every XKB event shares.
struct XkbAnyEvent {
    // This mirrors the wire layout, so the order and sizes of the fields must not change:
    // HandleEvent casts raw events to it to read the type and device before it knows the full
    // event type.
    uint8_t responseType;
    uint8_t xkbType;
    uint16_t sequence;
    xcb_timestamp_t time;
    uint8_t deviceId;
};

bool SelectXkbEvents(xcb_connection_t* connection, int32_t deviceId) {
    constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr uint16_t mapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
        XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
        XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    constexpr uint16_t stateParts =
        XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
        XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
        XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    // The two zeros clear nothing and select no event type wholesale, so the map parts and the
    // details decide what is reported.
    xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        connection, xcb_xkb_device_spec_t(deviceId), events, 0, 0, mapParts, mapParts, &details);
    // Waits for the server to process the request; a null error means the events were selected.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    free(error);
    return error == nullptr;
}

} // namespace

X11Keyboard::X11Keyboard(xcb_connection_t* connection) : connection(connection) {
    if (!xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr))
        return;
    // Without it a held key repeats as release-press pairs, which views would take for taps.
    xcb_xkb_per_client_flags_cookie_t flags = xcb_xkb_per_client_flags(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    // The request has a reply that nobody reads; discarding it keeps xcb from storing it.
    xcb_discard_reply(connection, flags.sequence);
    deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Events are selected before the keymap is loaded, so a change made in between is still
    // reported.
    if (deviceId < 0 || !context || !SelectXkbEvents(connection, deviceId))
        return;
    LoadKeymap();
}

X11Keyboard::~X11Keyboard() {
    // The unref functions accept null, so this also works after a constructor that returned early.
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

// A state belongs to the keymap it was made from, so both are built anew. The state is read from
// the device and so starts with the modifiers and group in effect now. Without a new keymap no
// state is made, and null is passed on for both.
bool X11Keyboard::LoadKeymap() {
    xkb_keymap* newKeymap =
        xkb_x11_keymap_new_from_device(context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* newState =
        newKeymap ? xkb_x11_state_new_from_device(newKeymap, connection, deviceId) : nullptr;
    return AdoptKeymap(newKeymap, newState, keymap, state);
}

bool X11Keyboard::HandleEvent(const xcb_generic_event_t& event) {
    // The mask drops the bit that marks events sent by another client. XKB events share one
    // response type, and xkbType tells them apart.
    if (eventBase == 0 || (event.response_type & 0x7f) != eventBase)
        return false;
    const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
    // Still an XKB event, so it counts as taken although nothing is done with it.
    if (context == nullptr || any.deviceId != deviceId)
        return true;
    switch (any.xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event);
        if (notify.changed & XCB_XKB_NKN_DETAIL_KEYCODES)
            LoadKeymap();
        break;
    }
    case XCB_XKB_MAP_NOTIFY:
        LoadKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // The server's masks replace the old ones as a whole, so no key presses need counting
        // here. The state is null when no keymap could be loaded.
        if (state)
            xkb_state_update_mask(state, notify.baseMods, notify.latchedMods, notify.lockedMods,
                                  xkb_layout_index_t(notify.baseGroup),
                                  xkb_layout_index_t(notify.latchedGroup),
                                  xkb_layout_index_t(notify.lockedGroup));
        break;
    }
    default:
        break;
    }
    return true;
}

// Qualifiers come from the key event's own mask, the text from the tracked state. Shift and
// Control held together (mask 1 | 4 = 5) give QUAL_SHIFT | QUAL_CTRL, even when there is no keymap
// and both texts stay empty.
X11Keyboard::Key X11Keyboard::Translate(xcb_keycode_t keycode, uint16_t modifiers) const {
    Key key;
    if (modifiers & XCB_MOD_MASK_SHIFT)
        key.qualifiers |= QUAL_SHIFT;
    if (modifiers & XCB_MOD_MASK_CONTROL)
        key.qualifiers |= QUAL_CTRL;
    if (modifiers & XCB_MOD_MASK_1)
        key.qualifiers |= QUAL_ALT;
    if (!state)
        return key;
    key.text = KeyText(xkb_state_key_get_one_sym(state, keycode));
    key.rawText = UnshiftedKeyText(keymap, state, keycode);
    return key;
}

} // namespace os::x11
