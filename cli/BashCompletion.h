// The bash completion of dawnrun, written out from the command table at build time.
#pragma once

#include <string>

// The whole script: a completion function and its `complete` line.
std::string BashCompletionScript();
