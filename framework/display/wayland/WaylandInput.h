// os::wayland::WaylandInput: the seat's pointer and keyboard. Turns their events into
// DisplaySink calls in the window system's screen coordinates (surface position plus the
// surface's origin), repeats held keys on the event loop's timer and shows the cursor.
//
// Threading: the listeners and RepeatTimer() run on the event thread; the serial getters
// may be called from any thread.
#pragma once

#include <wayland-client.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "display/Backend.h"
#include "display/wayland/WaylandKeyboard.h"

struct wl_cursor_theme;

namespace os::wayland {

class WaylandConnection;

// What the input needs from the display.
class InputHost {
public:
    virtual ~InputHost() = default;
    virtual std::mutex& GetLock() = 0;
    // With the lock held: the surface a wl_surface is and its screen origin; false when the
    // wl_surface is none of ours.
    virtual bool Locate(wl_surface* surface, surface_id* id, Point* origin) = 0;
    // A point in surface coordinates in the display's pixels, as the sink takes them.
    virtual Point ToScreen(const Point& point) const = 0;
    // With the lock held: queues a sink call for after the lock is released.
    virtual void Report(std::function<void(DisplaySink&)> event) = 0;
    // With the lock held: the pop-up that holds the grab, which gets the keys while the
    // keyboard is ours, whichever of our surfaces the compositor gave it to; 0: none.
    virtual surface_id GetGrabSurface() const = 0;
    // Arms the repeat timer (0: disarm).
    virtual void ArmRepeat(bigtime_t delay, bigtime_t interval) = 0;
};

class WaylandInput {
public:
    // Takes the seat's capabilities from the connection, now and whenever they change.
    WaylandInput(WaylandConnection& connection, InputHost& host);
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    // The serial of the latest button press (a pop-up's grab names it), and of the latest
    // input event of any kind (the clipboard's set_selection names it). 0: none yet.
    uint32_t GetPressSerial() const { return pressSerial; }
    uint32_t GetInputSerial() const { return inputSerial; }
    // The surface that got the latest press, or 0.
    surface_id GetPressSurface() const { return pressSurface; }

    void RepeatTimer();
    // Gets or lets go of the pointer and the keyboard as the seat has them.
    void SetCapabilities(uint32_t capabilities);

    // Listener entry points.
    static void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial,
                               wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    static void OnPointerLeave(void* data, wl_pointer* pointer, uint32_t serial,
                               wl_surface* surface);
    static void OnPointerMotion(void* data, wl_pointer* pointer, uint32_t time, wl_fixed_t x,
                                wl_fixed_t y);
    static void OnPointerButton(void* data, wl_pointer* pointer, uint32_t serial, uint32_t time,
                                uint32_t button, uint32_t state);
    static void OnPointerAxis(void* data, wl_pointer* pointer, uint32_t time, uint32_t axis,
                              wl_fixed_t value);
    static void OnPointerFrame(void* data, wl_pointer* pointer);
    static void OnPointerAxisDiscrete(void* data, wl_pointer* pointer, uint32_t axis,
                                      int32_t discrete);
    static void OnKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
                         uint32_t size);
    static void OnKeyboardEnter(void* data, wl_keyboard* keyboard, uint32_t serial,
                                wl_surface* surface, wl_array* keys);
    static void OnKeyboardLeave(void* data, wl_keyboard* keyboard, uint32_t serial,
                                wl_surface* surface);
    static void OnKey(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                      uint32_t key, uint32_t state);
    static void OnModifiers(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                            uint32_t latched, uint32_t locked, uint32_t group);
    static void OnRepeatInfo(void* data, wl_keyboard* keyboard, int32_t rate, int32_t delay);

private:
    void LoadCursor();
    void ShowCursor(uint32_t serial);
    // The screen position of a position on the pointer's surface; false when it is not ours.
    bool PointerTarget(Point local, surface_id* id, Point* screen);
    void ReportKey(uint32_t key, bool press);

    WaylandConnection& connection;
    InputHost& host;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    WaylandKeyboard keys;

    wl_surface* pointerSurface = nullptr; // observer: where the pointer is, null when elsewhere
    Point pointerAt;                      // on that surface
    uint32_t buttons = 0;                 // MOUSE_BUT_* held
    float wheelNotches[2] = {0, 0};       // axis_discrete of the current frame, per axis (0: none)
    wl_surface* keyboardSurface = nullptr;
    uint32_t repeatKey = 0; // 0: none repeats

    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    IPoint cursorHotspot;

    std::atomic<uint32_t> pressSerial = 0;
    std::atomic<uint32_t> inputSerial = 0;
    std::atomic<surface_id> pressSurface = 0;
};

} // namespace os::wayland
