// An application that the session bus starts by D-Bus activation, for the tests: owns its
// name, writes its pid to RECORD.pid, answers one Activate of org.freedesktop.Application,
// writes the platform data it got to RECORD ("key=value" lines, after a first line
// "activated"), and stays on the bus, as an application does, until the bus goes (or a
// minute without a message).
// With HOLD, a FIFO, it answers only once a line can be read from it: "answer" for a method
// return, any other line for an error reply with that line as its message, as a slow or
// refusing application would.
//   activatable_app BUS_NAME OBJECT_PATH RECORD [HOLD]
#include <systemd/sd-bus.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr uint64_t WAIT_MICROSECONDS = 60ull * 1000 * 1000;

constexpr const char* REFUSED = "org.example.Error.Refused";

struct State {
    std::string record;
    std::string hold; // empty: answer at once
    bool done = false;
};

// The line the test writes to the hold FIFO; opening it waits for the writer.
std::string HeldAnswer(const std::string& hold) {
    std::ifstream fifo(hold);
    std::string line;
    std::getline(fifo, line);
    return line;
}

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
    if (!state->hold.empty()) {
        std::string answer = HeldAnswer(state->hold);
        if (answer != "answer")
            return sd_bus_reply_method_errorf(call, REFUSED, "%s", answer.c_str());
    }
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable APPLICATION[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "a{sv}", "", Activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s BUS_NAME OBJECT_PATH RECORD [HOLD]\n", argv[0]);
        return 2;
    }
    State state{argv[3], argc == 5 ? argv[4] : ""};
    std::ofstream(state.record + ".pid") << getpid() << "\n";
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, argv[2], "org.freedesktop.Application", APPLICATION,
                                 &state) < 0 ||
        sd_bus_request_name(bus, argv[1], 0) < 0)
        return 1;
    for (;;) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            break; // the bus has gone
        if (processed == 0 && sd_bus_wait(bus, WAIT_MICROSECONDS) <= 0)
            break; // nobody came, or nobody else
    }
    sd_bus_flush(bus);
    sd_bus_unref(bus);
    return state.done ? 0 : 1;
}
