// The reading thread's order within one wake-up, on a real Wayland connection to a server in
// the test: what the compositor sent is dispatched before the timer runs, so a key release
// read together with its repeat's expiry stops the repeat.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "display/wayland/WaylandEventLoop.h"

namespace {

using os::wayland::WaylandEventLoop;

// A server with one client connected through a socket pair.
struct ServerAndClient {
    ServerAndClient() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        server = wl_display_create();
        wl_client_create(server, fds[0]);
        client = wl_display_connect_to_fd(fds[1]);
    }
    ~ServerAndClient() {
        if (client)
            wl_display_disconnect(client);
        if (server) {
            wl_display_destroy_clients(server); // destroying the display leaves them
            wl_display_destroy(server);
        }
    }
    // Lets the server answer every request the client has sent so far.
    void Answer() {
        wl_display_flush(client);
        wl_event_loop_dispatch(wl_display_get_event_loop(server), 0);
        wl_display_flush_clients(server);
    }
    wl_display* server = nullptr;
    wl_display* client = nullptr;
};

TEST(WaylandEventLoop, AnEventReadWithTheTimersExpiryIsDispatchedFirstAndCanDisarmIt) {
    ServerAndClient connection;
    ASSERT_NE(connection.client, nullptr);
    std::mutex lock;
    std::condition_variable changed;
    int timerRuns = 0;
    bool answered = false;
    bool roundDone = false;
    WaylandEventLoop::Callbacks callbacks;
    callbacks.dispatched = [&] {
        std::lock_guard<std::mutex> hold(lock);
        roundDone = answered;
        changed.notify_all();
    };
    callbacks.timer = [&] {
        std::lock_guard<std::mutex> hold(lock);
        ++timerRuns;
    };
    auto loop = std::make_unique<WaylandEventLoop>(connection.client, callbacks);

    // The answer to a sync stands for the release: it disarms the timer, as a release does.
    static const wl_callback_listener disarms = {[](void* data, wl_callback* callback, uint32_t) {
        static_cast<WaylandEventLoop*>(data)->ArmTimer(0, 0);
        wl_callback_destroy(callback);
    }};
    wl_callback* sync = wl_display_sync(connection.client);
    wl_callback_add_listener(sync, &disarms, loop.get());
    constexpr os::bigtime_t ONE_MICROSECOND = 1;
    auto armed = std::chrono::steady_clock::now();
    loop->ArmTimer(ONE_MICROSECOND, 0);
    connection.Answer();
    {
        std::lock_guard<std::mutex> hold(lock);
        answered = true;
    }
    // Both the answer and the expiry are waiting before the loop's first poll.
    ASSERT_GT(std::chrono::steady_clock::now() - armed, std::chrono::microseconds(ONE_MICROSECOND));
    loop->Start();
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(10), [&] { return roundDone; }));
        EXPECT_EQ(timerRuns, 0);
    }
    loop->Stop();
}

} // namespace
