// Replacing a whole file so that no reader, and no crash, ever sees it torn.
//
// The bytes go to a new temporary file ".<leaf>.XXXXXX" in the target's folder, which is
// flushed to disk and renamed over the target; then the folder is flushed so the rename
// itself survives a crash. An existing target keeps its permission bits; a new one gets
// 0666 less the umask. A symbolic link is followed, so the file it names is replaced and the
// link stays. Safe to call from any thread.
#pragma once

#include <cstddef>

#include "core/String.h"

namespace os {

// Throws FileError, naming the path and the failed step, with the target untouched and no
// temporary file left behind.
void WriteFileAtomically(const String& path, const void* data, size_t size);

} // namespace os
