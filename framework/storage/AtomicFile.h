// Replacing a whole file so that no reader, and no crash, ever sees it torn.
//
// The bytes go to a new temporary file ".<leaf>.XXXXXX" in the target's folder, which is
// flushed to disk and renamed over the target; then the folder is flushed so the rename
// itself survives a crash. A symbolic link of the caller's own is followed, so the file it
// names is replaced and the link stays, unless the caller asks for the link itself to give
// way (LinkHandling::Replace).
//
// A save never writes through a place someone else prepared: it refuses a path that is a
// symbolic link owned by another user (EPERM), one that leads nowhere (ENOENT), and one
// that is, or leads to, anything but a regular file (EISDIR for a folder, else
// E_NOT_REGULAR_FILE). Safe to call from any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "core/String.h"

namespace os {

// Who may read and write the file a save creates or replaces.
enum class FilePrivacy {
    // A new file gets 0666 less the umask; an existing one keeps its permission bits.
    Shared,
    // A new file gets exactly 0600, whatever the umask; an existing one keeps its bits less
    // write access for its group and for others.
    Private,
    // Exactly 0600, whether the file is new or replaced, whatever the umask.
    OwnerOnly,
};

// What a save does with a symbolic link in the path's place.
enum class LinkHandling {
    // A link of the caller's own is followed: the file it names is replaced, the link stays.
    FollowOwn,
    // The link gives way to the new file, whoever owns it; what it led to is left as it is.
    Replace,
};

// Throws FileError, naming the path and the failed step, with the target untouched and no
// temporary file left behind.
void WriteFileAtomically(const String& path, const void* data, size_t size,
                         FilePrivacy privacy = FilePrivacy::Shared,
                         LinkHandling links = LinkHandling::FollowOwn);

} // namespace os
