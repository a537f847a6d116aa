// os::ParseUriList: the text/uri-list format that drag sources hand over on a drop, read the
// same way by every display backend.
#pragma once

#include <string>
#include <vector>

#include "core/String.h"

namespace os {

// The MIME type of a list of URIs, one a line.
inline constexpr const char* URI_LIST_TYPE = "text/uri-list";

// The lines of a text/uri-list: comments (#) and empty lines dropped, CR LF or LF ends, and
// the NUL some sources end the list with ignored.
std::vector<String> ParseUriList(const std::string& text);

} // namespace os
