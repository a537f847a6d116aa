// The tests' own connection to the X server: it reads back what the backend set up
// (properties, attributes, pixels) and plays the part of other clients.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FreeEvent {
    void operator()(void* pointer) const { free(pointer); }
};
using EventPointer = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    xcb_connection_t* Get() const { return connection; }
    xcb_window_t GetRoot() const { return root; }
    xcb_atom_t Atom(const char* name) const;
    std::string AtomName(xcb_atom_t atom) const;

    // A property's value; `type` receives its type (XCB_ATOM_NONE when it is missing).
    std::vector<uint32_t> GetValues(xcb_window_t window, const char* property,
                                    xcb_atom_t* type = nullptr) const;
    std::string GetBytes(xcb_window_t window, const char* property,
                         xcb_atom_t* type = nullptr) const;
    std::vector<std::string> GetAtomNames(xcb_window_t window, const char* property) const;

    bool IsOverrideRedirect(xcb_window_t window) const;
    bool IsViewable(xcb_window_t window) const;
    // The pixels of a window rectangle as 0xRRGGBB, rows top first.
    std::vector<uint32_t> GetPixels(xcb_window_t window, int x, int y, int width, int height) const;

    // A window of the probe's own, for selections and grabs.
    xcb_window_t MakeWindow(uint32_t eventMask);
    // Waits for the next event of `type` on the probe's connection (others are dropped).
    EventPointer WaitForEvent(uint8_t type,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    void Sync() const;
    // Tells the requestor of a selection that its answer is in `property` (XCB_ATOM_NONE: it
    // was refused), as the selection's owner does.
    void NotifySelection(const xcb_selection_request_event_t& request, xcb_atom_t property) const;

private:
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};
