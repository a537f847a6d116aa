// dawnrun-editor: the editor of the start-up or the quick-launch list as a program of its
// own, for a desktop where no Dock runs to open it (`dawnrun edit` starts it then). It is
// the plug-in's own editor window, so both show and change a list the same way.
//
// It ends when its window is closed, on SIGINT or SIGTERM, and when the display goes (the
// window system then closes the window). Every change is saved when it is made, so ending
// at any moment loses nothing.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "core/EndSignals.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "core/Translation.h"
#include "editors/DawnrunSettings.h"
#include "editors/QuickLaunchSettings.h"
#include "graphics/Image.h"
#include "gui/Desktop.h"
#include "storage/File.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The window's icon: the icon theme's, which the build and the install both put under the
// share/ beside the program's bin/ folder.
constexpr const char* ICON_FROM_BIN = "/../share/icons/hicolor/64x64/apps/dawnrun.png";

void Say(const std::string& text) {
    os::Log(os::LogLevel::Error, "dawnrun-editor", "%s", text.c_str());
}

// Says on `closedFd` that the window is gone. The destructor runs on the window's own
// thread, so it only signals.
template <class Editor> class ProgramEditor : public Editor {
public:
    explicit ProgramEditor(int closedFd) : closedFd(closedFd) {}
    ~ProgramEditor() override {
        uint64_t one = 1;
        ssize_t written = write(closedFd, &one, sizeof(one));
        (void)written; // a full counter says the same
    }

private:
    int closedFd;
};

// Shows the icon in the window's title bar and task list. Without the file the window has
// none, and works as well.
void SetIcon() {
    const std::string path = os::RunningProgramFolder() + ICON_FROM_BIN;
    try {
        os::File file(path);
        os::BitmapImage icon(&file, os::BITMAP_DRAWABLE);
        if (icon.GetSize().x > 0)
            os::Desktop::Get().SetApplicationIcon(icon.GetBitmap());
    } catch (const os::FileError& error) {
        Say(os::TrFormat("no window icon: %s", error.what()));
    }
}

template <class Editor> void Open(int closedFd) {
    auto* editor = new ProgramEditor<Editor>(closedFd);
    editor->CenterInScreen();
    editor->MakeFocus(true);
    editor->Show(true);
}

// Blocks until the window is gone or a signal asks to end; returns the exit status.
int WaitForEnd(int signalFd, int closedFd) {
    pollfd told = {signalFd, POLLIN, 0};
    pollfd closed = {closedFd, POLLIN, 0};
    if (!os::WaitForEither(told, closed)) {
        Say(os::TrFormat("cannot wait for signals: %s", std::strerror(errno)));
        return EXIT_FAILED;
    }
    return 0;
}

int Run(const std::string& list, int signalFd, int closedFd) {
    try {
        os::String description;
        os::Desktop::Initialize(os::OpenDisplay(os::DisplayChoice::Automatic, &description));
    } catch (const std::exception& e) {
        Say(os::TrFormat("cannot open the display: %s", e.what()));
        return EXIT_FAILED;
    }
    SetIcon();
    try {
        if (list == "startup")
            Open<DawnrunSettings>(closedFd);
        else
            Open<QuickLaunchSettings>(closedFd);
    } catch (const std::system_error& error) {
        Say(os::TrFormat("cannot open the editor: %s", error.what()));
        os::Desktop::Shutdown();
        return EXIT_FAILED;
    }
    int status = WaitForEnd(signalFd, closedFd);
    os::Desktop::Shutdown();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that the signals arrive only through the signalfd below.
    const sigset_t endSignals = os::BlockEndSignals();
    os::UseUserLanguage();

    const std::string list = argc == 2 ? argv[1] : "";
    if (list != "startup" && list != "quick") {
        Say(os::Tr("usage: dawnrun-editor startup|quick (or: dawnrun edit startup|quick)"));
        return EXIT_USAGE;
    }
    int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC);
    int closedFd = eventfd(0, EFD_CLOEXEC);
    if (signalFd < 0 || closedFd < 0) {
        Say(os::TrFormat("cannot wait for signals: %s", std::strerror(errno)));
        return EXIT_FAILED;
    }
    int status = Run(list, signalFd, closedFd);
    std::fflush(nullptr);
    return status;
}
