// An application that the session bus starts by D-Bus activation, for the tests: owns its
// name, answers one Activate of org.freedesktop.Application, writes the platform data it
// got to RECORD ("key=value" lines, after a first line "activated"), and ends.
//   activatable_app BUS_NAME OBJECT_PATH RECORD
#include <systemd/sd-bus.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr uint64_t WAIT_MICROSECONDS = 60ull * 1000 * 1000;

struct State {
    std::string record;
    bool done = false;
};

int Activate(sd_bus_message* call, void* userdata, sd_bus_error*) {
    auto* state = static_cast<State*>(userdata);
    std::string text = "activated\n";
    sd_bus_message_enter_container(call, 'a', "{sv}");
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
        const char* key = "";
        const char* value = "";
        sd_bus_message_read(call, "s", &key);
        if (sd_bus_message_enter_container(call, 'v', "s") > 0) {
            sd_bus_message_read(call, "s", &value);
            sd_bus_message_exit_container(call);
        } else {
            sd_bus_message_skip(call, "v");
        }
        sd_bus_message_exit_container(call);
        text += std::string(key) + "=" + value + "\n";
    }
    sd_bus_message_exit_container(call);
    std::ofstream(state->record) << text;
    state->done = true;
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable APPLICATION[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "a{sv}", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BUS_NAME OBJECT_PATH RECORD\n", argv[0]);
        return 2;
    }
    State state{argv[3]};
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, argv[2], "org.freedesktop.Application", APPLICATION,
                                 &state) < 0 ||
        sd_bus_request_name(bus, argv[1], 0) < 0)
        return 1;
    while (!state.done) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            return 1;
        if (processed == 0 && sd_bus_wait(bus, WAIT_MICROSECONDS) <= 0)
            return 1; // nobody came
    }
    sd_bus_flush(bus);
    sd_bus_unref(bus);
    return 0;
}
