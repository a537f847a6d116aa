// What a file dropped onto the dock becomes in a launch list: a desktop entry's application,
// or an executable program under its file name. Anything else is refused with the reason.
#pragma once

#include <optional>
#include <string>

#include "launch/ListFile.h"

struct DroppedEntry {
    std::optional<LaunchEntry> entry;
    std::string error; // why not, when there is no entry
};

// `uri`: a file:// URI (of this machine) or an absolute path, as drag sources give them.
DroppedEntry LaunchEntryForDrop(const std::string& uri);
