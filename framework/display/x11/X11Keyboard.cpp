#include "display/x11/X11Keyboard.h"

// xcb/xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <array>

#include "core/InputCodes.h"

namespace os::x11 {

namespace {

struct NamedKey {
    xkb_keysym_t keysym;
    const char* name;
};

// Keys that are reported by name even where xkb has a text for them (Return gives "\r",
// Delete gives "\x7f"), so views see one spelling for each.
constexpr std::array namedKeys{
    NamedKey{XKB_KEY_Up, KEY_UP},
    NamedKey{XKB_KEY_KP_Up, KEY_UP},
    NamedKey{XKB_KEY_Down, KEY_DOWN},
    NamedKey{XKB_KEY_KP_Down, KEY_DOWN},
    NamedKey{XKB_KEY_Right, KEY_RIGHT},
    NamedKey{XKB_KEY_KP_Right, KEY_RIGHT},
    NamedKey{XKB_KEY_Left, KEY_LEFT},
    NamedKey{XKB_KEY_KP_Left, KEY_LEFT},
    NamedKey{XKB_KEY_Home, KEY_HOME},
    NamedKey{XKB_KEY_KP_Home, KEY_HOME},
    NamedKey{XKB_KEY_End, KEY_END},
    NamedKey{XKB_KEY_KP_End, KEY_END},
    NamedKey{XKB_KEY_Prior, KEY_PAGE_UP},
    NamedKey{XKB_KEY_KP_Prior, KEY_PAGE_UP},
    NamedKey{XKB_KEY_Next, KEY_PAGE_DOWN},
    NamedKey{XKB_KEY_KP_Next, KEY_PAGE_DOWN},
    NamedKey{XKB_KEY_Delete, KEY_DELETE},
    NamedKey{XKB_KEY_KP_Delete, KEY_DELETE},
    NamedKey{XKB_KEY_BackSpace, KEY_BACKSPACE},
    NamedKey{XKB_KEY_Tab, KEY_TAB},
    NamedKey{XKB_KEY_ISO_Left_Tab, KEY_TAB},
    NamedKey{XKB_KEY_KP_Tab, KEY_TAB},
    NamedKey{XKB_KEY_Return, KEY_ENTER},
    NamedKey{XKB_KEY_KP_Enter, KEY_ENTER},
    NamedKey{XKB_KEY_Escape, KEY_ESCAPE},
    NamedKey{XKB_KEY_space, KEY_SPACE},
    NamedKey{XKB_KEY_KP_Space, KEY_SPACE},
};

// The leading bytes every XKB event shares.
struct XkbAnyEvent {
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
    xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        connection, xcb_xkb_device_spec_t(deviceId), events, 0, 0, mapParts, mapParts, &details);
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
    xcb_discard_reply(connection, flags.sequence);
    deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (deviceId < 0 || !context || !SelectXkbEvents(connection, deviceId))
        return;
    LoadKeymap();
}

X11Keyboard::~X11Keyboard() {
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

bool X11Keyboard::LoadKeymap() {
    xkb_keymap* newKeymap =
        xkb_x11_keymap_new_from_device(context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!newKeymap)
        return false;
    xkb_state* newState = xkb_x11_state_new_from_device(newKeymap, connection, deviceId);
    if (!newState) {
        xkb_keymap_unref(newKeymap);
        return false;
    }
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    keymap = newKeymap;
    state = newState;
    return true;
}

bool X11Keyboard::HandleEvent(const xcb_generic_event_t& event) {
    if (eventBase == 0 || (event.response_type & 0x7f) != eventBase)
        return false;
    const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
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
    key.text = TextOf(xkb_state_key_get_one_sym(state, keycode));
    const xkb_keysym_t* syms = nullptr;
    xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
    if (layout != XKB_LAYOUT_INVALID &&
        xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) == 1)
        key.rawText = TextOf(syms[0]);
    return key;
}

std::string X11Keyboard::TextOf(xkb_keysym_t keysym) const {
    for (const NamedKey& named : namedKeys) {
        if (named.keysym == keysym)
            return named.name;
    }
    // From the keysym rather than the state, so Ctrl+C reads "c" and not a control code.
    char buffer[8];
    int length = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (length <= 1)
        return {};
    std::string text(buffer);
    if (text.size() == 1 && (uint8_t(text[0]) < 0x20 || text[0] == 0x7f))
        return {};
    return text;
}

} // namespace os::x11
