// os::Path: a file system path as text, with the usual pieces.
#pragma once

#include "core/String.h"

namespace os {

class Path {
public:
    Path() = default;
    Path(const String& path) : path(path) {}

    bool IsEmpty() const { return path.empty(); }
    // Appends one component with a single '/' between.
    Path& Append(const String& component);
    String GetLeaf() const; // the last component
    Path GetDir() const;    // everything before the last component ("/" for "/x")

    const String& GetPath() const { return path; }
    operator String() const { return path; }
    friend bool operator==(const Path& a, const Path& b) { return a.path == b.path; }

private:
    String path;
};

} // namespace os
