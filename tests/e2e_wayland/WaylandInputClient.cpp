// wayland-input: moves, clicks and types on a compositor through its virtual pointer and
// virtual keyboard, for end-to-end tests on a compositor with no input devices.
//
// Reads one command a line from stdin and answers "ok" once the compositor has handled it
// (a round trip), or "error: ..." for a command it does not understand:
//   move X Y          the pointer to (X, Y) on the first output
//   down|up|click B   button B: left, right or middle
//   type TEXT         types TEXT (the characters of a US keyboard)
//   key [MOD+]NAME    presses and releases the key of an xkb keysym name (Return, Escape, c),
//                     with each MOD of ctrl+, alt+ and shift+ held
//   arm               copies the screen once, so that wait-damage sees only later changes
//   wait-damage X Y W H   waits (up to 10 s) until the screen changes in that rectangle
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Linux input event codes for the mouse buttons. ButtonCode hands one out and Run passes it to the
// virtual pointer unchanged.
constexpr uint32_t BTN_LEFT_CODE = 0x110;
constexpr uint32_t BTN_RIGHT_CODE = 0x111;
constexpr uint32_t BTN_MIDDLE_CODE = 0x112;
// XKB keycodes are the kernel's key codes plus 8, so FindKey subtracts this before a key is sent.
constexpr uint32_t EVDEV_TO_XKB = 8;
constexpr uint32_t PRESSED = 1;
constexpr uint32_t RELEASED = 0;
constexpr int DAMAGE_TIMEOUT_MS = 10000;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    // Edges are half-open, so boxes that only touch do not meet: with x 0 and width 10, a box
    // starting at x 10 fails 10 < 0 + 10. A default, empty box at the origin meets nothing whose
    // coordinates are zero or more, which the arm command relies on.
    bool Meets(const Box& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// One screen copy in progress.
struct Frame {
    // Set by the frameListener callbacks and polled by the conditions CopyScreen gives
    // DispatchUntil. bufferKnown allows the copy to be requested; done or failed ends it.
    bool bufferKnown = false, done = false, failed = false, hit = false;
    uint32_t format = 0, width = 0, height = 0, stride = 0;
    Box region; // damage that meets it counts as a hit
};

struct Client {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    int32_t width = 0, height = 0;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    wl_shm* shm = nullptr;
    wl_buffer* copyBuffer = nullptr;
    size_t copyBytes = 0;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    uint32_t shiftMask = 0;
    uint32_t ctrlMask = 0;
    uint32_t altMask = 0;
};

// Milliseconds on the monotonic clock, for event timestamps and for deadlines: 12 s and 345678901
// ns give 12345. The value is cut to 32 bits and wraps about every 49.7 days, so compare two
// readings by their difference, as DispatchUntil does.
uint32_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* client = static_cast<Client*>(data);
    // An output may announce several modes; only the current one gives the size that move is
    // checked against and scaled by.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        client->width = width;
        client->height = height;
    }
}

// The output is bound at version 1, so the name and description events of later versions cannot
// arrive and their entries may be null. Raising the bound version means filling them in.
const wl_output_listener outputListener = {[](void*, wl_output*, int32_t, int32_t, int32_t, int32_t,
                                              int32_t, const char*, const char*, int32_t) {},
                                           Mode,
                                           [](void*, wl_output*) {},
                                           [](void*, wl_output*, int32_t) {},
                                           nullptr,
                                           nullptr};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* client = static_cast<Client*>(data);
    std::string is = interface;
    // The first seat and the first output win; later ones are ignored, which keeps coordinates
    // tied to a single output.
    if (is == wl_seat_interface.name && !client->seat) {
        client->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (is == wl_output_interface.name && !client->output) {
        client->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        // Added straight after the bind, before further events are dispatched, so that the mode
        // event the bind triggers is not lost.
        wl_output_add_listener(client->output, &outputListener, client);
    } else if (is == zwlr_virtual_pointer_manager_v1_interface.name) {
        client->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (is == zwlr_screencopy_manager_v1_interface.name) {
        // Version 2 is what brings copy_with_damage and the damage event, both of which waiting
        // for a change depends on. frameListener's two null entries belong to version 3, so they
        // are not called.
        client->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 2));
    } else if (is == wl_shm_interface.name) {
        client->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is == zwp_virtual_keyboard_manager_v1_interface.name) {
        client->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

const wl_registry_listener registryListener = {Global, [](void*, wl_registry*, uint32_t) {}};

// --- Screen copies: waiting for the screen to change --------------------------------------

const zwlr_screencopy_frame_v1_listener frameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
       uint32_t stride) {
        // The initialiser is positional and follows the order of Frame's fields. It stores the
        // buffer layout and resets the progress flags, but carries over hit and region, which the
        // caller set up before any event came.
        auto* frame = static_cast<Frame*>(data);
        *frame = {true, false, false, frame->hit, format, width, height, stride, frame->region};
    },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
        static_cast<Frame*>(data)->done = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t x, uint32_t y, uint32_t width,
       uint32_t height) {
        auto* frame = static_cast<Frame*>(data);
        // One copy may report several damaged rectangles; a single one that meets the region is
        // enough, and later misses do not clear the hit.
        if (frame->region.Meets({int(x), int(y), int(width), int(height)}))
            frame->hit = true;
    },
    nullptr,
    nullptr,
};

// Dispatches events until `done()` or the deadline (CLOCK_MONOTONIC milliseconds).
template <typename Done> bool DispatchUntil(Client& client, Done done, uint32_t deadline) {
    while (!done()) {
        // libwayland refuses to prepare a read while events are still queued, so these are
        // dispatched first. Polling without this step could sleep although an event has already
        // been received.
        while (wl_display_prepare_read(client.display) != 0)
            wl_display_dispatch_pending(client.display);
        // Requests are only buffered until flushed; without this the compositor might never see
        // the one whose answer is awaited.
        wl_display_flush(client.display);
        // Unsigned subtraction survives the clock's wrap: a deadline of 5 with the clock at
        // 4294967291 leaves 10 ms. A deadline that has passed comes out negative and ends the
        // wait.
        int left = int(deadline - Now());
        pollfd fd = {wl_display_get_fd(client.display), POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, left) <= 0) {
            // A prepared read must be either carried out or cancelled. This is the path for a
            // timeout or a poll error; wl_display_read_events below ends the other one.
            wl_display_cancel_read(client.display);
            return done();
        }
        if (wl_display_read_events(client.display) < 0 ||
            wl_display_dispatch_pending(client.display) < 0)
            return false;
    }
    return true;
}

// Provides client.copyBuffer in the layout the compositor announced, and keeps it for later copies
// while the byte count stays the same. A stride of 4096 and a height of 768 need 3145728 bytes.
// The pixels are never mapped here, since only the damage events matter.
bool MakeCopyBuffer(Client& client, const Frame& frame) {
    size_t bytes = size_t(frame.stride) * frame.height;
    if (client.copyBuffer && bytes == client.copyBytes)
        return true;
    if (client.copyBuffer)
        wl_buffer_destroy(client.copyBuffer);
    int fd = memfd_create("screen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0)
        return false;
    wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, int32_t(bytes));
    client.copyBuffer = wl_shm_pool_create_buffer(
        pool, 0, int32_t(frame.width), int32_t(frame.height), int32_t(frame.stride), frame.format);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
    // request was queued, so both can be let go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    client.copyBytes = bytes;
    return true;
}

// Copies the screen once the compositor has a change to show since this client's last copy
// (the first copy comes at once); `hit` tells whether the change met `region`. False on
// failure or at the deadline.
bool CopyScreen(Client& client, const Box& region, bool* hit, uint32_t deadline) {
    // Lives on the stack while the listener holds its address, so the copy object has to be
    // destroyed before this function returns, on success and failure alike.
    Frame frame;
    frame.region = region;
    auto* copy = zwlr_screencopy_manager_v1_capture_output(client.screencopy, 0, client.output);
    zwlr_screencopy_frame_v1_add_listener(copy, &frameListener, &frame);
    // First step: the compositor names the format and size it wants, and only then can a matching
    // buffer be made and the copy requested.
    bool ok = DispatchUntil(
                  client, [&] { return frame.bufferKnown || frame.failed; }, deadline) &&
              !frame.failed && MakeCopyBuffer(client, frame);
    if (ok) {
        // The compositor holds this request back until there is damage, and sends the damage
        // events before the ready event. Once done is set, hit is therefore final.
        zwlr_screencopy_frame_v1_copy_with_damage(copy, client.copyBuffer);
        ok = DispatchUntil(
                 client, [&] { return frame.done || frame.failed; }, deadline) &&
             frame.done;
    }
    zwlr_screencopy_frame_v1_destroy(copy);
    *hit = frame.hit;
    return ok;
}

std::string WaitForDamage(Client& client, const Box& region) {
    // Fixed once for the whole loop, so changes elsewhere on the screen do not prolong the wait: a
    // miss after 4 s leaves 6 s for the copies that follow.
    uint32_t deadline = Now() + DAMAGE_TIMEOUT_MS;
    for (;;) {
        bool hit = false;
        if (!CopyScreen(client, region, &hit, deadline))
            return "error: the screen did not change there";
        if (hit)
            return "ok";
    }
}

// --- Keyboard -------------------------------------------------------------------------------

bool UploadKeymap(Client& client) {
    client.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = "us";
    client.keymap = xkb_keymap_new_from_names(client.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!client.keymap)
        return false;
    client.shiftMask = 1u << xkb_keymap_mod_get_index(client.keymap, XKB_MOD_NAME_SHIFT);
    client.ctrlMask = 1u << xkb_keymap_mod_get_index(client.keymap, XKB_MOD_NAME_CTRL);
    client.altMask = 1u << xkb_keymap_mod_get_index(client.keymap, XKB_MOD_NAME_ALT);
    char* text = xkb_keymap_get_as_string(client.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    bool ok = fd >= 0 && write(fd, text, size) == ssize_t(size);
    free(text);
    if (ok)
        zwp_virtual_keyboard_v1_keymap(client.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       uint32_t(size));
    if (fd >= 0)
        close(fd);
    return ok;
}

// The evdev key and whether Shift is needed for a keysym; false when no key makes it.
bool FindKey(const Client& client, xkb_keysym_t keysym, uint32_t* key, bool* shift) {
    xkb_keycode_t first = xkb_keymap_min_keycode(client.keymap);
    xkb_keycode_t last = xkb_keymap_max_keycode(client.keymap);
    // Searches the first layout only, level 0 being the plain key and level 1 the shifted one. The
    // lowest key code that matches wins. For "A" that is XKB code 38 at level 1, which gives evdev
    // key 30 with Shift.
    for (xkb_keycode_t code = first; code <= last; ++code) {
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            int count = xkb_keymap_key_get_syms_by_level(client.keymap, code, 0, level, &syms);
            if (count == 1 && syms[0] == keysym) {
                *key = code - EVDEV_TO_XKB;
                *shift = level == 1;
                return true;
            }
        }
    }
    return false;
}

// `held`: modifiers held beside the Shift the keysym may need.
bool Tap(Client& client, xkb_keysym_t keysym, uint32_t held = 0) {
    uint32_t key;
    bool shift;
    if (!FindKey(client, keysym, &key, &shift))
        return false;
    // Shift and Ctrl are never pressed as keys; their state is announced before the key and
    // cleared after it, so that no modifier leaks into the next tap. With ctrl+c only the Ctrl
    // mask is set, as "c" needs no Shift.
    uint32_t mods = held | (shift ? client.shiftMask : 0);
    if (mods)
        zwp_virtual_keyboard_v1_modifiers(client.keyboard, mods, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(client.keyboard, Now(), key, PRESSED);
    zwp_virtual_keyboard_v1_key(client.keyboard, Now(), key, RELEASED);
    if (mods)
        zwp_virtual_keyboard_v1_modifiers(client.keyboard, 0, 0, 0, 0);
    return true;
}

bool ButtonCode(const std::string& name, uint32_t* code) {
    if (name == "left")
        *code = BTN_LEFT_CODE;
    else if (name == "right")
        *code = BTN_RIGHT_CODE;
    else if (name == "middle")
        *code = BTN_MIDDLE_CODE;
    else
        return false;
    return true;
}

std::string Run(Client& client, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        int x = -1, y = -1;
        words >> x >> y;
        if (x < 0 || y < 0 || x >= client.width || y >= client.height)
            return "error: move needs a point on the output";
        zwlr_virtual_pointer_v1_motion_absolute(client.pointer, Now(), uint32_t(x), uint32_t(y),
                                                uint32_t(client.width), uint32_t(client.height));
        zwlr_virtual_pointer_v1_frame(client.pointer);
    } else if (command == "down" || command == "up" || command == "click") {
        std::string name;
        words >> name;
        uint32_t code;
        if (!ButtonCode(name, &code))
            return "error: no button \"" + name + "\"";
        if (command != "up") {
            zwlr_virtual_pointer_v1_button(client.pointer, Now(), code, PRESSED);
            zwlr_virtual_pointer_v1_frame(client.pointer);
        }
        if (command != "down") {
            zwlr_virtual_pointer_v1_button(client.pointer, Now(), code, RELEASED);
            zwlr_virtual_pointer_v1_frame(client.pointer);
        }
    } else if (command == "type") {
        std::string text = line.substr(std::min(line.size(), command.size() + 1));
        for (unsigned char c : text) {
            if (!Tap(client, xkb_utf32_to_keysym(c)))
                return std::string("error: no key types '") + char(c) + "'";
        }
    } else if (command == "key") {
        std::string name;
        words >> name;
        uint32_t held = 0;
        for (bool more = true; more;) {
            more = false;
            for (const auto& [prefix, mask] :
                 {std::pair<std::string, uint32_t>{"ctrl+", client.ctrlMask},
                  {"alt+", client.altMask},
                  {"shift+", client.shiftMask}}) {
                if (name.rfind(prefix, 0) == 0) {
                    held |= mask;
                    name.erase(0, prefix.size());
                    more = true;
                }
            }
        }
        xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol || !Tap(client, keysym, held))
            return "error: no key \"" + name + "\"";
    } else if (command == "arm") {
        bool hit;
        if (!client.screencopy || !CopyScreen(client, {}, &hit, Now() + DAMAGE_TIMEOUT_MS))
            return "error: the screen cannot be copied";
    } else if (command == "wait-damage") {
        Box region;
        words >> region.x >> region.y >> region.width >> region.height;
        if (!client.screencopy || region.width <= 0 || region.height <= 0)
            return "error: wait-damage needs a rectangle and screen copies";
        return WaitForDamage(client, region);
    } else {
        return "error: unknown command \"" + command + "\"";
    }
    if (wl_display_roundtrip(client.display) < 0)
        return "error: the compositor is gone";
    return "ok";
}

} // namespace

int main() {
    Client client;
    client.display = wl_display_connect(nullptr);
    if (!client.display) {
        std::fprintf(stderr, "wayland-input: no compositor to connect to\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &registryListener, &client);
    // The first round trip delivers the globals, which Global binds; the second delivers the
    // events those binds cause, among them the output's mode. With only one, the width could still
    // be 0 in the check below. Screen copying is not required here: without it, only arm and
    // wait-damage fail.
    wl_display_roundtrip(client.display);
    wl_display_roundtrip(client.display);
    if (!client.seat || !client.pointers || !client.keyboards || client.width <= 0) {
        std::fprintf(stderr, "wayland-input: the compositor offers no virtual pointer, virtual "
                             "keyboard, seat or output\n");
        return 1;
    }
    client.pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(client.pointers, client.seat);
    client.keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(client.keyboards, client.seat);
    // The round trip ensures that the keymap has been processed before "ready" tells the driving
    // test to send commands.
    if (!UploadKeymap(client) || wl_display_roundtrip(client.display) < 0) {
        std::fprintf(stderr, "wayland-input: the keyboard could not be set up\n");
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        // An empty line gets no answer, so a caller must not wait for one. Each other line gets
        // exactly one, flushed at once by std::endl because the reader may be blocked on it.
        if (line.empty())
            continue;
        std::cout << Run(client, line) << std::endl;
    }
    return 0;
}
