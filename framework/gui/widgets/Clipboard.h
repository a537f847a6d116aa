// os::Clipboard: the desktop's clipboard text (the X clipboard on X11), for the text widgets.
// Threading: callable from any thread. GetText's reply may run later on another thread (the
// display's), so it must only post a message.
#pragma once

#include <functional>

#include "core/String.h"

namespace os {

class Clipboard {
public:
    static void SetText(const String& text);
    static void GetText(std::function<void(bool ok, const String& text)> reply);
};

} // namespace os
