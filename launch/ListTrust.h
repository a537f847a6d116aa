// Whether the programs of a list may be started on its owner's behalf.
//
// A list that another user can change is a way for that user to run programs as this one.
// As ssh treats key files, a list is not run when the list file, or its settings folder,
// belongs to another user or can be written by group or others.
// Root's files count as the user's own. Safe to call from any thread.
#pragma once

#include <optional>
#include <string>

#include "launch/ListFile.h"

// Why the list must not be run, naming the file or folder; nullopt when it may be (a list
// that is missing, or HOME unset, starts nothing anyway).
std::optional<std::string> UntrustedListReason(ListKind kind);

// Why a system default list (`file`, found in the $XDG_CONFIG_DIRS folder `configFolder`)
// must not be read, naming the file or folder; nullopt when it may be. It is read for every
// user of the machine, so the same rules hold for the file and each folder up to and
// including the config folder. Above it, and along the path the file really lies on once
// symbolic links are followed, no folder may belong to another user or be writable by
// others, except a sticky one (as /tmp), where nobody can rename what another user made.
std::optional<std::string> UntrustedSystemListReason(const std::string& file,
                                                     const std::string& configFolder);
