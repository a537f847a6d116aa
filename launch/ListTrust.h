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
