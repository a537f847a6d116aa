/*
 * Reads the Dock's command line and finds the plug-in files to load. ParseDockOptions makes one
 * pass from left to right and gives up at the first argument it cannot accept. DefaultPluginFolder
 * chooses between the build tree and the installed layout, and FindPluginFiles lists the
 * candidates in a folder. Nothing here loads a plug-in or opens a display.
 */
#include "dock/DockOptions.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/ProgramFolder.h"

#ifndef DOCK_BUILD_BIN_DIR
#error "DOCK_BUILD_BIN_DIR must name the build tree's program folder"
#endif

// `error` must not be null; it is written only when the result is nullopt. A repeated option
// overrides the earlier one, so "--headless --display x11" ends with X11, while --plugin adds up.
// --help and --version do not end the pass: "--help --bogus" still fails.
std::optional<DockOptions> ParseDockOptions(int argc, char** argv, std::string* error) {
    DockOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it as an option. "--monitor --quiet" therefore names a monitor "--quiet" and leaves
        // quiet unset.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            options.display = os::DisplayChoice::Headless;
        } else if (arg == "--display") {
            if (!value(&text))
                return std::nullopt;
            if (text == "wayland") {
                options.display = os::DisplayChoice::Wayland;
            } else if (text == "x11") {
                options.display = os::DisplayChoice::X11;
            } else if (text == "headless") {
                options.display = os::DisplayChoice::Headless;
            } else {
                *error = "--display takes wayland, x11 or headless, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--plugin") {
            if (!value(&text))
                return std::nullopt;
            options.plugins.push_back(text);
        } else if (arg == "--monitor") {
            if (!value(&options.monitor))
                return std::nullopt;
            // A missing value has already failed above; this catches one that is present but
            // empty, as from --monitor "".
            if (options.monitor.empty()) {
                *error = "--monitor needs a monitor's name";
                return std::nullopt;
            }
        } else if (arg == "--edge") {
            if (!value(&text))
                return std::nullopt;
            if (text == "top") {
                options.edge = DockEdge::Top;
            } else if (text == "bottom") {
                options.edge = DockEdge::Bottom;
            } else {
                *error = "--edge takes top or bottom, not \"" + text + "\"";
                return std::nullopt;
            }
        } else {
            *error = "unknown argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    return options;
}

// The options, the default edge and the exit statuses are plain text here, so a change to any of
// them in the code has to be repeated by hand.
std::string DockUsage(const std::string& pluginFolder) {
    return "usage: dawnrun-dock [--display wayland|x11|headless] [--headless] [--plugin FILE]...\n"
           "                    [--quiet] [--edge top|bottom] [--monitor NAME]\n"
           "       dawnrun-dock --version | --help\n"
           "\n"
           "Shows a strip along one screen edge and loads dock plug-ins into it.\n"
           "\n"
           "  --display wayland|x11|headless\n"
           "                    the display to use. Without it: Wayland when WAYLAND_DISPLAY\n"
           "                    is set (X11 through XWayland when the compositor has no layer\n"
           "                    shell and DISPLAY is set), else the X display named by\n"
           "                    DISPLAY; headless only when asked for\n"
           "  --headless        the same as --display headless: the strip exists in memory\n"
           "                    only\n"
           "  --plugin FILE     load this plug-in; may be given several times. Without it\n"
           "                    every *.so file of the plug-in folder is loaded:\n"
           "                    " +
           pluginFolder +
           "\n"
           "  --quiet           do not print the plug-ins loaded and the display in use\n"
           "  --edge top|bottom the screen edge of the strip (default: top)\n"
           "  --monitor NAME    the monitor (output) to show the strip on, as xrandr or the\n"
           "                    compositor names it (\"HDMI-1\"); without it the primary one\n"
           "                    on X11, the compositor's choice on Wayland\n"
           "  --version         print the version\n"
           "  --help            print this text\n"
           "\n"
           "One Dock runs per display: a second one on the same X display or Wayland\n"
           "compositor (or a second headless one of the same user) says so and ends before\n"
           "it loads any plug-in.\n"
           "\n"
           "SIGINT and SIGTERM withdraw every plug-in and end the Dock with status 0; the\n"
           "programs it started keep running. The status is 1 when the display cannot be\n"
           "reached or went away, when another Dock runs on it, or when no plug-in could be\n"
           "loaded.\n";
}

namespace {

// realpath fails for a path that does not exist; the path then comes back unchanged, and a
// comparison works on the text as given. The buffer must hold PATH_MAX bytes, as realpath takes no
// size.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

} // namespace

std::string DefaultPluginFolder() {
    std::string folder = os::RunningProgramFolder();
    if (folder.empty())
        folder = ".";
    // Both sides are resolved, so a symbolic link or a trailing slash does not hide that the
    // program runs from the build tree.
    if (RealPath(folder) == RealPath(DOCK_BUILD_BIN_DIR))
        return DOCK_BUILD_PLUGIN_DIR;
    // Relative to the program, so an installed tree can be moved as a whole: a program in
    // /opt/dock/bin looks under /opt/dock/bin/../, with the ".." left in the path.
    return folder + "/../" + DOCK_INSTALL_PLUGIN_DIR;
}

// A folder that cannot be opened gives the same empty list as one without plug-ins; the caller
// cannot tell them apart.
std::vector<std::string> FindPluginFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The size test keeps the subtraction from wrapping on short names and drops a file called
        // just ".so". "a.so" passes and "libx.so.1" does not. Only the name is looked at, so a
        // folder named "x.so" is listed too.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            files.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the list the same on each run. The comparison is by
    // bytes, so "B.so" comes before "a.so".
    std::sort(files.begin(), files.end());
    return files;
}
