// os::AtspiEvent and DiffTrees: what changed between two trees a window published, as the
// events of the accessibility protocol (focus, window activation, states, names, text, caret,
// selection, children). Pure: it only compares values, so it is tested without a bus.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/AccessibleNode.h"

namespace os {

struct AtspiEvent {
    // What rides in the event's "any data" value.
    enum DataKind { DATA_NONE, DATA_TEXT, DATA_OBJECT };

    String sourceId;  // the object the event is about
    String interface; // "org.a11y.atspi.Event.Object" ...
    String member;    // "StateChanged" ...
    String detail;    // "focused", "add", "insert" ...
    int32_t detail1 = 0;
    int32_t detail2 = 0;
    DataKind dataKind = DATA_NONE;
    String data; // DATA_TEXT: the text; DATA_OBJECT: the object's id

    bool operator==(const AtspiEvent&) const = default;
};

// The events between `before` and `after` of one window; either may be null (the window
// appears, the window goes). `windowIndex` is the window's place among the application's
// children.
std::vector<AtspiEvent> DiffTrees(const AccessibleWindow* before, const AccessibleWindow* after,
                                  int windowIndex);

// UTF-8: the number of code points in the first `bytes` bytes, and the byte offset of the
// code point `characters` in (clamped to the text's end).
int32_t CharacterOffset(const String& text, size_t bytes);
size_t ByteOffset(const String& text, int32_t characters);

} // namespace os
