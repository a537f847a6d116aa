// The Dock's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/Backend.h"
#include "dock/DockWindow.h"

struct DockOptions {
    os::DisplayChoice display = os::DisplayChoice::Automatic; // --display, --headless
    bool quiet = false;
    bool help = false;
    bool version = false;
    DockEdge edge = DockEdge::Top;
    std::string monitor; // --monitor: the monitor (output) of the strip; empty: the default
    std::vector<std::string> plugins; // empty: every *.so of the plug-in folder
};

// Parses argv; on a bad argument returns nullopt and says why in `error`.
std::optional<DockOptions> ParseDockOptions(int argc, char** argv, std::string* error);

// The text --help prints; `pluginFolder` is the folder loaded without --plugin.
std::string DockUsage(const std::string& pluginFolder);

// The plug-in folder of this Dock, decided from where its executable is: the build tree's
// plug-in folder when run from the build tree, else the installed one relative to the
// executable (so an installed Dock needs no environment variable).
std::string DefaultPluginFolder();

// The *.so files of a folder, sorted by name; empty when it cannot be read.
std::vector<std::string> FindPluginFiles(const std::string& folder);
