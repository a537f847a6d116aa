/*
 * Turns pointer, keyboard and marked-letter presses into one action, Click(), which sends the
 * button's message to its target or its window. A pointer press lasts from MouseDown() to
 * MouseUp() through the tracking flag, while the pressed flag only follows whether the pointer is
 * inside and decides how Paint() draws. Alt with a letter searches the window's whole view tree,
 * so the focused button can press another one.
 */
#include "gui/widgets/Button.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/Messenger.h"
#include "gui/Window.h"
#include "gui/layout/LayoutNode.h"
#include "gui/widgets/WidgetLook.h"

namespace os {

Button::Button(const Rect& frame, const String& name, const String& label, Message* message,
               uint32_t resizeMask, uint32_t flags)
    : View(frame, name, resizeMask, flags | WID_WILL_DRAW), message(message) {
    SetLabel(label);
    SetTabStop(true);
}

Button::~Button() = default;

void Button::SetLabel(const String& newLabel) {
    label = newLabel;
    // Only the letter is taken here; the label keeps its underscore, which Paint() needs for the
    // underline.
    look::StripMnemonic(label, &mnemonic);
    Invalidate();
}

void Button::SetMessage(Message* newMessage) {
    message.reset(newMessage);
}

void Button::SetTarget(Handler* newTarget) {
    // Keeps a token instead of a pointer, so Click() can find out whether the handler still
    // exists.
    target = newTarget != nullptr ? newTarget->GetToken() : 0;
}

void Button::Click() {
    if (message == nullptr)
        return;
    // If the target no longer exists the message is dropped; it does not go to the window instead.
    if (target != 0) {
        Handler* handler = Handler::FindByToken(target);
        if (handler != nullptr)
            Messenger(handler).SendMessage(*message, nullptr, 0);
        return;
    }
    if (Window* window = GetWindow())
        window->PostMessage(*message, window, nullptr, 0);
}

// Searches depth first, a view before its children, and stops at the first visible match. The
// letter must be a single byte, so an empty string or a multi-byte UTF-8 character matches
// nothing.
bool Button::PressMnemonic(View* root, const char* letter) {
    if (root == nullptr || letter == nullptr || std::strlen(letter) != 1)
        return false;
    // Mnemonics are stored in lower case. The cast is needed because tolower() is undefined for
    // negative char values.
    const char wanted = char(std::tolower(static_cast<unsigned char>(letter[0])));
    if (auto* button = dynamic_cast<Button*>(root);
        button != nullptr && button->IsVisible() && button->mnemonic == wanted) {
        button->Click();
        return true;
    }
    for (View* child : root->GetChildren()) {
        if (PressMnemonic(child, letter))
            return true;
    }
    return false;
}

void Button::Paint(const Rect&) {
    const Rect bounds = GetBounds();
    const Color32_s face = get_default_color(COL_NORMAL);
    FillRect(bounds, pressed ? get_default_color(COL_SHADOW) : face);
    if (pressed)
        FillRect(Rect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1),
                 Color32_s(face.red * 7 / 8, face.green * 7 / 8, face.blue * 7 / 8));
    look::DrawBevel(this, bounds, !pressed);
    Rect inner(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    look::DrawBevel(this, inner, !pressed);
    const String shown = look::StripMnemonic(label);
    const float shift = pressed ? 1.0f : 0.0f;
    // Width() + 1 counts the inclusive right edge: 72 pixels with a text 30 wide start it at 21.
    const float x = std::round(bounds.left + (bounds.Width() + 1 - GetStringWidth(shown)) / 2);
    const float baseline = look::CentredBaseline(this, bounds);
    look::DrawMnemonicLabel(this, Point(x + shift, baseline + shift), label,
                            get_default_color(COL_TEXT));
    if (HasFocus())
        look::DrawFocusMark(
            this, Rect(bounds.left + 3, bounds.top + 3, bounds.right - 3, bounds.bottom - 3));
}

// The early return avoids a repaint on every pointer move; the flush sends the new look out at
// once.
void Button::SetPressed(bool newPressed) {
    if (pressed == newPressed)
        return;
    pressed = newPressed;
    Invalidate();
    Flush();
}

void Button::MouseDown(const Point&, uint32_t buttons) {
    if ((buttons & MOUSE_BUT_PRIMARY) == 0)
        return;
    MakeFocus(true);
    tracking = true;
    SetPressed(true);
}

// Leaving the button only draws it released. Tracking goes on, so moving back in presses it again.
void Button::MouseMove(const Point& position, int, uint32_t, Message*) {
    if (tracking)
        SetPressed(GetBounds().ContainsPixel(position));
}

void Button::MouseUp(const Point& position, uint32_t, Message*) {
    if (!tracking)
        return;
    // The press is ended and redrawn before Click(); a release outside sends nothing.
    tracking = false;
    SetPressed(false);
    if (GetBounds().ContainsPixel(position))
        Click();
}

void Button::KeyDown(const char* text, const char* rawText, uint32_t qualifiers) {
    // Alt is handled first, so Alt with Space or Enter never clicks this button. A letter that no
    // button claims goes on to View.
    if ((qualifiers & QUAL_ALT) != 0) {
        if (!PressMnemonic(GetWindow() != nullptr ? GetWindow()->GetTopView() : nullptr, rawText))
            View::KeyDown(text, rawText, qualifiers);
        return;
    }
    if ((qualifiers & QUAL_CTRL) == 0 &&
        (std::strcmp(text, KEY_SPACE) == 0 || std::strcmp(text, KEY_ENTER) == 0 ||
         std::strcmp(text, "\r") == 0)) {
        Click();
        return;
    }
    View::KeyDown(text, rawText, qualifiers);
}

void Button::Activated(bool) {
    // The focus mark depends on HasFocus(), so it has to be drawn again.
    Invalidate();
}

// A text 33.2 wide gives 34 + 20 = 54. Only the width is unbounded in the largest size, so a
// layout can widen a button but not make it taller.
Point Button::GetPreferredSize(bool largest) const {
    const float width = std::max(40.0f, std::ceil(GetStringWidth(look::StripMnemonic(label))) + 20);
    const float height = look::LineHeight(this) + 10;
    return Point(largest ? LAYOUT_UNLIMITED : width, height);
}

} // namespace os
