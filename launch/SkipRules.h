// The two reasons a start-up entry is not started: an only-on list that does not name this
// session, and a once entry that has run already.
#pragma once

#include <string>
#include <vector>

#include "core/String.h"

struct RunStep;

// Whether an only-on list applies: its session types (x11, wayland) are compared with
// XDG_SESSION_TYPE and its other names with each colon-separated name in
// XDG_CURRENT_DESKTOP, both without regard to case. When the list names types, one must be
// this session's; when it names desktops, one must be this desktop. An empty list applies
// everywhere.
bool OnlyOnApplies(const std::vector<os::String>& onlyOn, const char* sessionType,
                   const char* currentDesktop);
bool IsSessionTypeName(const std::string& name);

// Once entries, remembered as files under the state folder's "once/" named by their ids.
bool HasRunOnce(const os::String& onceId);
void MarkRunOnce(const os::String& onceId);
// Arms the entry again; false when it was armed already (or the state cannot be changed).
bool ResetOnce(const os::String& onceId);

// "only-on" or "once" when the step is to be skipped now, from the environment and state
// folder of this process; nullptr to start it.
const char* StandardSkipRule(const RunStep& step);
