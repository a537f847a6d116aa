// Window: dispatching on the window thread, and routing input to the views.
#include <cstdio>
#include <exception>

#include "core/Log.h"
#include "gui/AccessibleNode.h"
#include "gui/Desktop.h"
#include "gui/DropMessage.h"
#include "gui/Window.h"
#include "gui/WindowMessages.h"

namespace os {

namespace {

bool IsWindowMessage(int32_t code) {
    return code >= WM_POINTER_MOVED && code <= WM_LAST;
}

int32_t Int(const Message* message, const char* name) {
    int32_t value = 0;
    message->FindInt32(name, &value);
    return value;
}

} // namespace

void Window::CallHook(Handler* handler, const std::function<void()>& hook) {
    auto module = [this] { return "window \"" + std::string(GetName().c_str()) + "\""; };
    try {
        hook();
    } catch (const std::exception& error) {
        Log(LogLevel::Error, module().c_str(), "\"%s\" failed: %s",
            handler ? handler->GetName().c_str() : "", error.what());
    } catch (...) {
        Log(LogLevel::Error, module().c_str(), "\"%s\" failed with an unknown exception",
            handler ? handler->GetName().c_str() : "");
    }
}

void Window::DispatchMessage(Message* message, Handler* target) {
    int32_t code = message->GetCode(); // a handler may take the message over
    // Counted as it begins and once it is handled: a WaitIdle round during which a handler
    // runs, even in part, must see the count move and look again, or it would miss what
    // the handler posts to a window that has already answered the round (a menu item's
    // message to its target, sent as the menu closes).
    if (code != WM_SYNC)
        desktop->NoteDispatched();
    if (target == this && code == AccessibleTree::REQUEST)
        AccessibleTree::Perform(this, *message);
    else if (target == this && IsWindowMessage(code))
        HandleWindowMessage(message);
    else if (target)
        CallHook(target, [&] { Looper::DispatchMessage(message, target); });
    // Whatever the message damaged reaches the screen before the next one is handled.
    if (!damage.empty() || !drawnDirectly.empty())
        Flush();
    if (!detached) // a window that quits is withdrawn as it goes
        AccessibleTree::Publish(this);
    if (code != WM_SYNC)
        desktop->NoteDispatched();
}

void Window::HandleMessage(Message* message) {
    if (defaultHandler && defaultHandler != this)
        defaultHandler->HandleMessage(message);
    else
        Looper::HandleMessage(message);
}

void Window::HandleWindowMessage(Message* message) {
    int32_t code = message->GetCode();
    if (code == WM_SYNC) {
        Flush();
        void* barrier = nullptr;
        message->FindPointer("barrier", &barrier);
        desktop->NoteSynced(barrier, this);
        return;
    }
    if (code == WM_PAINT) {
        paintPending = false;
        Flush();
        return;
    }
    if (code == WM_COLOURS_CHANGED) {
        RepaintInNewColours();
        return;
    }
    if (code == WM_FORCE_QUIT) {
        Quit();
        return;
    }
    if (detached)
        return;
    Point where;
    message->FindPoint("where", &where);
    where = where - frame.LeftTop();
    String text, raw;
    message->FindString("text", &text);
    message->FindString("raw", &raw);
    switch (code) {
    case WM_POINTER_MOVED:
        PointerMoved(where, uint32_t(Int(message, "buttons")));
        break;
    case WM_POINTER_LEFT: {
        bool lost = false;
        message->FindBool("lost", &lost);
        if (lost)
            grabView = nullptr; // a pop-up took the pointer while a button was held
        PointerLeft();
        break;
    }
    case WM_BUTTON_DOWN:
        qualifiers = uint32_t(Int(message, "qualifiers"));
        buttonTime = uint32_t(Int(message, "time"));
        ButtonDown(where, uint32_t(Int(message, "buttons")));
        break;
    case WM_BUTTON_UP:
        qualifiers = uint32_t(Int(message, "qualifiers"));
        buttonTime = uint32_t(Int(message, "time"));
        ButtonUp(where, uint32_t(Int(message, "button")), uint32_t(Int(message, "buttons")));
        break;
    case WM_WHEEL: {
        Point delta;
        message->FindPoint("delta", &delta);
        if (View* view = HitTest(where))
            CallHook(view, [&] { view->WheelMoved(delta); });
        break;
    }
    case WM_KEY_DOWN:
    case WM_KEY_UP:
        KeyEvent(code == WM_KEY_DOWN, text, raw, uint32_t(Int(message, "qualifiers")));
        break;
    case WM_FILES_DROPPED:
        DeliverDrop(*message, where);
        break;
    case WM_CLOSE_REQUESTED:
        // A click that came before this request posts its message (an editor's "Add") only
        // as it is handled, so that message may sit behind the request in this port. It is
        // what the user did first, and must not be lost: the request queues once more.
        Messenger(this).SendBeyondCapacity(Message(WM_CLOSE_AFTER_INPUT));
        break;
    case WM_CLOSE_AFTER_INPUT: {
        desktop->NoteCloseHandled(this);
        bool ok = false;
        CallHook(this, [&] { ok = OkToQuit(); });
        if (ok)
            Quit();
        break;
    }
    case WM_EXPOSED: {
        Rect rect;
        message->FindRect("rect", &rect);
        Flush();
        if (visible)
            desktop->GetBackend()->Present(surface, backBuffer.get(),
                                           scale.ToDevice(rect & GetBounds()));
        break;
    }
    case WM_CONFIGURED: {
        Rect newFrame;
        if (message->FindRect("frame", &newFrame) == OK)
            ApplyFrame(newFrame, true);
        break;
    }
    case WM_ACTIVATED: {
        bool active = false;
        message->FindBool("active", &active);
        CallHook(this, [&] { WindowActivated(active); });
        if (View* view = focusView)
            CallHook(view, [&] { view->Activated(active); });
        break;
    }
    case WM_TAKE_FOCUS:
        // The desktop made this window the active one already; the display follows.
        desktop->RaiseWindow(this);
        desktop->GetBackend()->SetFocus(surface);
        break;
    default:
        break;
    }
}

// The deepest visible view under `where`; later children lie above earlier ones.
View* Window::HitTest(const Point& where) const {
    if (!GetBounds().ContainsPixel(where))
        return nullptr;
    View* view = topView.get();
    Point local = where;
    for (;;) {
        View* hit = nullptr;
        const auto& children = view->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->IsVisible() && (*it)->GetFrame().ContainsPixel(local)) {
                hit = *it;
                break;
            }
        }
        if (!hit)
            return view;
        local = local - hit->GetFrame().LeftTop() + hit->GetScrollOffset();
        view = hit;
    }
}

// The drop goes to the view under the point, or to the window where there is none.
void Window::DeliverDrop(const Message& dropped, const Point& where) {
    View* view = HitTest(where);
    Message drop(M_FILES_DROPPED);
    String uri;
    for (int i = 0; dropped.FindString("uri", &uri, i) == OK; ++i)
        drop.AddString("uri", uri);
    Point screen;
    dropped.FindPoint("where", &screen);
    if (view == nullptr) {
        drop.AddPoint("where", where);
        CallHook(this, [&] { HandleMessage(&drop); });
        return;
    }
    CallHook(view, [&] {
        drop.AddPoint("where", view->ConvertFromScreen(screen));
        view->HandleMessage(&drop);
    });
}

void Window::PointerMoved(const Point& where, uint32_t buttons) {
    lastPointer = where;
    if (View* holder = grabView) {
        bool inside = HitTest(where) == holder;
        Point local = holder->ConvertFromWindow(where);
        CallHook(holder, [&] {
            holder->MouseMove(local, inside ? MOUSE_INSIDE : MOUSE_OUTSIDE, buttons, nullptr);
        });
        return;
    }
    View* hit = HitTest(where);
    if (View* old = mouseView; old && old != hit) {
        Point local = old->ConvertFromWindow(where);
        CallHook(old, [&] { old->MouseMove(local, MOUSE_EXITED, buttons, nullptr); });
    }
    // The exit hook may have changed the tree.
    mouseView = hit = HitTest(where);
    if (hit) {
        Point local = hit->ConvertFromWindow(where);
        CallHook(hit, [&] { hit->MouseMove(local, MOUSE_INSIDE, buttons, nullptr); });
    }
}

void Window::PointerLeft() {
    if (grabView)
        return;
    if (View* old = mouseView) {
        mouseView = nullptr;
        Point local = old->ConvertFromWindow(lastPointer);
        CallHook(old, [&] { old->MouseMove(local, MOUSE_EXITED, 0, nullptr); });
    }
}

void Window::ButtonDown(const Point& where, uint32_t buttons) {
    lastPointer = where;
    // A press outside the window can only come while it holds the input grab (a pop-up):
    // the focused view hears of it, so that it can close.
    if (!grabView)
        grabView = HitTest(where);
    if (!grabView)
        grabView = focusView;
    if (View* view = grabView) {
        mouseView = view;
        Point local = view->ConvertFromWindow(where);
        CallHook(view, [&] { view->MouseDown(local, buttons); });
    }
}

void Window::ButtonUp(const Point& where, uint32_t button, uint32_t buttons) {
    lastPointer = where;
    View* view = grabView ? grabView : HitTest(where);
    if (view) {
        Point local = view->ConvertFromWindow(where);
        CallHook(view, [&] { view->MouseUp(local, button, nullptr); });
    }
    if (buttons != 0)
        return;
    grabView = nullptr;
    // The pointer may have been released over another view: the holder has lost it now.
    View* hit = HitTest(where);
    if (View* old = mouseView; old && old != hit) {
        Point local = old->ConvertFromWindow(where);
        CallHook(old, [&] { old->MouseMove(local, MOUSE_EXITED, 0, nullptr); });
    }
    mouseView = HitTest(where);
}

void Window::KeyEvent(bool down, const String& text, const String& raw, uint32_t keyQualifiers) {
    qualifiers = keyQualifiers;
    View* view = focusView;
    if (text == KEY_TAB && !(view && view->ConsumesTab())) {
        if (down)
            MoveFocus(qualifiers & QUAL_SHIFT);
        return;
    }
    if (down) {
        bool taken = false;
        CallHook(this, [&] { taken = KeyShortcut(text, raw, qualifiers); });
        if (taken)
            return;
        view = focusView; // the shortcut may have moved the focus
    }
    if (!view)
        view = topView.get();
    CallHook(view, [&] {
        if (down)
            view->KeyDown(text.c_str(), raw.c_str(), qualifiers);
        else
            view->KeyUp(text.c_str(), raw.c_str(), qualifiers);
    });
}

bool Window::KeyShortcut(const String&, const String&, uint32_t) {
    return false;
}

namespace {

void CollectTabStops(View* view, std::vector<View*>& stops) {
    if (!view->IsVisible())
        return;
    if (view->IsTabStop())
        stops.push_back(view);
    for (View* child : view->GetChildren())
        CollectTabStops(child, stops);
}

} // namespace

// Tab stops in tree order (parents before children, siblings in the order they were added),
// wrapping around at either end.
void Window::MoveFocus(bool backward) {
    std::vector<View*> stops;
    CollectTabStops(topView.get(), stops);
    if (stops.empty())
        return;
    auto it = std::find(stops.begin(), stops.end(), focusView);
    long count = long(stops.size());
    long index;
    if (it == stops.end())
        index = backward ? count - 1 : 0;
    else
        index = ((it - stops.begin()) + (backward ? count - 1 : 1)) % count;
    SetFocusChild(stops[size_t(index)]);
}

} // namespace os
