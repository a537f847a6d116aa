// os::Window: a top-level surface on the display with its own thread (it is a Looper).
//
// The window's thread delivers input, paint requests and messages to its views one at a time,
// with the window locked. Each window paints into its own back buffer; Flush() paints the
// damaged views and presents only the damaged rectangles to the display.
// Closing: the display's close request calls OkToQuit(); when it answers true the window
// hides, detaches its views and deletes itself (see Looper::Quit).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Looper.h"
#include "display/Backend.h"
#include "graphics/Bitmap.h"
#include "graphics/PixelScale.h"
#include "gui/View.h"

namespace os {

class Desktop;
class Painter;

// Window flags.
enum : uint32_t {
    WND_NO_BORDER = 0x0001, // no title bar or frame from the window manager
    WND_POPUP = 0x0002,     // a menu or tooltip: override-redirect, above everything
    WND_DOCK = 0x0004,      // a dock strip along a screen edge
    WND_NOT_RESIZABLE = 0x0008,
    WND_MODAL = 0x0010,
    WND_NO_FOCUS = 0x0020, // never takes keyboard focus
    WND_DIALOG = 0x0040,   // an alert or About box: a dialog of the window that opened it
};

class Window : public Looper {
public:
    Window(const Rect& frame, const String& name, const String& title, uint32_t flags = 0,
           uint32_t desktopMask = 0);
    ~Window() override;

    // Adds a view to the window's top view (takes ownership). With `assignHandler` the view
    // also becomes the window's default handler for messages without a target.
    void AddChild(View* view, bool assignHandler = false);
    void RemoveChild(View* view); // gives ownership back
    View* FindView(const String& name) const;
    View* GetTopView() const { return topView.get(); }

    // The first Show(true) starts the window's thread. When no thread can be created it
    // throws std::system_error; the window is then hidden again and still the caller's, to
    // end with Quit().
    void Show(bool show = true);
    void Hide() { Show(false); }
    bool IsVisible() const { return visible; }
    void MakeFocus(bool focus = true); // the focused window gets keyboard input
    bool IsActive() const;
    // Centres the window on the monitor of the application (Desktop::GetHomeMonitorFrame).
    void CenterInScreen();

    Rect GetFrame() const { return frame; } // in screen coordinates
    Rect GetBounds() const { return frame.Bounds(); }
    void SetFrame(const Rect& newFrame);
    void MoveTo(const Point& position);
    void ResizeTo(float width, float height);
    const String& GetTitle() const { return title; }
    void SetTitle(const String& newTitle);
    uint32_t GetFlags() const { return flags; }

    View* GetFocusChild() const { return focusView; }
    // The QUAL_* keys held at the input event being handled (a click or a key), so a view
    // can tell a Ctrl+click or Shift+click from a plain one. Window thread only.
    uint32_t GetQualifiers() const { return qualifiers; }
    // The display's timestamp of the press or release being handled, or of the last one
    // (milliseconds of the display's clock; compare two with IsWithinDoubleClickTime of
    // gui/DoubleClick.h). It is the time the user pressed, however long the press then
    // waited in the queue. Window thread only.
    uint32_t GetButtonTime() const { return buttonTime; }
    // Gives `view` (null: no view) the keyboard focus. Every change of focus goes through
    // here, Tab's and a click's as much as MakeFocus's, and so does a focused view that
    // leaves the window: FocusChanged below is the one place that hears of them all.
    void SetFocusChild(View* view);

    // Messages without a target go to the default handler given to AddChild, if any.
    void HandleMessage(Message* message) override;

    // Asked before a user's close request ends the window.
    bool OkToQuit() override { return true; }
    void Quit() override;

    // Paints what is damaged and presents it; Sync() waits until the display has it.
    void Flush();
    void Sync();
    // The back buffer (CS_RGB32), for screenshots and pixel tests; lock the window first.
    // It holds the display's pixels: GetScale() times the frame's each way.
    const Bitmap* GetBackBuffer() const { return backBuffer.get(); }
    surface_id GetSurface() const { return surface; }
    PixelScale GetScale() const { return scale; }

    // Called on the window thread after the frame's size changed.
    virtual void FrameSized(const Point& delta);
    virtual void FrameMoved(const Point& delta);
    virtual void WindowActivated(bool isActive);
    // The window's own accessible node (gui/AccessibleNode.h): a frame, a dialog or a
    // pop-up's window, named by the title; its views become the node's children.
    virtual void DescribeAccessible(AccessibleNode* node) const;

protected:
    // Offered every key press before the focused view sees it (after Tab moved the focus);
    // a window answers true for a key it took as a command of its own (Escape closing a
    // requester, Ctrl+W an editor), and the view then never sees it. Window thread only.
    virtual bool KeyShortcut(const String& text, const String& raw, uint32_t qualifiers);

    // A pop-up that opens next to `anchor` (screen coordinates), such as a menu beside the
    // icon that opened it; the display may use it to place the pop-up itself.
    Window(const Rect& frame, const String& name, const String& title, uint32_t flags,
           const Rect& anchor);

    // Routes the window system's own messages (input, paint, close) to the views; other
    // messages go to their target. An exception out of a hook is reported, not passed on.
    void DispatchMessage(Message* message, Handler* target) override;

private:
    friend class View;
    void Damage(const Rect& windowRect);
    void RequestPaint();
    Painter* PrepareDraw(View* view); // sets origin and clip for drawing outside Flush
    void ForgetView(View* view);      // the view leaves the window or dies
    void PaintTree(View* view, const Rect& damaged, const Rect& parentVisible);
    Rect VisibleRect(const View* view) const; // window coordinates; invalid when hidden
    void ResizeBackBuffer();
    void ApplyFrame(const Rect& newFrame, bool fromDisplay);
    void DetachViews();
    void RepaintInNewColours();

    // Input routing (window thread, window locked); positions in window coordinates.
    void HandleWindowMessage(Message* message);
    View* HitTest(const Point& where) const;
    void PointerMoved(const Point& where, uint32_t buttons);
    void DeliverDrop(const Message& dropped, const Point& where);
    void PointerLeft();
    void ButtonDown(const Point& where, uint32_t buttons);
    void ButtonUp(const Point& where, uint32_t button, uint32_t buttons);
    void KeyEvent(bool down, const String& text, const String& raw, uint32_t qualifiers);
    void MoveFocus(bool backward);
    // The focus went from `old` to `now` (either may be null). `old` may be a view leaving
    // the window or being destroyed just now: it is named, never called.
    void FocusChanged(View* old, View* now);
    // Runs a hook; an exception out of it is reported with the handler's name and dropped.
    void CallHook(Handler* handler, const std::function<void()>& hook);
    Rect DeviceFrame(const Rect& windowFrame) const; // the surface's frame on the display

    Desktop* desktop; // observer: the window system this window lives in
    PixelScale scale; // the desktop's, for the life of the window
    surface_id surface = 0;
    Rect frame;
    String title;
    uint32_t flags;
    bool visible = false;
    bool detached = false; // Quit() detached the views: no more input or painting
    std::unique_ptr<View> topView;
    View* focusView = nullptr; // observers
    View* mouseView = nullptr; // the view the pointer is over
    View* grabView = nullptr;  // got the press; holds the pointer until all buttons are up
    Handler* defaultHandler = nullptr;
    Point lastPointer;       // window coordinates
    uint32_t qualifiers = 0; // of the input event being handled
    uint32_t buttonTime = 0; // of the press or release being handled, or of the last one
    std::unique_ptr<Bitmap> backBuffer;
    std::unique_ptr<Painter> painter; // draws into backBuffer
    View* paintingView = nullptr;     // the view Flush is painting now
    std::vector<Rect> damage;         // window coordinates, disjoint after merging
    std::vector<Rect> drawnDirectly;  // drawn outside Flush: present at the next Flush
    bool paintPending = false;        // a WM_PAINT is in the port
};

} // namespace os
