// dock: the Dock program. It shows the strip, loads the plug-ins and then waits, on one
// thread, for SIGINT, SIGTERM or the loss of the display; everything else runs on the
// loopers' threads.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "dock/DockHost.h"
#include "dock/DockOptions.h"
#include "dock/WatchedDisplay.h"
#include "core/Translation.h"
#include "gui/Desktop.h"

namespace {

// Why the display went away, handed from the display's thread to the main thread.
struct DisplayLoss {
    int eventFd = -1;
    std::mutex lock;
    std::string reason; // guarded by lock
};

// Flushes what was printed and ends at once: threads the plug-ins started (a start-up run
// in the middle of a pause, an editor window) must not hold the Dock up, and the programs
// they started are not ours to stop.
[[noreturn]] void End(int status) {
    std::fflush(nullptr);
    _exit(status);
}

// Opens the display (X11 when reachable, else headless) with its loss reported to `loss`.
std::string OpenDesktop(bool headless, DisplayLoss* loss) {
    os::String description;
    auto display = os::OpenDisplay(headless, &description);
    auto watched =
        std::make_unique<WatchedDisplay>(std::move(display), [loss](const os::String& why) {
            {
                std::lock_guard<std::mutex> hold(loss->lock);
                loss->reason = why.str();
            }
            uint64_t one = 1;
            ssize_t written = write(loss->eventFd, &one, sizeof(one));
            (void)written; // a full counter already says the same
        });
    os::Desktop::Initialize(std::move(watched));
    return description.str();
}

int LoadPlugins(DockHost& host, const DockOptions& options) {
    std::vector<std::string> files = options.plugins;
    if (files.empty())
        files = FindPluginFiles(DefaultPluginFolder());
    int loaded = 0;
    for (const std::string& file : files) {
        std::string error;
        if (!host.Load(file, &error)) {
            std::fprintf(stderr, "dock: %s: %s\n", file.c_str(), error.c_str());
            continue;
        }
        ++loaded;
        if (!options.quiet) {
            std::printf("dock: loaded %s from %s\n", host.GetPlugins().back()->identifier.c_str(),
                        file.c_str());
            std::fflush(stdout);
        }
    }
    return loaded;
}

// Blocks until a signal or the loss of the display; returns the exit status.
int WaitForEnd(int signalFd, DisplayLoss& loss) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {loss.eventFd, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
        if (errno != EINTR) {
            std::perror("dock: poll");
            return 1;
        }
    }
    if (fds[1].revents & POLLIN) {
        std::lock_guard<std::mutex> hold(loss.lock);
        std::fprintf(stderr, "dock: the display went away (%s); ending\n", loss.reason.c_str());
        return 1;
    }
    signalfd_siginfo info{};
    ssize_t got = read(signalFd, &info, sizeof(info));
    (void)got;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before any thread exists, so every thread inherits the mask and the signals
    // arrive only through the signalfd below.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    os::UseUserLanguage();

    std::string error;
    std::optional<DockOptions> options = ParseDockOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "dock: %s (see dock --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(DockUsage(DefaultPluginFolder()).c_str(), stdout);
        return 0;
    }

    int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC);
    DisplayLoss loss;
    loss.eventFd = eventfd(0, EFD_CLOEXEC);
    if (signalFd < 0 || loss.eventFd < 0) {
        std::perror("dock: cannot wait for signals");
        return 1;
    }

    std::string display;
    try {
        display = OpenDesktop(options->headless, &loss);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dock: cannot open the display: %s\n", e.what());
        return 1;
    }

    DockHost host(os::Desktop::Get().GetScreenSize(), options->edge);
    if (LoadPlugins(host, *options) == 0) {
        std::fprintf(stderr, "dock: no plug-in loaded; ending\n");
        host.Shutdown();
        End(1);
    }
    // The strip and the plug-ins' views are on screen before the Dock says it is up, so a
    // script that waits for the line can look at them at once.
    host.Run();
    host.WaitIdle();
    os::Desktop::Get().WaitIdle();
    os::Desktop::Get().GetBackend()->Sync();
    if (!options->quiet) {
        std::printf("dock: display: %s\n", display.c_str());
        std::fflush(stdout);
    }

    int status = WaitForEnd(signalFd, loss);
    if (status == 0)
        host.Shutdown();
    End(status);
}
