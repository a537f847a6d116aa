// os::wayland::WaylandKeyboard: the compositor's keymap and modifier state in xkbcommon, and
// the repeat rate it asks for; turns evdev key codes into the texts views get.
//
// Threading: used on the event thread only.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>

#include "core/Types.h"

namespace os::wayland {

class WaylandKeyboard {
public:
    WaylandKeyboard();
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // A keymap in the text format of xkbcommon; false (and the old keymap kept) when it
    // does not compile.
    bool LoadKeymap(const char* text, size_t length);
    bool HasKeymap() const { return state != nullptr; }
    void UpdateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

    struct Key {
        std::string text;    // UTF-8 text, or a KEY_* name; empty for keys without either
        std::string rawText; // the same without Shift
        uint32_t qualifiers = 0;
        bool repeats = false; // held down, it repeats
    };
    // `key` is an evdev code, as wl_keyboard sends it.
    Key Translate(uint32_t key) const;
    uint32_t GetQualifiers() const; // QUAL_* held now

    // wl_keyboard.repeat_info: `rate` keys a second (0: no repeat) after `delay` ms.
    void SetRepeat(int32_t rate, int32_t delay);
    bool Repeats() const { return repeatRate > 0; }
    bigtime_t GetRepeatDelay() const { return bigtime_t(repeatDelay) * 1000; }
    bigtime_t GetRepeatInterval() const { return repeatRate > 0 ? 1000000 / repeatRate : 0; }

private:
    xkb_context* context = nullptr; // owned, as are keymap and state
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    // Until the compositor says otherwise: the usual X server defaults.
    int32_t repeatRate = 25;
    int32_t repeatDelay = 600;
};

} // namespace os::wayland
