/*
 * Wraps one xkbcommon context, keymap and state. LoadKeymap() supplies the keymap and state that
 * the other methods read; until it succeeds, Translate() gives an empty key and GetQualifiers() 0.
 * UpdateModifiers() then keeps the state current, so Translate() depends on the modifier events
 * that came before it.
 */
#include "display/wayland/WaylandKeyboard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/InputCodes.h"
#include "display/XkbText.h"

namespace os::wayland {

namespace {

// wl_keyboard sends evdev codes; xkb numbers keys from 8 (the X convention it kept).
constexpr uint32_t EVDEV_TO_XKB = 8;

} // namespace

WaylandKeyboard::WaylandKeyboard() : context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandKeyboard::~WaylandKeyboard() {
    // The unref functions accept null, so this also holds when no keymap was ever loaded.
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

bool WaylandKeyboard::LoadKeymap(const char* text, size_t length) {
    if (!context || !text)
        return false;
    // The compositor's text ends with a NUL inside `length`, which xkbcommon does not want.
    std::string keymapText(text, strnlen(text, length));
    xkb_keymap* newKeymap = xkb_keymap_new_from_string(
        context, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return AdoptKeymap(newKeymap, newKeymap ? xkb_state_new(newKeymap) : nullptr, keymap, state);
}

void WaylandKeyboard::UpdateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                      uint32_t group) {
    // wl_keyboard sends one combined group, which goes in as the locked layout; the depressed and
    // latched layouts stay 0.
    if (state)
        xkb_state_update_mask(state, depressed, latched, locked, 0, 0, group);
}

uint32_t WaylandKeyboard::GetQualifiers() const {
    if (!state)
        return 0;
    auto active = [this](const char* name) {
        // The call gives -1 when the keymap lacks the modifier, so only a result above 0 counts as
        // held.
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    uint32_t qualifiers = 0;
    if (active(XKB_MOD_NAME_SHIFT))
        qualifiers |= QUAL_SHIFT;
    if (active(XKB_MOD_NAME_CTRL))
        qualifiers |= QUAL_CTRL;
    if (active(XKB_MOD_NAME_ALT))
        qualifiers |= QUAL_ALT;
    return qualifiers;
}

WaylandKeyboard::Key WaylandKeyboard::Translate(uint32_t key) const {
    Key result;
    if (!state)
        return result;
    // The A key, evdev code 30, is xkb keycode 38.
    xkb_keycode_t code = key + EVDEV_TO_XKB;
    result.qualifiers = GetQualifiers();
    result.text = KeyText(xkb_state_key_get_one_sym(state, code));
    result.rawText = UnshiftedKeyText(keymap, state, code);
    result.repeats = xkb_keymap_key_repeats(keymap, code);
    return result;
}

void WaylandKeyboard::SetRepeat(int32_t rate, int32_t delay) {
    repeatRate = std::max(0, rate);
    // At least 1 ms, because a delay of 0 would disarm the timer in ArmRepeat().
    repeatDelay = std::max(1, delay);
}

} // namespace os::wayland
