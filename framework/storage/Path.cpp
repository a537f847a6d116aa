/*
 * Joins and splits path text without touching the file system. Trailing slashes are ignored when
 * splitting, so "/a/b/" and "/a/b" give the same leaf and directory, while "." and ".." get no
 * special treatment.
 */
#include "storage/Path.h"

namespace os {

namespace {

// The length of `text` without its trailing slashes, keeping a lone root "/".
size_t TrimmedLength(const std::string& text) {
    size_t length = text.size();
    while (length > 1 && text[length - 1] == '/') {
        --length;
    }
    return length;
}

} // namespace

Path& Path::Append(const String& component) {
    const std::string& piece = component.str();
    size_t start = piece.find_first_not_of('/');
    // An empty or all-slash component leaves the path exactly as it was, trailing slashes
    // included.
    if (start == std::string::npos) {
        return *this;
    }
    std::string& text = path.str();
    text.resize(TrimmedLength(text));
    // One separator between the two; appending "/x" to nothing names the absolute "/x".
    bool separate = text.empty() ? start > 0 : text != "/";
    if (separate)
        text += '/';
    text.append(piece, start);
    return *this;
}

String Path::GetLeaf() const {
    const std::string& text = path.str();
    size_t length = TrimmedLength(text);
    if (length == 1 && text[0] == '/') {
        return String();
    }
    // For an empty path length - 1 wraps to npos, so rfind searches the whole text and finds
    // nothing.
    size_t slash = text.rfind('/', length - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    return String(text.substr(start, length - start));
}

Path Path::GetDir() const {
    const std::string& text = path.str();
    size_t length = TrimmedLength(text);
    if (length == 0 || (length == 1 && text[0] == '/')) {
        return Path();
    }
    size_t slash = text.rfind('/', length - 1);
    if (slash == std::string::npos) {
        return Path();
    }
    // Skips a run of separators: "/a//b" finds the slash at 3, steps back to 2 and yields "/a".
    while (slash > 0 && text[slash - 1] == '/') {
        --slash;
    }
    return Path(String(slash == 0 ? std::string("/") : text.substr(0, slash)));
}

} // namespace os
