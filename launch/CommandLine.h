// The launch command line of an entry: the path as one double-quoted shell word, a blank,
// then the parameter as the user's own shell text (split into words and expanded by the
// shell; that is what the parameter is for).
#pragma once

#include "core/String.h"

// `"` + path + `" ` + parameter. Inside the quotes the four characters the shell still
// interprets there (" $ ` \) are escaped, so the path always reaches the shell as the one
// literal word it is. An empty path gives `"" ` + parameter.
os::String BuildLaunchCommandLine(const os::String& path, const os::String& parameter);
