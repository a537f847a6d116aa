/*
 * Turns the seat's pointer and keyboard events into reports to a DisplaySink, addressed by surface
 * id and, for the pointer, in screen coordinates. SetCapabilities creates and destroys the two
 * devices as the seat gains and loses them; their static listeners get the object back from the
 * user data. A handler notes the new state, takes the host's lock, has the host locate the surface
 * and passes it a closure to report. Enter events set the surface that later events refer to. Keys
 * go through the keymap state in `keys`, and the host's timer drives their repeat.
 */
#include "display/wayland/WaylandInput.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include <cmath>
#include <cstdlib>

#include "core/InputCodes.h"
#include "display/wayland/WaylandConnection.h"

namespace os::wayland {

namespace {

constexpr int DEFAULT_CURSOR_SIZE = 24;
// A wheel without discrete steps (a touchpad) moves about this far per notch.
constexpr double AXIS_UNITS_PER_NOTCH = 10.0;
// The wl_pointer version that introduced axis_discrete; older objects deliver only the continuous
// axis value.
constexpr uint32_t AXIS_DISCRETE_SINCE = 5;
// Button codes of linux/input-event-codes.h, whose KEY_* macros would clash with gui names.
constexpr uint32_t EVDEV_BTN_LEFT = 0x110;
constexpr uint32_t EVDEV_BTN_RIGHT = 0x111;
constexpr uint32_t EVDEV_BTN_MIDDLE = 0x112;

// libwayland keeps this pointer rather than a copy, and aborts when an event arrives whose handler
// is null. That is why unused events have empty functions, and why axis_value120 may stay null
// only while the seat is bound below version 8, which introduced it.
const wl_pointer_listener pointerListener = {
    .enter = WaylandInput::OnPointerEnter,
    .leave = WaylandInput::OnPointerLeave,
    .motion = WaylandInput::OnPointerMotion,
    .button = WaylandInput::OnPointerButton,
    .axis = WaylandInput::OnPointerAxis,
    .frame = WaylandInput::OnPointerFrame,
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = WaylandInput::OnPointerAxisDiscrete,
    .axis_value120 = nullptr,
};

// Filled by position, so the order must stay that of the protocol's events: keymap, enter, leave,
// key, modifiers, repeat info.
const wl_keyboard_listener keyboardListener = {
    WaylandInput::OnKeymap, WaylandInput::OnKeyboardEnter, WaylandInput::OnKeyboardLeave,
    WaylandInput::OnKey,    WaylandInput::OnModifiers,     WaylandInput::OnRepeatInfo,
};

WaylandInput* From(void* data) {
    return static_cast<WaylandInput*>(data);
}

// A button without a counterpart gives 0, on which OnPointerButton drops the event.
uint32_t ButtonBit(uint32_t button) {
    switch (button) {
    case EVDEV_BTN_LEFT:
        return MOUSE_BUT_PRIMARY;
    case EVDEV_BTN_RIGHT:
        return MOUSE_BUT_SECONDARY;
    case EVDEV_BTN_MIDDLE:
        return MOUSE_BUT_TERTIARY;
    default:
        return 0;
    }
}

// Rounds down rather than towards zero, so a position just left of the surface stays outside it:
// -0.5 becomes -1, while 12.75 becomes 12.
Point LocalPoint(wl_fixed_t x, wl_fixed_t y) {
    // Whole pixels, as on X11: views hit-test pixel rectangles.
    return {float(std::floor(wl_fixed_to_double(x))), float(std::floor(wl_fixed_to_double(y)))};
}

} // namespace

WaylandInput::WaylandInput(WaylandConnection& connection, InputHost& host)
    : connection(connection), host(host) {
    LoadCursor();
    // Capabilities the seat has already announced are applied at once; the callback covers later
    // changes. Without a seat neither device is made.
    if (connection.GetSeat()) {
        SetCapabilities(connection.GetSeatCapabilities());
        connection.SetSeatChanged([this](uint32_t capabilities) { SetCapabilities(capabilities); });
    }
}

WaylandInput::~WaylandInput() {
    // Unhooked first, so that no change of capabilities reaches an object being torn down. The
    // cursor's buffer belongs to the theme, so the surface goes before the theme.
    connection.SetSeatChanged(nullptr);
    if (pointer)
        wl_pointer_destroy(pointer);
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    if (cursorSurface)
        wl_surface_destroy(cursorSurface);
    if (cursorTheme)
        wl_cursor_theme_destroy(cursorTheme);
}

void WaylandInput::LoadCursor() {
    const char* sizeText = getenv("XCURSOR_SIZE");
    // atoi gives 0 for text that is no number, so that, a missing variable and sizes outside 1 to
    // 512 all end in the default.
    int size = sizeText ? atoi(sizeText) : 0;
    if (size <= 0 || size > 512)
        size = DEFAULT_CURSOR_SIZE;
    cursorTheme = wl_cursor_theme_load(getenv("XCURSOR_THEME"), size, connection.GetShm());
    if (!cursorTheme)
        return;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme, "default");
    // Themes differ in what they call the plain arrow, so a second name is tried.
    if (!cursor)
        cursor = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
    if (!cursor || cursor->image_count == 0)
        return;
    // Only the first image is used: an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    cursorSurface = wl_compositor_create_surface(connection.GetCompositor());
    wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface, 0, 0, int32_t(image->width), int32_t(image->height));
    // Attach and damage are only pending state until this commit.
    wl_surface_commit(cursorSurface);
    cursorHotspot = {int32_t(image->hotspot_x), int32_t(image->hotspot_y)};
}

// The serial must be that of the pointer's enter event, or the compositor ignores the request; the
// cursor is undefined after each enter, so OnPointerEnter sets it every time.
void WaylandInput::ShowCursor(uint32_t serial) {
    // Without a theme the compositor's own cursor stays, which is better than none.
    if (pointer && cursorSurface)
        wl_pointer_set_cursor(pointer, serial, cursorSurface, cursorHotspot.x, cursorHotspot.y);
}

// Compares the announced bits with the devices held, so a repeated announcement changes nothing.
void WaylandInput::SetCapabilities(uint32_t capabilities) {
    wl_seat* seat = connection.GetSeat();
    bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!hasPointer && pointer) {
        wl_pointer_destroy(pointer);
        pointer = nullptr;
        pointerSurface = nullptr;
    }
    if (hasKeyboard && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, this);
    } else if (!hasKeyboard && keyboard) {
        wl_keyboard_destroy(keyboard);
        keyboard = nullptr;
        keyboardSurface = nullptr;
        // A keyboard that is gone sends no release, so the repeat has to be stopped here.
        repeatKey = 0;
        host.ArmRepeat(0, 0);
    }
}

// --- Pointer ------------------------------------------------------------------------------

bool WaylandInput::PointerTarget(Point local, surface_id* id, Point* screen) {
    Point origin;
    // Callers hold the host's lock. False when the pointer is over no surface or over one the host
    // cannot locate; the event is then not reported.
    if (!pointerSurface || !host.Locate(pointerSurface, id, &origin))
        return false;
    *screen = host.ToScreen(origin + local);
    return true;
}

void WaylandInput::OnPointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface,
                                  wl_fixed_t x, wl_fixed_t y) {
    WaylandInput* self = From(data);
    self->ShowCursor(serial);
    std::lock_guard guard(self->host.GetLock());
    self->pointerSurface = surface;
    self->pointerAt = LocalPoint(x, y);
    surface_id id;
    Point screen;
    // Entering is reported as a move, since the pointer may rest there without a motion event. The
    // closure copies the button mask and so keeps the state of this event.
    if (self->PointerTarget(self->pointerAt, &id, &screen))
        self->host.Report([id, screen, buttons = self->buttons](DisplaySink& sink) {
            sink.PointerMoved(id, screen, buttons);
        });
}

void WaylandInput::OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    WaylandInput* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    surface_id id;
    Point origin;
    // The surface is null when it was destroyed before the event was dispatched; the pointer state
    // below is reset even so.
    if (surface && self->host.Locate(surface, &id, &origin))
        self->host.Report([id](DisplaySink& sink) { sink.PointerLeft(id); });
    self->pointerSurface = nullptr;
    // Buttons released elsewhere are never reported to us.
    self->buttons = 0;
}

void WaylandInput::OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandInput* self = From(data);
    std::lock_guard guard(self->host.GetLock());
    self->pointerAt = LocalPoint(x, y);
    surface_id id;
    Point screen;
    if (self->PointerTarget(self->pointerAt, &id, &screen))
        self->host.Report([id, screen, buttons = self->buttons](DisplaySink& sink) {
            sink.PointerMoved(id, screen, buttons);
        });
}

void WaylandInput::OnPointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t time,
                                   uint32_t button, uint32_t state) {
    WaylandInput* self = From(data);
    // Kept before the button is looked up, so a button we do not report still updates the latest
    // input serial.
    self->inputSerial = serial;
    uint32_t bit = ButtonBit(button);
    if (!bit)
        return;
    std::lock_guard guard(self->host.GetLock());
    bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
    surface_id id;
    Point screen;
    if (!self->PointerTarget(self->pointerAt, &id, &screen))
        return;
    if (press) {
        // Serial and surface are set together and by presses only, so after a release they still
        // name the last press.
        self->pressSerial = serial;
        self->pressSurface = id;
        self->buttons |= bit;
    } else {
        self->buttons &= ~bit;
    }
    uint32_t qualifiers = self->keys.GetQualifiers();
    // The mask is the state after the event: pressing the secondary button with the primary held
    // reports both bits, and releasing it reports the primary alone.
    self->host.Report([=, buttons = self->buttons](DisplaySink& sink) {
        if (press)
            sink.ButtonDown(id, screen, bit, buttons, qualifiers, time);
        else
            sink.ButtonUp(id, screen, bit, buttons, qualifiers, time);
    });
}

void WaylandInput::OnPointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    // Arrives ahead of the axis event of the same axis, which takes the value up. The check keeps
    // the index within the two axes stored.
    if (axis <= WL_POINTER_AXIS_HORIZONTAL_SCROLL)
        From(data)->wheelNotches[axis] = float(discrete);
}

void WaylandInput::OnPointerAxis(void* data, wl_pointer* pointer, uint32_t, uint32_t axis,
                                 wl_fixed_t value) {
    WaylandInput* self = From(data);
    if (axis > WL_POINTER_AXIS_HORIZONTAL_SCROLL)
        return;
    float notches = self->wheelNotches[axis];
    // A wheel click with discrete 1 counts as 1 whatever its distance; a touchpad's distance of 25
    // without a discrete step counts as 2.5.
    if (notches == 0 || wl_pointer_get_version(pointer) < AXIS_DISCRETE_SINCE)
        notches = float(wl_fixed_to_double(value) / AXIS_UNITS_PER_NOTCH);
    // Used up here, so a further axis event does not count the same step again.
    self->wheelNotches[axis] = 0;
    Point delta = axis == WL_POINTER_AXIS_VERTICAL_SCROLL ? Point(0, notches) : Point(notches, 0);
    std::lock_guard guard(self->host.GetLock());
    surface_id id;
    Point screen;
    if (self->PointerTarget(self->pointerAt, &id, &screen))
        self->host.Report([=](DisplaySink& sink) { sink.Wheel(id, screen, delta); });
}

void WaylandInput::OnPointerFrame(void* data, wl_pointer*) {
    WaylandInput* self = From(data);
    // A discrete step that no axis event took up must not leak into the next frame.
    self->wheelNotches[0] = self->wheelNotches[1] = 0;
}

// --- Keyboard -----------------------------------------------------------------------------

void WaylandInput::OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    WaylandInput* self = From(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text is unmapped straight afterwards, so LoadKeymap must be through with it when
            // it returns.
            self->keys.LoadKeymap(static_cast<const char*>(text), size);
            munmap(text, size);
        }
    }
    // The descriptor is ours as soon as the event arrives, so it is closed on every path, also for
    // a format we cannot read or a failed mapping.
    close(fd);
}

// The array of keys already held is ignored: they are neither reported as pressed nor repeated.
void WaylandInput::OnKeyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface,
                                   wl_array*) {
    WaylandInput* self = From(data);
    self->inputSerial = serial;
    std::lock_guard guard(self->host.GetLock());
    self->keyboardSurface = surface;
    surface_id id;
    Point origin;
    if (self->host.Locate(surface, &id, &origin))
        self->host.Report([id](DisplaySink& sink) { sink.FocusChanged(id, true); });
}

void WaylandInput::OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    WaylandInput* self = From(data);
    // The release of a held key will go to another surface or client, so the repeat ends with the
    // focus.
    self->repeatKey = 0;
    self->host.ArmRepeat(0, 0);
    std::lock_guard guard(self->host.GetLock());
    self->keyboardSurface = nullptr;
    surface_id id;
    Point origin;
    if (surface && self->host.Locate(surface, &id, &origin))
        self->host.Report([id](DisplaySink& sink) { sink.FocusChanged(id, false); });
}

void WaylandInput::OnKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key,
                         uint32_t state) {
    WaylandInput* self = From(data);
    self->inputSerial = serial;
    bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // The latest repeating key wins: with A held, pressing B repeats B, and releasing A then
    // leaves B going. A press of a key that does not repeat leaves the running repeat alone.
    if (press && self->keys.Repeats() && self->keys.Translate(key).repeats) {
        self->repeatKey = key;
        self->host.ArmRepeat(self->keys.GetRepeatDelay(), self->keys.GetRepeatInterval());
    } else if (!press && key == self->repeatKey) {
        self->repeatKey = 0;
        self->host.ArmRepeat(0, 0);
    }
    self->ReportKey(key, press);
}

void WaylandInput::ReportKey(uint32_t key, bool press) {
    // A key that translates to no text is dropped, its press and its release alike.
    WaylandKeyboard::Key translated = keys.Translate(key);
    if (translated.text.empty())
        return;
    std::lock_guard guard(host.GetLock());
    // A grabbing surface gets the keys ahead of the focused one. With neither, the key is reported
    // for id 0.
    surface_id id = host.GetGrabSurface();
    Point origin;
    if (!id && keyboardSurface)
        host.Locate(keyboardSurface, &id, &origin);
    host.Report([id, press, translated](DisplaySink& sink) {
        if (press)
            sink.KeyDown(id, translated.text, translated.rawText, translated.qualifiers);
        else
            sink.KeyUp(id, translated.text, translated.rawText, translated.qualifiers);
    });
}

void WaylandInput::RepeatTimer() {
    // Checked again because the key or the focus may be gone by the time the timer is served. Each
    // repeat is translated anew and reported as a further KeyDown, with no KeyUp between.
    if (repeatKey && keyboardSurface)
        ReportKey(repeatKey, true);
}

void WaylandInput::OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group) {
    // Later key translations and the qualifiers sent with pointer buttons both draw on this state.
    From(data)->keys.UpdateModifiers(depressed, latched, locked, group);
}

void WaylandInput::OnRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    // The timer is not rearmed here, so new values take effect from the next key press.
    From(data)->keys.SetRepeat(rate, delay);
}

} // namespace os::wayland
