// The zsh completion of dawnrun, written out from the command table at build time.
#pragma once

#include <string>

// The whole file: installed as _dawnrun in a folder of $fpath, where compinit finds it.
std::string ZshCompletionScript();
