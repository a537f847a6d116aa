// The real Dock with the plug-in, started for a test on its private X server.
// Threading: one thread, the test's.
#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Processes.h"
#include "XSession.h"

namespace e2e {

// Starts `dawnrun-dock --plugin Dawnrun.so` with `environment`, its standard error into
// `errorFile`, and waits until it says it runs on X11 and its strip is mapped. `process` then runs
// it and `output` holds its standard output open (the Dock must never write into a closed pipe).
// Returns the strip's window, or nothing with the reason in `why`.
std::optional<xcb_window_t> StartDockOnX11(XSession& x, const std::vector<std::string>& environment,
                                           const std::string& errorFile,
                                           std::unique_ptr<Process>& process,
                                           std::optional<LineReader>& output, std::string* why);

// Ends the Dock `process` started with SIGTERM, expecting a clean end, and shows what it wrote
// into `errorFile` when the test has failed; `process` is empty afterwards.
void StopDockOnX11(std::unique_ptr<Process>& process, const std::string& errorFile);

// Writes the whole screen of `x` to FOLDER/NAME.png with ImageMagick's import, where it is
// installed, and names the file on standard output.
void SaveScreenOfX11(XSession& x, const std::vector<std::string>& environment,
                     const std::string& folder, const std::string& name);

} // namespace e2e
