#include "display/x11/X11Monitors.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>

namespace os::x11 {

namespace {

// GetMonitors came with RandR 1.5.
constexpr uint32_t RANDR_MAJOR = 1;
constexpr uint32_t RANDR_MINOR_WITH_MONITORS = 5;

// Everything that moves, adds or takes away a monitor: screen size, CRTCs, outputs, and
// the resource changes `xrandr --setmonitor` and `--delmonitor` cause.
constexpr uint16_t RANDR_EVENTS =
    XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
    XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE;

constexpr uint8_t EVENT_TYPE_MASK = 0x7f;

Rect FrameOf(int x, int y, int width, int height) {
    return {float(x), float(y), float(x + std::max(width, 1) - 1),
            float(y + std::max(height, 1) - 1)};
}

// Exactly one primary: the one the server marks, else the first.
void MarkPrimary(std::vector<DisplayMonitor>& monitors) {
    if (monitors.empty())
        return;
    auto marked = std::find_if(monitors.begin(), monitors.end(),
                               [](const DisplayMonitor& monitor) { return monitor.primary; });
    DisplayMonitor* primary = marked == monitors.end() ? &monitors.front() : &*marked;
    for (DisplayMonitor& monitor : monitors)
        monitor.primary = &monitor == primary;
}

} // namespace

X11Monitors::X11Monitors(const X11Connection& connection) : connection(connection) {
    xcb_connection_t* c = connection.Get();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        Reply<xcb_randr_query_version_reply_t> version{xcb_randr_query_version_reply(
            c, xcb_randr_query_version(c, RANDR_MAJOR, RANDR_MINOR_WITH_MONITORS), nullptr)};
        hasMonitors = version && (version->major_version > RANDR_MAJOR ||
                                  (version->major_version == RANDR_MAJOR &&
                                   version->minor_version >= RANDR_MINOR_WITH_MONITORS));
        randrFirstEvent = randr->first_event;
        xcb_randr_select_input(c, connection.GetRoot(), RANDR_EVENTS);
    }
    const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c, &xcb_xinerama_id);
    if (xinerama && xinerama->present) {
        Reply<xcb_xinerama_is_active_reply_t> active{
            xcb_xinerama_is_active_reply(c, xcb_xinerama_is_active(c), nullptr)};
        hasXinerama = active && active->state;
    }
}

std::vector<DisplayMonitor> X11Monitors::Read(const IPoint& screenSize) const {
    std::vector<DisplayMonitor> monitors =
        hasMonitors ? ReadRandr() : std::vector<DisplayMonitor>();
    // A server with Xinerama on (Xephyr +xinerama, Xorg with several screens joined) tells
    // RandR of its first screen alone: then Xinerama knows the monitors.
    if (hasXinerama) {
        std::vector<DisplayMonitor> screens = ReadXinerama();
        if (screens.size() > monitors.size())
            monitors = std::move(screens);
    }
    // A monitor reaches no further than the screen: where the root's size is news ahead of
    // the monitors', the screen's edge holds.
    Rect screen = FrameOf(0, 0, screenSize.x, screenSize.y);
    for (DisplayMonitor& monitor : monitors)
        monitor.frame = monitor.frame & screen;
    std::erase_if(monitors, [](const DisplayMonitor& monitor) { return !monitor.frame.IsValid(); });
    if (monitors.empty())
        monitors.push_back({"", screen, true});
    MarkPrimary(monitors);
    return monitors;
}

bool X11Monitors::IsChangeEvent(const xcb_generic_event_t& event) const {
    if (randrFirstEvent == 0)
        return false;
    uint8_t type = event.response_type & EVENT_TYPE_MASK;
    return type == randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
           type == randrFirstEvent + XCB_RANDR_NOTIFY;
}

std::vector<DisplayMonitor> X11Monitors::ReadRandr() const {
    xcb_connection_t* c = connection.Get();
    // Only the active monitors: one whose outputs are all off shows nothing.
    Reply<xcb_randr_get_monitors_reply_t> reply{xcb_randr_get_monitors_reply(
        c, xcb_randr_get_monitors(c, connection.GetRoot(), 1), nullptr)};
    std::vector<DisplayMonitor> monitors;
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        if (info.width == 0 || info.height == 0)
            continue;
        monitors.push_back({AtomName(info.name), FrameOf(info.x, info.y, info.width, info.height),
                            info.primary != 0});
    }
    return monitors;
}

std::vector<DisplayMonitor> X11Monitors::ReadXinerama() const {
    xcb_connection_t* c = connection.Get();
    Reply<xcb_xinerama_query_screens_reply_t> reply{
        xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr)};
    std::vector<DisplayMonitor> monitors;
    if (!reply)
        return monitors;
    const xcb_xinerama_screen_info_t* screens = xcb_xinerama_query_screens_screen_info(reply.get());
    int count = xcb_xinerama_query_screens_screen_info_length(reply.get());
    for (int i = 0; i < count; ++i) {
        const xcb_xinerama_screen_info_t& info = screens[i];
        monitors.push_back({String::Format("XINERAMA-%i", i),
                            FrameOf(info.x_org, info.y_org, info.width, info.height), i == 0});
    }
    return monitors;
}

String X11Monitors::AtomName(xcb_atom_t atom) const {
    xcb_connection_t* c = connection.Get();
    Reply<xcb_get_atom_name_reply_t> reply{
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr)};
    if (!reply)
        return "";
    return String(xcb_get_atom_name_name(reply.get()),
                  size_t(xcb_get_atom_name_name_length(reply.get())));
}

} // namespace os::x11
