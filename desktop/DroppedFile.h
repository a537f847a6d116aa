// What a file dropped onto the dock becomes in a launch list: a desktop entry's application,
// or an executable program under its file name. Anything else is refused with the reason.
#pragma once

#include <optional>
#include <string>

#include "launch/ListFile.h"

struct DroppedEntry {
    std::optional<LaunchEntry> entry;
    // Why not, when there is no entry. The URI or path it names comes from another program:
    // its control characters are escaped and it is cut short, so it can go into a log line.
    std::string error;
};

// `uri`: a file:// URI of this machine (no host, "localhost" or this machine's own name) or
// an absolute path, as drag sources give them. A file another user could change into any
// program after it was added, which the list would then run as this user, is refused: one
// owned by neither this user nor root (programs installed for everyone are root's), one
// every user can write, and one in a folder of another user's or one every user can write
// (a sticky folder such as /tmp aside).
DroppedEntry LaunchEntryForDrop(const std::string& uri);
