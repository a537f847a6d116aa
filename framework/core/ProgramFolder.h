// The folder of the running program's file, from which it finds what was installed beside
// it (plug-ins, catalogues, modules) wherever the prefix is.
#pragma once

#include <string>

namespace os {

// Symlinks resolved, without the trailing slash; empty when the kernel cannot say (no /proc,
// or a path longer than PATH_MAX).
std::string RunningProgramFolder();

} // namespace os
