// A small program for the bus wait tests: after DELAY_MS it takes NAME on the session bus
// and keeps it until it is ended.
//   bus_name_owner NAME DELAY_MS
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bus_name_owner NAME DELAY_MS\n");
        return 2;
    }
    long delayMs = atol(argv[2]);
    // Its own behaviour, not a synchronisation: the name comes some time after the start.
    timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000};
    nanosleep(&delay, nullptr);
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_request_name(bus, argv[1], 0) < 0) {
        fprintf(stderr, "bus_name_owner: cannot take %s\n", argv[1]);
        return 1;
    }
    for (;;) {
        if (sd_bus_process(bus, nullptr) < 0)
            return 0; // the bus ended
        sd_bus_wait(bus, UINT64_MAX);
    }
}
