/*
 * Turns xkbcommon keysyms into the text that views receive: a table of key names is searched
 * first, and the keysym's own UTF-8 is used when nothing matches. The unshifted variant picks the
 * keysym at the key's base level and sends it down the same path. Separately, a helper swaps a
 * keymap and state pair, both or neither.
 */
#include "display/XkbText.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

#include "core/InputCodes.h"

namespace os {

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

} // namespace

std::string KeyText(xkb_keysym_t keysym) {
    for (const NamedKey& named : namedKeys) {
        if (named.keysym == keysym)
            return named.name;
    }
    // From the keysym rather than the state, so Ctrl+C reads "c" and not a control code.
    char buffer[8];
    // The returned length counts the closing NUL, so "a" gives 2; 0 means no text, a negative
    // value a buffer too small, and 1 an empty string.
    int length = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (length <= 1)
        return {};
    std::string text(buffer);
    // Control characters that the table does not name are dropped: Linefeed would otherwise report
    // "\n".
    if (text.size() == 1 && (uint8_t(text[0]) < 0x20 || text[0] == 0x7f))
        return {};
    return text;
}

std::string UnshiftedKeyText(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t keycode) {
    const xkb_keysym_t* syms = nullptr;
    xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
    // A key with no layout, or with no or several keysyms at level 0, reports nothing; syms[0] is
    // read only when exactly one was found.
    if (layout == XKB_LAYOUT_INVALID ||
        xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) != 1)
        return {};
    return KeyText(syms[0]);
}

bool AdoptKeymap(xkb_keymap* newKeymap, xkb_state* newState, xkb_keymap*& keymap,
                 xkb_state*& state) {
    // Both unrefs accept null, so whichever half did arrive is released here and the caller has
    // nothing to clean up.
    if (!newKeymap || !newState) {
        xkb_state_unref(newState);
        xkb_keymap_unref(newKeymap);
        return false;
    }
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    keymap = newKeymap;
    state = newState;
    return true;
}

} // namespace os
