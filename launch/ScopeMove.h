// The scope moves as the start paths ask for them (SystemdScope.h's ScopeMover does them).
// Defined beside ScopeMover, where the session bus is linked; a program that loads
// libsystemd only for the commands that use it defines them as calls into the module that
// holds ScopeMover.
#pragma once

#include <sys/types.h>

#include <string>

#include "core/Types.h"

// ScopeMover::Get().Move: never waits.
void MoveIntoScope(pid_t pid, const std::string& applicationId, const std::string& entryName);
// ScopeMover::Get().WaitForMoves: true at once where nothing was handed over.
bool WaitForScopeMoves(os::bigtime_t timeout);
