#include "bus/SessionBus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace os {

namespace {

constexpr uint64_t NO_DEADLINE = UINT64_MAX; // sd_bus_get_timeout: nothing is due

int Dispatch(sd_bus_message* message, void* handler, sd_bus_error*) {
    (*static_cast<SessionBus::MessageHandler*>(handler))(message);
    return 0;
}

void DeleteHandler(void* handler) {
    delete static_cast<SessionBus::MessageHandler*>(handler);
}

// The bus frees the handler with the slot: when a call's reply has been handled, or when the
// bus itself goes.
void HandOverToBus(sd_bus_slot* slot) {
    sd_bus_slot_set_destroy_callback(slot, DeleteHandler);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
}

// Milliseconds from now until `deadline` (CLOCK_MONOTONIC microseconds), as poll() takes them;
// -1 waits for the descriptors alone.
int PollTimeout(uint64_t deadline) {
    if (deadline == NO_DEADLINE)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t nowUs = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
    if (deadline <= nowUs)
        return 0;
    uint64_t ms = (deadline - nowUs + 999) / 1000;
    return ms > uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::Open(String* why) {
    // The loop's wake-up comes first: without it the thread could never be ended.
    int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        if (why)
            *why = String("no session bus: ") + std::strerror(errno);
        return nullptr;
    }
    sd_bus* bus = nullptr;
    int result = sd_bus_open_user(&bus);
    if (result < 0) {
        close(wake);
        if (why)
            *why = String("no session bus: ") + std::strerror(-result);
        return nullptr;
    }
    return std::unique_ptr<SessionBus>(new SessionBus(bus, wake));
}

SessionBus::SessionBus(sd_bus* connection, int wake) : bus(connection), wakeFd(wake) {
    thread = std::thread([this] { Loop(); });
}

SessionBus::~SessionBus() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    Wake();
    thread.join();
    // No flush: it could wait on a bus that reads nothing; what is unsent is dropped.
    sd_bus_close_unref(bus);
    close(wakeFd);
}

void SessionBus::Wake() const {
    uint64_t one = 1;
    // A counter that is full already (EAGAIN) wakes the loop just as well.
    ssize_t written = write(wakeFd, &one, sizeof one);
    (void)written;
}

status_t SessionBus::CallMethod(const char* destination, const char* path, const char* interface,
                                const char* member, const std::vector<String>& arguments,
                                bigtime_t timeout, MessageHandler onReply) {
    auto writeStrings = [&arguments](sd_bus_message* call) {
        for (const String& argument : arguments) {
            int result = sd_bus_message_append_basic(call, 's', argument.c_str());
            if (result < 0)
                return result;
        }
        return 0;
    };
    return CallMethodWith(destination, path, interface, member, writeStrings, timeout,
                          std::move(onReply));
}

status_t SessionBus::CallMethodWith(const char* destination, const char* path,
                                    const char* interface, const char* member,
                                    const ArgumentWriter& writeArguments, bigtime_t timeout,
                                    MessageHandler onReply) {
    std::lock_guard guard(lock);
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, destination, path, interface, member) < 0)
        return E_ERROR;
    if (writeArguments(call) < 0) {
        sd_bus_message_unref(call);
        return E_BAD_VALUE;
    }
    auto* handler = new MessageHandler(std::move(onReply));
    sd_bus_slot* slot = nullptr;
    // A timeout of 0 would mean sd-bus's own default; the shortest deadline is 1 us.
    uint64_t usec = timeout > 0 ? uint64_t(timeout) : 1;
    int result = sd_bus_call_async(bus, &slot, call, Dispatch, handler, usec);
    sd_bus_message_unref(call);
    if (result < 0) {
        delete handler;
        return E_ERROR;
    }
    HandOverToBus(slot);
    Wake(); // the call may wait to be written, and its deadline is new
    return OK;
}

status_t SessionBus::AddMatch(const String& rule, MessageHandler onMessage) {
    std::lock_guard guard(lock);
    auto* handler = new MessageHandler(std::move(onMessage));
    sd_bus_slot* slot = nullptr;
    // The asynchronous form: the synchronous one waits for the bus daemon's answer.
    if (sd_bus_add_match_async(bus, &slot, rule.c_str(), Dispatch, nullptr, handler) < 0) {
        delete handler;
        return E_ERROR;
    }
    HandOverToBus(slot);
    Wake();
    return OK;
}

status_t SessionBus::AddObject(const char* path, const char* interface, const sd_bus_vtable* vtable,
                               void* userdata) {
    std::lock_guard guard(lock);
    // Without a slot of its own the object is the bus's, and goes with it.
    if (sd_bus_add_object_vtable(bus, nullptr, path, interface, vtable, userdata) < 0)
        return E_ERROR;
    Wake();
    return OK;
}

status_t SessionBus::RequestName(const String& name, MessageHandler onReply) {
    std::lock_guard guard(lock);
    auto* handler = new MessageHandler(std::move(onReply));
    sd_bus_slot* slot = nullptr;
    if (sd_bus_request_name_async(bus, &slot, name.c_str(), 0, Dispatch, handler) < 0) {
        delete handler;
        return E_ERROR;
    }
    HandOverToBus(slot);
    Wake();
    return OK;
}

void SessionBus::Loop() {
    std::unique_lock guard(lock);
    bool connected = true;
    while (!stopping) {
        while (connected) {
            int progress = sd_bus_process(bus, nullptr);
            if (progress < 0)
                connected = false; // calls still waiting have had their error replies
            if (progress <= 0)
                break;
        }
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {-1, 0, 0}};
        uint64_t deadline = NO_DEADLINE;
        if (connected) {
            fds[1].fd = sd_bus_get_fd(bus);
            int events = sd_bus_get_events(bus);
            fds[1].events = short(events > 0 ? events : POLLIN);
            if (sd_bus_get_timeout(bus, &deadline) < 0)
                deadline = NO_DEADLINE;
        }
        guard.unlock();
        poll(fds, fds[1].fd >= 0 ? 2 : 1, PollTimeout(deadline));
        uint64_t count;
        while (read(wakeFd, &count, sizeof count) > 0) {
        }
        guard.lock();
    }
}

} // namespace os
