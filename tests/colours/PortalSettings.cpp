// A settings portal of the tests' own: it takes org.freedesktop.portal.Desktop on the session
// bus and answers org.freedesktop.portal.Settings for org.freedesktop.appearance color-scheme,
// as xdg-desktop-portal does. Each number read from standard input becomes the new value and
// is announced with SettingChanged; "ready" on standard output says the name is taken.
//   portal_settings VALUE [--old]
// --old: a portal from before ReadOne, which answers only the older Read (with its value
// wrapped twice).
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* SERVICE = "org.freedesktop.portal.Desktop";
constexpr const char* PATH = "/org/freedesktop/portal/desktop";
constexpr const char* INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* KEY = "color-scheme";

uint32_t value = 0;
bool old = false;

bool IsColorScheme(sd_bus_message* call, sd_bus_error* error) {
    const char* space = nullptr;
    const char* key = nullptr;
    if (sd_bus_message_read(call, "ss", &space, &key) < 0)
        return false;
    if (strcmp(space, APPEARANCE) == 0 && strcmp(key, KEY) == 0)
        return true;
    sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
    return false;
}

int ReadOne(sd_bus_message* call, void*, sd_bus_error* error) {
    if (old) {
        sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_METHOD, "No such method ReadOne");
        return -EINVAL;
    }
    if (!IsColorScheme(call, error))
        return -EINVAL;
    return sd_bus_reply_method_return(call, "v", "u", value);
}

int Read(sd_bus_message* call, void*, sd_bus_error* error) {
    if (!IsColorScheme(call, error))
        return -EINVAL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_message_new_method_return(call, &reply) < 0)
        return -ENOMEM;
    sd_bus_message_open_container(reply, 'v', "v");
    sd_bus_message_append(reply, "v", "u", value);
    sd_bus_message_close_container(reply);
    int result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return result;
}

const sd_bus_vtable SETTINGS[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ReadOne", "ss", "v", ReadOne, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Read", "ss", "v", Read, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: portal_settings VALUE [--old]\n");
        return 2;
    }
    value = uint32_t(strtoul(argv[1], nullptr, 10));
    old = argc > 2 && strcmp(argv[2], "--old") == 0;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, PATH, INTERFACE, SETTINGS, nullptr) < 0 ||
        sd_bus_request_name(bus, SERVICE, 0) < 0) {
        fprintf(stderr, "portal_settings: cannot serve %s\n", SERVICE);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    std::string input;
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0},
                         {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            return 1;
        if (fds[0].revents & (POLLHUP | POLLERR))
            return 0; // the bus ended
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[64];
        ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            return 0; // the test ended
        input.append(chunk, size_t(got));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            value = uint32_t(strtoul(input.substr(0, end).c_str(), nullptr, 10));
            sd_bus_emit_signal(bus, PATH, INTERFACE, "SettingChanged", "ssv", APPEARANCE, KEY, "u",
                               value);
            sd_bus_flush(bus);
        }
    }
}
