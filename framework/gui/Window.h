// os::Window: a top-level surface on the display with its own thread (it is a Looper).
//
// The window's thread delivers input, paint requests and messages to its views one at a time,
// with the window locked. Each window paints into its own back buffer; Flush() paints the
// damaged views and presents only the damaged rectangles to the display.
// Closing: the display's close request calls OkToQuit(); when it answers true the window
// hides, detaches its views and deletes itself (see Looper::Quit).
#pragma once

#include <memory>

#include "core/Looper.h"
#include "graphics/Bitmap.h"
#include "gui/View.h"

namespace os {

class Painter;

// Window flags.
enum : uint32_t {
    WND_NO_BORDER = 0x0001,       // no title bar or frame from the window manager
    WND_POPUP = 0x0002,           // a menu or tooltip: override-redirect, above everything
    WND_DOCK = 0x0004,            // a dock strip along a screen edge
    WND_NOT_RESIZABLE = 0x0008,
    WND_MODAL = 0x0010,
    WND_NO_FOCUS = 0x0020,        // never takes keyboard focus
};

class Window : public Looper {
public:
    Window(const Rect& frame, const String& name, const String& title, uint32_t flags = 0,
           uint32_t desktopMask = 0);
    ~Window() override;

    // Adds a view to the window's top view (takes ownership). With `assignHandler` the view
    // also becomes the window's default handler for messages without a target.
    void AddChild(View* view, bool assignHandler = false);
    void RemoveChild(View* view);  // gives ownership back
    View* FindView(const String& name) const;
    View* GetTopView() const { return topView.get(); }

    void Show(bool show = true);
    void Hide() { Show(false); }
    bool IsVisible() const { return visible; }
    void MakeFocus(bool focus = true);  // the focused window gets keyboard input
    bool IsActive() const;
    void CenterInScreen();

    Rect GetFrame() const { return frame; }  // in screen coordinates
    Rect GetBounds() const { return frame.Bounds(); }
    void SetFrame(const Rect& newFrame);
    void MoveTo(const Point& position);
    void ResizeTo(float width, float height);
    const String& GetTitle() const { return title; }
    void SetTitle(const String& newTitle);
    uint32_t GetFlags() const { return flags; }

    View* GetFocusChild() const { return focusView; }
    void SetFocusChild(View* view);

    // Asked before a user's close request ends the window.
    bool OkToQuit() override { return true; }
    void Quit() override;

    // Paints what is damaged and presents it; Sync() waits until the display has it.
    void Flush();
    void Sync();
    // The back buffer (CS_RGB32), for screenshots and pixel tests; lock the window first.
    const Bitmap* GetBackBuffer() const { return backBuffer.get(); }

    // Called on the window thread after the frame's size changed.
    virtual void FrameSized(const Point& delta);
    virtual void FrameMoved(const Point& delta);
    virtual void WindowActivated(bool isActive);

protected:
    void DispatchMessage(Message* message, Handler* target) override;

private:
    friend class View;
    void Damage(const Rect& windowRect);

    Rect frame;
    String title;
    uint32_t flags;
    bool visible = false;
    std::unique_ptr<View> topView;
    View* focusView = nullptr;  // observer
    std::unique_ptr<Bitmap> backBuffer;
    Rect damage;
};

}  // namespace os
