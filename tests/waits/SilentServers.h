// Servers that take in clients and never do what they ask: a socket that accepts and never
// says a word (a display or compositor that hangs, or is stopped), and a Wayland compositor
// that answers but offers nothing, no list of toplevels among it (as GNOME's and weston do).
#pragma once

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server-core.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Binds a listening Unix socket at `path` (a leading '@' for the abstract namespace); -1 when
// the name is taken.
inline int ListenAt(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    else
        ++length;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class SilentSocket {
public:
    explicit SilentSocket(int listener) : listener(listener) {
        if (listener >= 0)
            taker = std::thread([this] { TakeIn(); });
    }
    // An X display number of its own: the abstract socket of the first free one from 900.
    static SilentSocket ForXDisplay(int& display) {
        for (display = 900; display < 1000; ++display) {
            int fd = ListenAt("@/tmp/.X11-unix/X" + std::to_string(display));
            if (fd >= 0)
                return SilentSocket(fd);
        }
        return SilentSocket(-1);
    }
    SilentSocket(SilentSocket&& other) = delete;
    ~SilentSocket() {
        if (listener < 0)
            return;
        shutdown(listener, SHUT_RDWR); // ends the accept() below
        taker.join();
        close(listener);
        for (int fd : taken)
            close(fd);
    }
    bool Listens() const { return listener >= 0; }

private:
    void TakeIn() {
        for (;;) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            taken.push_back(fd); // kept open, never read or written
        }
    }

    int listener;
    std::vector<int> taken; // only the taker thread touches it until it is joined
    std::thread taker;
};

class ListlessCompositor {
public:
    explicit ListlessCompositor(const std::string& path)
        : display(wl_display_create()), stopFd(eventfd(0, EFD_CLOEXEC)) {
        int fd = ListenAt(path);
        if (fd < 0 || wl_display_add_socket_fd(display, fd) != 0)
            return;
        // Ended from its own thread, so nothing of the display is shared between threads.
        stopSource = wl_event_loop_add_fd(
            wl_display_get_event_loop(display), stopFd, WL_EVENT_READABLE,
            [](int, uint32_t, void* data) {
                wl_display_terminate(static_cast<wl_display*>(data));
                return 0;
            },
            display);
        serving = std::thread([this] { wl_display_run(display); });
    }
    ~ListlessCompositor() {
        if (serving.joinable()) {
            uint64_t one = 1;
            (void)!write(stopFd, &one, sizeof one);
            serving.join();
        }
        if (stopSource)
            wl_event_source_remove(stopSource);
        wl_display_destroy(display);
        close(stopFd);
    }
    bool Serves() const { return serving.joinable(); }

private:
    wl_display* display;
    int stopFd;
    wl_event_source* stopSource = nullptr;
    std::thread serving;
};
