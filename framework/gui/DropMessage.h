// What a view receives in its HandleMessage when another program's drag drops files onto
// it: code M_FILES_DROPPED, every URI the drag source gave as a value of "uri" (String;
// file:// URIs for files), and "where" (Point) in the view's own coordinates. A view that
// takes no drops ignores it, as it ignores every code it does not know.
#pragma once

#include <cstdint>

namespace os {

enum : int32_t {
    M_FILES_DROPPED = 0x6472'6f70, // 'drop'
};

} // namespace os
