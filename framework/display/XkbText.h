// The text a key reports to views, from xkbcommon keysyms; shared by the displays that read
// their keyboards through xkbcommon, so every display spells the same key the same way.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <string>

namespace os {

// UTF-8 text, or a KEY_* name of gui/View.h; empty for keys with neither (Shift, F1).
std::string KeyText(xkb_keysym_t keysym);
// The same for the key's first level, as if no modifier were held.
std::string UnshiftedKeyText(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t keycode);

// Puts a newly compiled keymap and its state in place of `keymap` and `state`, letting the
// old ones go. Takes ownership of both new ones; when either is missing nothing changes and
// the result is false.
bool AdoptKeymap(xkb_keymap* newKeymap, xkb_state* newState, xkb_keymap*& keymap,
                 xkb_state*& state);

} // namespace os
