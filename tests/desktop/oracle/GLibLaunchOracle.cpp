// The desktop's own launcher, as the oracle of the desktop-entry start tests: starts the
// application of one desktop ID with GLib's launcher, no files and no launch context, and
// waits for the program it started.
//   glib_launch_oracle DESKTOP_ID
// Exits 0 once that program has ended, 2 when GLib would not start it (its reason on stderr).
#include <sys/wait.h>

#include <gio/gdesktopappinfo.h>

#include <cstdio>

namespace {

constexpr int REFUSED = 2;

void RememberPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    *static_cast<GPid*>(data) = pid;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DESKTOP_ID\n", argv[0]);
        return REFUSED;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new(argv[1]);
    if (!info) {
        std::fprintf(stderr, "no application %s\n", argv[1]);
        return REFUSED;
    }
    GPid pid = 0;
    GError* error = nullptr;
    // The flags GLib's own launch uses, and the child left for us to wait for.
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    if (!g_desktop_app_info_launch_uris_as_manager(info, nullptr, nullptr, flags, nullptr, nullptr,
                                                   RememberPid, &pid, &error)) {
        std::fprintf(stderr, "%s\n", error ? error->message : "not started");
        return REFUSED;
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    g_object_unref(info);
    return 0;
}
