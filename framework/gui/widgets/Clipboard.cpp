/*
 * Hands each call to the desktop's backend; GetText moves the callback on and itself returns no
 * text.
 */
#include "gui/widgets/Clipboard.h"

#include "gui/Desktop.h"

namespace os {

void Clipboard::SetText(const String& text) {
    Desktop::Get().GetBackend()->SetClipboardText(text);
}

void Clipboard::GetText(std::function<void(bool ok, const String& text)> reply) {
    Desktop::Get().GetBackend()->GetClipboardText(std::move(reply));
}

} // namespace os
