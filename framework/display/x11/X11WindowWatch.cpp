#include "display/x11/X11WindowWatch.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/QuietBrokenPipe.h"

namespace os::x11 {

namespace {

// What the X-Resource client query takes for each client it asks about (a window and the
// kinds of id wanted), named through the request itself.
template <typename Request> struct AskedClientOf;
template <typename Cookie, typename Asked>
struct AskedClientOf<Cookie (*)(xcb_connection_t*, uint32_t, const Asked*)> {
    using Type = Asked;
};
using ClientIdQuery = AskedClientOf<decltype(&xcb_res_query_client_ids)>::Type;

struct Free {
    void operator()(void* pointer) const { free(pointer); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// The events of an xcb_generic_event_t's response_type, without the "sent" bit.
constexpr uint8_t EVENT_TYPE_MASK = 0x7f;
// _NET_CLIENT_LIST is one value per window; far more than any desktop holds.
constexpr uint32_t MAX_CLIENT_LIST_WORDS = 1 << 16;
// WM_CLASS is two short names; anything longer is cut.
constexpr uint32_t MAX_WM_CLASS_WORDS = 256;
constexpr int X_TCP_PORT_BASE = 6000;
constexpr const char* X_SOCKET_FORMAT = "/tmp/.X11-unix/X%d";
// A connection set-up request with no authorization: byte order ('l', least significant
// first), protocol 11.0. Any server answers it, if only to refuse it.
constexpr unsigned char SETUP_REQUEST[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

using Deadline = X11WindowWatch::Deadline;

// Milliseconds left until `deadline` for poll(), at least 0.
int MsLeft(Deadline deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), 24LL * 3600 * 1000));
}

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool AwaitFd(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd ready{fd, events, 0};
        int result = poll(&ready, 1, MsLeft(deadline));
        if (result > 0)
            return true;
        if (result == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
}

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(-1); }
    void Reset(int next) {
        if (fd >= 0)
            close(fd);
        fd = next;
    }
};

enum class Probe { Answered, Unreachable, Silent };

// Connects `fd` to `address` without blocking past the deadline.
Probe ConnectBy(Fd& socketFd, const sockaddr* address, socklen_t length, Deadline deadline) {
    if (connect(socketFd.fd, address, length) == 0)
        return Probe::Answered;
    // A Unix socket's full backlog (EAGAIN) is a server that takes in no one.
    if (errno == EAGAIN)
        return Probe::Silent;
    if (errno != EINPROGRESS)
        return Probe::Unreachable;
    if (!AwaitFd(socketFd.fd, POLLOUT, deadline))
        return Probe::Silent;
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(socketFd.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0 ? Probe::Answered : Probe::Unreachable;
}

// Connects to a local display's socket: the abstract one first, as xcb does, then the file.
Probe ConnectLocal(Fd& socketFd, int display, Deadline deadline) {
    for (bool abstract : {true, false}) {
        socketFd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        char* path = address.sun_path + (abstract ? 1 : 0);
        snprintf(path, sizeof address.sun_path - 1, X_SOCKET_FORMAT, display);
        socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                     strlen(path) + (abstract ? 0 : 1));
        Probe probe = ConnectBy(socketFd, reinterpret_cast<sockaddr*>(&address), length, deadline);
        if (probe != Probe::Unreachable)
            return probe;
    }
    return Probe::Unreachable;
}

Probe ConnectTcp(Fd& socketFd, const char* host, int display, Deadline deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string port = std::to_string(X_TCP_PORT_BASE + display);
    if (getaddrinfo(host, port.c_str(), &hints, &found) != 0)
        return Probe::Unreachable;
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
    for (addrinfo* at = found; at; at = at->ai_next) {
        socketFd.Reset(socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        Probe probe = ConnectBy(socketFd, at->ai_addr, at->ai_addrlen, deadline);
        if (probe != Probe::Unreachable)
            return probe;
    }
    return Probe::Unreachable;
}

// Whether the server of `displayName` answers a connection set-up by the deadline. xcb_connect
// waits for that answer with no end, so it is asked only of a server that just answered one.
// `socketFd` keeps the probe's connection: closed before xcb's is made, it could be the
// server's last client, whose end resets the server, and the connection after it fails.
Probe ProbeServer(const char* displayName, Deadline deadline, Fd& socketFd) {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(displayName, &host, &display, &screen))
        return Probe::Unreachable;
    Owned<char> hostName(host);
    bool local = !*host || strcmp(host, "unix") == 0;
    Probe probe = local ? ConnectLocal(socketFd, display, deadline)
                        : ConnectTcp(socketFd, host, display, deadline);
    if (probe != Probe::Answered)
        return probe;
    if (send(socketFd.fd, SETUP_REQUEST, sizeof SETUP_REQUEST, MSG_NOSIGNAL) !=
        ssize_t(sizeof SETUP_REQUEST))
        return Probe::Unreachable;
    // Any answer, a refusal or the server closing, shows that it is alive.
    return AwaitFd(socketFd.fd, POLLIN, deadline) ? Probe::Answered : Probe::Silent;
}

} // namespace

X11WindowWatch::X11WindowWatch(const char* displayName, Deadline deadline) {
    // The server may go between any two requests: a write to it then is an error of the
    // connection, never the end of the program that watches.
    QuietBrokenPipe quiet;
    Fd probe;
    if (ProbeServer(displayName, deadline, probe) == Probe::Silent)
        throw std::runtime_error("the X display does not answer");
    int screenNumber = 0;
    connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("cannot connect to the X display");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    // Its answer comes before the atoms' below, so it is in by then and asking for the
    // extension's data never waits.
    xcb_prefetch_extension_data(connection, &xcb_res_id);
    clientListAtom = Intern("_NET_CLIENT_LIST", deadline);
    pidAtom = Intern("_NET_WM_PID", deadline);
    if (!silent) {
        const xcb_query_extension_reply_t* resources =
            xcb_get_extension_data(connection, &xcb_res_id);
        hasResources = resources && resources->present;
    }
    // Selected before the snapshot below, so a window that comes in between is an event.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    bool present = false;
    for (uint32_t window : ReadClientList(&present, deadline))
        known.insert(window);
    Owned<xcb_query_tree_reply_t> tree(static_cast<xcb_query_tree_reply_t*>(
        AwaitReply(xcb_query_tree(connection, root).sequence, deadline)));
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            known.insert(children[i]);
    }
    if (silent) {
        xcb_disconnect(connection);
        throw std::runtime_error("the X display does not answer");
    }
}

X11WindowWatch::~X11WindowWatch() {
    xcb_disconnect(connection);
}

int X11WindowWatch::GetFd() const {
    // A connection the server closed stays readable for good: waiting on it would spin.
    if (silent || xcb_connection_has_error(connection))
        return -1;
    return xcb_get_file_descriptor(connection);
}

void* X11WindowWatch::AwaitReply(unsigned sequence, Deadline deadline) {
    if (silent || xcb_connection_has_error(connection))
        return nullptr;
    xcb_flush(connection);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, sequence, &reply, &error)) {
            free(error);
            return reply;
        }
        if (xcb_connection_has_error(connection))
            return nullptr;
        if (!AwaitFd(xcb_get_file_descriptor(connection), POLLIN, deadline)) {
            silent = true;
            return nullptr;
        }
    }
}

uint32_t X11WindowWatch::Intern(const char* name, Deadline deadline) {
    auto cookie =
        xcb_intern_atom(connection, 0, uint16_t(std::char_traits<char>::length(name)), name);
    Owned<xcb_intern_atom_reply_t> reply(
        static_cast<xcb_intern_atom_reply_t*>(AwaitReply(cookie.sequence, deadline)));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

std::vector<uint32_t> X11WindowWatch::ReadClientList(bool* present, Deadline deadline) {
    *present = false;
    if (clientListAtom == XCB_ATOM_NONE)
        return {};
    auto cookie = xcb_get_property(connection, 0, root, clientListAtom, XCB_ATOM_WINDOW, 0,
                                   MAX_CLIENT_LIST_WORDS);
    Owned<xcb_get_property_reply_t> reply(
        static_cast<xcb_get_property_reply_t*>(AwaitReply(cookie.sequence, deadline)));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return {};
    *present = true;
    auto* windows = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
    int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(windows, windows + count);
}

X11WindowWatch::Window X11WindowWatch::Describe(uint32_t window, Deadline deadline) {
    // All three asked at once: one wait for the server, not three.
    unsigned pidRequest = 0;
    if (pidAtom != XCB_ATOM_NONE)
        pidRequest =
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1).sequence;
    unsigned classRequest = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS,
                                             XCB_ATOM_STRING, 0, MAX_WM_CLASS_WORDS)
                                .sequence;
    unsigned clientRequest = 0;
    if (hasResources) {
        ClientIdQuery asked{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        clientRequest = xcb_res_query_client_ids(connection, 1, &asked).sequence;
    }
    Window found;
    if (pidRequest) {
        Owned<xcb_get_property_reply_t> reply(
            static_cast<xcb_get_property_reply_t*>(AwaitReply(pidRequest, deadline)));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
            found.pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
    }
    Owned<xcb_get_property_reply_t> wmClass(
        static_cast<xcb_get_property_reply_t*>(AwaitReply(classRequest, deadline)));
    if (wmClass && wmClass->format == 8) {
        // "instance\0Class\0"
        auto* text = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
        std::string both(text, size_t(xcb_get_property_value_length(wmClass.get())));
        size_t end = both.find('\0');
        found.instance = both.substr(0, end);
        if (end != std::string::npos)
            found.className = both.substr(end + 1, both.find('\0', end + 1) - end - 1);
    }
    if (clientRequest) {
        Owned<xcb_res_query_client_ids_reply_t> reply(
            static_cast<xcb_res_query_client_ids_reply_t*>(AwaitReply(clientRequest, deadline)));
        if (reply) {
            auto ids = xcb_res_query_client_ids_ids_iterator(reply.get());
            for (; ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
                // Only the process id was asked for: each value the server sends is one.
                if (xcb_res_client_id_value_value_length(ids.data) == 1)
                    found.clientPid = pid_t(*xcb_res_client_id_value_value(ids.data));
            }
        }
    }
    return found;
}

void X11WindowWatch::Consider(uint32_t window, std::vector<Window>& windows, Deadline deadline) {
    if (!known.insert(window).second)
        return;
    windows.push_back(Describe(window, deadline));
}

void X11WindowWatch::Note(const void* generic, Changes& changes) const {
    auto* event = static_cast<const xcb_generic_event_t*>(generic);
    uint8_t type = event->response_type & EVENT_TYPE_MASK;
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        changes.listChanged = changes.listChanged || property->atom == clientListAtom;
    } else if (type == XCB_MAP_NOTIFY) {
        auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (map->event == root && !map->override_redirect)
            changes.mapped.push_back(map->window);
    }
}

void X11WindowWatch::Apply(const Changes& changes, std::vector<Window>& windows,
                           Deadline deadline) {
    bool managed = false;
    std::vector<uint32_t> clients = ReadClientList(&managed, deadline);
    if (changes.listChanged || managed) {
        for (uint32_t window : clients)
            Consider(window, windows, deadline);
    }
    // A window manager maps its frames, not the clients: only without one is a mapped
    // child of the root a program's window.
    if (!managed) {
        for (uint32_t window : changes.mapped)
            Consider(window, windows, deadline);
    }
}

std::vector<X11WindowWatch::Window> X11WindowWatch::TakeNewWindows(Deadline deadline) {
    QuietBrokenPipe quiet;
    std::vector<Window> windows;
    Owned<xcb_generic_event_t> early;
    do {
        if (GetFd() < 0)
            break;
        Changes changes;
        if (early)
            Note(early.get(), changes);
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            Note(event.get(), changes);
        Apply(changes, windows, deadline);
        // The replies waited for above read whatever the server sent meanwhile into xcb's
        // queue, where it no longer makes the descriptor readable: it is taken now, or the
        // owner would sleep past it.
        early.reset(xcb_poll_for_queued_event(connection));
    } while (early);
    return windows;
}

} // namespace os::x11
