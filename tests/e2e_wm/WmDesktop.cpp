#include "WmDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ANNOUNCE_FD = 100; // the child's end of a pipe it writes one line into
constexpr milliseconds START_WAIT{20000};
constexpr milliseconds BUS_END_WAIT{5000};
// _NET_WM_STATE actions and the source of a request (EWMH): a pager, as wmctrl says.
constexpr uint32_t STATE_ADD = 1;
constexpr uint32_t SOURCE_PAGER = 2;

struct FreeReply {
    void operator()(void* pointer) const { free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Starts a program that writes one line (its display number, its bus address) into the
// descriptor it is given, and returns that line.
std::optional<std::string> StartAnnouncing(std::vector<std::string> arguments,
                                           const std::vector<std::string>& environment,
                                           std::unique_ptr<Process>* process) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    *process = std::make_unique<Process>(std::move(arguments), environment,
                                         std::vector<Redirect>{{ANNOUNCE_FD, fds[1]}});
    close(fds[1]);
    LineReader announced(fds[0]);
    if (!(*process)->IsStarted())
        return std::nullopt;
    return announced.ReadLine(START_WAIT);
}

} // namespace

WmDesktop::~WmDesktop() {
    manager.reset();
    if (connection != nullptr)
        xcb_disconnect(connection);
    if (bus)
        bus->End(BUS_END_WAIT);
    bus.reset();
    for (std::unique_ptr<Process>* process : {&server, &host}) {
        if (*process) {
            (*process)->Signal(SIGTERM);
            (*process)->Wait(START_WAIT);
        }
    }
}

// The display number of the server the test's clients talk to: Xvfb itself, or an Xephyr
// window inside it.
std::optional<std::string> WmDesktop::StartServer(const std::string& screen, std::string* why) {
    const std::vector<std::string> common{
        "-displayfd", std::to_string(ANNOUNCE_FD), "-screen", "0", screen, "-nolisten", "tcp",
        "-noreset"};
    std::vector<std::string> xvfb{"Xvfb"};
    xvfb.insert(xvfb.end(), common.begin(), common.end());
    std::optional<std::string> number =
        StartAnnouncing(xvfb, EnvironmentWith({}), resizable ? &host : &server);
    if (!number || number->empty()) {
        *why = "Xvfb did not report a display";
        return std::nullopt;
    }
    if (!resizable)
        return number;
    // Xephyr's -screen has no screen number; -resizeable lets RandR set any size.
    std::vector<std::string> xephyr{"Xephyr",    "-displayfd", std::to_string(ANNOUNCE_FD),
                                    "-screen",   screen,       "-resizeable",
                                    "-nolisten", "tcp",        "-noreset"};
    if (!xineramaScreens.empty()) {
        xephyr = {"Xephyr", "-displayfd", std::to_string(ANNOUNCE_FD), "+xinerama", "-nolisten",
                  "tcp",    "-noreset"};
        for (const std::string& size : xineramaScreens)
            xephyr.insert(xephyr.end(), {"-screen", size});
    }
    number = StartAnnouncing(xephyr, EnvironmentWith({"DISPLAY=:" + *number}), &server);
    if (!number || number->empty()) {
        *why = "Xephyr did not report a display";
        return std::nullopt;
    }
    return number;
}

bool WmDesktop::Start(const std::string& screen, std::string* why) {
    std::vector<std::string> programs{"Xvfb"};
    if (HasWindowManager())
        programs.push_back(windowManager);
    if (resizable)
        programs.insert(programs.end(), {"Xephyr", "xrandr"});
    for (const std::string& program : programs) {
        if (FindProgram(program).empty()) {
            *why = program + " is not installed";
            return false;
        }
    }
    std::optional<std::string> number = StartServer(screen, why);
    if (!number)
        return false;
    display = ":" + *number;
    connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        *why = "no connection to " + display;
        return false;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    clientList = Atom("_NET_CLIENT_LIST");
    checkAtom = Atom("_NET_SUPPORTING_WM_CHECK");
    wmState = Atom("WM_STATE");
    if (windowManager == "xfwm4") {
        std::optional<std::string> address =
            StartAnnouncing({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--print-address=" + std::to_string(ANNOUNCE_FD)},
                            EnvironmentWith({}), &bus);
        if (!address) {
            *why = "no session bus for xfwm4";
            return false;
        }
        busAddress = *address;
    }
    return !HasWindowManager() || Launch(windowManager, false, why, true);
}

std::vector<std::string> WmDesktop::Environment(const std::vector<std::string>& more) const {
    std::vector<std::string> overrides{"DISPLAY=" + display};
    if (!busAddress.empty())
        overrides.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    overrides.insert(overrides.end(), more.begin(), more.end());
    return EnvironmentWith(overrides);
}

std::string WmDesktop::GetReplacement() const {
    return windowManager == "openbox" || windowManager == "xfwm4" ? "openbox" : "";
}

bool WmDesktop::Launch(const std::string& program, bool replace, std::string* why, bool first) {
    const xcb_window_t before = GetWindowManagerCheck();
    std::vector<std::string> command{program};
    if (program == "xfwm4")
        command.insert(command.end(), {"--compositor=off", "--sm-client-disable"});
    if (replace)
        command.push_back("--replace");
    clientListSet = false;
    takenOver.clear();
    auto started = std::make_unique<Process>(command, Environment());
    // Window managers name their check window on the root once they own the screen; openbox
    // and fluxbox set their client list once they have taken over the windows already there
    // (xfwm4 only when it has clients). A window mapped in between can stay unmapped under
    // openbox, so the first one is waited for until then, before the test makes windows.
    const bool listFollows = first && program != "xfwm4";
    const auto tookOver = [&] {
        const xcb_window_t check = GetWindowManagerCheck();
        return check != 0 && check != before && (clientListSet || !listFollows);
    };
    const bool ready = started->IsStarted() && WaitUntil(tookOver, START_WAIT);
    if (!ready) {
        *why = program + " did not take over the screen";
        return false;
    }
    manager = std::move(started); // ends the one it replaced, if any (it has quit already)
    return true;
}

bool WmDesktop::ResizeScreen(int width, int height, std::string* why) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (RunProgram({"xrandr", "-s", size}, Environment(), START_WAIT) != 0) {
        *why = "xrandr could not set " + size;
        return false;
    }
    // xrandr returns once the server has answered, so the root's new size is there to read.
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    if (!geometry || geometry->width != width || geometry->height != height) {
        *why = "the screen is not " + size + " after xrandr";
        return false;
    }
    return true;
}

bool WmDesktop::KillWindowManager() {
    if (!manager)
        return true;
    // The process can be gone long before the server has read the end of its connection
    // (a busy machine). Until then its check window is still there, and the next window
    // manager, given the same client number, may name a check window of the same id.
    const xcb_window_t check = GetWindowManagerCheck();
    if (check != 0)
        Watch(check); // its DestroyNotify wakes the wait below
    manager->Signal(SIGKILL);
    manager->Wait(START_WAIT);
    manager.reset();
    return check == 0 || WaitUntil([&] { return GetWindowManagerCheck() != check; }, START_WAIT);
}

xcb_window_t WmDesktop::GetWindowManagerCheck() const {
    // A window manager that has gone leaves its property behind, naming a window that is
    // gone too (and whose number the next one may well be given).
    std::vector<uint32_t> check = GetValues(root, "_NET_SUPPORTING_WM_CHECK");
    if (check.empty())
        return 0;
    Reply<xcb_get_window_attributes_reply_t> alive{xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, check[0]), nullptr)};
    return alive ? check[0] : 0;
}

bool WmDesktop::WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            Note(*event);
        if (done())
            return true;
        // done() asks the server, and events that came in with its replies wait in xcb's
        // queue, not on the socket: poll() would sleep through them.
        if (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection)}) {
            Note(*event);
            continue;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(connection))
            return false;
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, int(left));
    }
}

void WmDesktop::Note(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    if (notify.window == root && notify.atom == checkAtom) {
        // A window manager announces itself first, then takes over the windows there. Some
        // (fluxbox) write the announcement again after taking a window over, so what was
        // taken over since the start (Launch) stays noted.
        clientListSet = false;
    } else if (notify.window == root && notify.atom == clientList) {
        clientListSet = true;
    } else if (notify.atom == wmState && notify.state == XCB_PROPERTY_NEW_VALUE) {
        takenOver.push_back(notify.window);
    }
}

bool WmDesktop::IsTakenOver(xcb_window_t window) const {
    return std::find(takenOver.begin(), takenOver.end(), window) != takenOver.end();
}

void WmDesktop::Watch(xcb_window_t window) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

bool WmDesktop::WaitForKeyboardGrab(xcb_window_t window, milliseconds timeout) {
    // The grab moves the focus to the window (a focus change of mode Grab): that event wakes
    // the wait, which then asks again.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                          XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return WaitUntil([&] { return KeyboardIsGrabbed(); }, timeout);
}

bool WmDesktop::KeyboardIsGrabbed() const {
    // Asked by grabbing it ourselves: refused, another client holds it. Given back at once;
    // a menu that was refused meanwhile tries again.
    Reply<xcb_grab_keyboard_reply_t> grab{
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr)};
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

std::optional<xcb_window_t> WmDesktop::FindTitle(const std::string& title) const {
    return FindIn(root, title);
}

std::optional<xcb_window_t> WmDesktop::FindIn(xcb_window_t parent, const std::string& title) const {
    Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr)};
    if (!tree)
        return std::nullopt;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::string name = GetBytes(children[i], "_NET_WM_NAME");
        if ((name.empty() ? GetBytes(children[i], "WM_NAME") : name) == title)
            return children[i];
        if (std::optional<xcb_window_t> found = FindIn(children[i], title))
            return found;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> WmDesktop::FindPopup() const {
    Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)};
    if (!tree)
        return std::nullopt;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr)};
        if (attributes && attributes->override_redirect &&
            attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            GetAtomNames(children[i], "_NET_WM_WINDOW_TYPE") ==
                std::vector<std::string>{"_NET_WM_WINDOW_TYPE_POPUP_MENU"})
            return children[i];
    }
    return std::nullopt;
}

WindowBox WmDesktop::GetBox(xcb_window_t window) const {
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)};
    Reply<xcb_translate_coordinates_reply_t> onScreen{xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr)};
    if (!geometry || !onScreen)
        return {};
    return {onScreen->dst_x, onScreen->dst_y, geometry->width, geometry->height};
}

xcb_window_t WmDesktop::GetParent(xcb_window_t window) const {
    Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)};
    return tree ? tree->parent : 0;
}

WindowBox WmDesktop::GetOuterBox(xcb_window_t window) const {
    for (xcb_window_t parent = GetParent(window); parent != 0 && parent != root;
         parent = GetParent(window))
        window = parent;
    return GetBox(window);
}

bool WmDesktop::IsViewable(xcb_window_t window) const {
    Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr)};
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_atom_t WmDesktop::Atom(const char* name) const {
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string WmDesktop::AtomName(xcb_atom_t atom) const {
    Reply<xcb_get_atom_name_reply_t> reply{
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr)};
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       size_t(xcb_get_atom_name_name_length(reply.get())));
}

std::string WmDesktop::GetBytes(xcb_window_t window, const char* property) const {
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr)};
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

std::vector<uint32_t> WmDesktop::GetValues(xcb_window_t window, const char* property) const {
    const std::string bytes = GetBytes(window, property);
    std::vector<uint32_t> values(bytes.size() / 4);
    if (!values.empty()) // an absent property: data() may be null, which memcpy must not get
        memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::vector<std::string> WmDesktop::GetAtomNames(xcb_window_t window, const char* property) const {
    std::vector<std::string> names;
    for (uint32_t atom : GetValues(window, property))
        names.push_back(AtomName(atom));
    return names;
}

void WmDesktop::SendToRoot(xcb_window_t window, const char* type,
                           std::vector<uint32_t> data) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(type);
    data.resize(5);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void WmDesktop::Close(xcb_window_t window) const {
    if (HasWindowManager()) {
        SendToRoot(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, SOURCE_PAGER});
        return;
    }
    SendDeleteWindow(connection, window, Atom("WM_PROTOCOLS"), Atom("WM_DELETE_WINDOW"));
}

void WmDesktop::Maximise(xcb_window_t window) const {
    SendToRoot(window, "_NET_WM_STATE",
               {STATE_ADD, Atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), SOURCE_PAGER});
}

} // namespace e2e
