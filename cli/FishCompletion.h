// The fish completion of dawnrun, written out from the command table at build time.
#pragma once

#include <string>

// The whole file: installed as dawnrun.fish in fish's vendor completions folder.
std::string FishCompletionScript();
