#include "display/x11/X11Surface.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "display/x11/X11StripPlacement.h"
#include "graphics/Bitmap.h"

namespace os::x11 {

namespace {

// The fixed part of a PutImage request, taken off the size limit before pixels are counted.
constexpr size_t PUT_IMAGE_HEADER_BYTES = 24;
// Larger pieces gain nothing and would only grow the scratch buffer.
constexpr size_t MAX_PIECE_BYTES = size_t(1) << 20;

// WM_NORMAL_HINTS flags and WM_HINTS flags (ICCCM).
enum : uint32_t {
    // These values belong to different properties, so equal numbers do not clash: US_POSITION and
    // INPUT_HINT are both 1 but go into separate flag words. NORMAL_STATE is a field value, not a
    // flag.
    US_POSITION = 1,
    P_POSITION = 4,
    P_SIZE = 8,
    P_MIN_SIZE = 16,
    P_MAX_SIZE = 32,
    INPUT_HINT = 1,
    STATE_HINT = 2,
    NORMAL_STATE = 1,
    MWM_HINTS_DECORATIONS = 2,
};

// The _NET_WM_DESKTOP value that means the window appears on every desktop.
constexpr uint32_t ALL_DESKTOPS = 0xffffffff;

// Structure events bring the map, configure and reparent notices from which the event loop keeps
// the surface's state.
constexpr uint32_t EVENT_MASK = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_FOCUS_CHANGE;

// WM_NAME is Latin-1 (type STRING); a title that does not fit stays UTF-8 and says so.
bool ToLatin1(const std::string& utf8, std::string* latin1) {
    latin1->clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto byte = uint8_t(utf8[i]);
        if (byte < 0x80) {
            latin1->push_back(char(byte));
        } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size() &&
                   (uint8_t(utf8[i + 1]) & 0xc0) == 0x80) {
            // Lead bytes c2 and c3 cover U+0080 to U+00FF, so two bits of the lead and six of the
            // next byte fill one byte: c3 a9 gives 0xc0 | 0x29 = 0xe9. The increment skips the
            // second byte.
            latin1->push_back(char(((byte & 0x03) << 6) | (uint8_t(utf8[++i]) & 0x3f)));
        } else {
            // The output may already hold the start of the text, so callers must not use it after
            // false.
            return false;
        }
    }
    return true;
}

std::string HostName() {
    // The zeroed buffer and the byte held back keep the name terminated even if it is cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

PixelRect PixelsOf(const Rect& frame) {
    // X11 coordinates are 16-bit; anything beyond would wrap around on the wire.
    auto clamp = [](float value, long low, long high) {
        // NaN and infinity count as 0 before clamping, so such a width ends up as 1.
        return int(std::clamp(std::isfinite(value) ? std::lround(value) : 0L, low, high));
    };
    // Frames are inclusive, hence the + 1: left 0 and right 99 make 100 pixels. The lower bound of
    // 1 matters because X refuses windows of zero width or height.
    return {clamp(frame.left, INT16_MIN, INT16_MAX), clamp(frame.top, INT16_MIN, INT16_MAX),
            clamp(frame.Width() + 1, 1, INT16_MAX), clamp(frame.Height() + 1, 1, INT16_MAX)};
}

std::vector<PixelRect> PlanPutImages(const PixelRect& area, size_t maxRequestBytes) {
    std::vector<PixelRect> pieces;
    size_t limit = std::min(maxRequestBytes, MAX_PIECE_BYTES);
    // Below 28 bytes not even one pixel fits. This check also guarantees that rows and columns
    // below are at least 1, so the loops advance.
    if (area.width <= 0 || area.height <= 0 || limit < PUT_IMAGE_HEADER_BYTES + 4)
        return pieces;
    size_t budget = limit - PUT_IMAGE_HEADER_BYTES;
    size_t rowBytes = size_t(area.width) * 4;
    if (rowBytes <= budget) {
        // With the 1 MiB limit and a width of 1920, a row takes 7680 bytes and 1048552 / 7680
        // gives 136 rows. A height of 1080 then needs seven full bands and one of 128 rows.
        int rows = int(std::min(budget / rowBytes, size_t(area.height)));
        for (int y = 0; y < area.height; y += rows)
            pieces.push_back({area.x, area.y + y, area.width, std::min(rows, area.height - y)});
        return pieces;
    }
    // One row is too long for a request, so each row is cut on its own. A limit of 224 leaves 200
    // bytes, or 50 columns, and a row of 100 pixels becomes two pieces.
    int columns = int(budget / 4);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; x += columns)
            pieces.push_back({area.x + x, area.y + y, std::min(columns, area.width - x), 1});
    }
    return pieces;
}

X11Surface::X11Surface(const X11Connection& connection, const SurfaceParams& params,
                       xcb_window_t parent, const std::vector<uint32_t>& icon)
    : connection(connection), params(params),
      screenHeight(connection.GetScreen().height_in_pixels) {
    xcb_connection_t* c = connection.Get();
    PixelRect pixels = PixelsOf(params.frame);
    window = xcb_generate_id(c);
    // No background: the server leaves exposed pixels alone until we present them, which
    // avoids a flash of background colour. A border pixel and colormap are needed when the
    // visual is not the root's.
    uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0,          XCB_GRAVITY_NORTH_WEST,
                         uint32_t(IsPopup()),  EVENT_MASK, connection.GetColormap()};
    xcb_create_window(c, connection.GetDepth(), window, connection.GetRoot(), int16_t(pixels.x),
                      int16_t(pixels.y), uint16_t(pixels.width), uint16_t(pixels.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.GetVisual(),
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY |
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
    gc = xcb_generate_id(c);
    uint32_t noExposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    SetCommonProperties();
    SetKindProperties();
    if (parent && (params.flags & (SURFACE_POPUP | SURFACE_DIALOG | SURFACE_MODAL)))
        SetTransientFor(parent);
    if (IsManaged())
        SetIcon(icon);
}

X11Surface::~X11Surface() {
    xcb_free_gc(connection.Get(), gc);
    xcb_destroy_window(connection.Get(), window);
}

void X11Surface::SetCommonProperties() {
    SetTitle(params.title);
    std::string name =
        params.name.empty() ? std::string(program_invocation_short_name) : params.name.str();
    std::string className = params.className.str();
    if (className.empty()) {
        // The class falls back to the name with a capital first letter: "viewer" gives "Viewer".
        className = name;
        if (!className.empty())
            className[0] = char(toupper(uint8_t(className[0])));
    }
    // WM_CLASS holds two strings, name then class, each with its own terminating zero.
    connection.SetBytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, name + '\0' + className + '\0');
    // _NET_WM_PID means something only together with the machine it is on.
    connection.SetBytes(window, connection[Atom::WM_CLIENT_MACHINE], XCB_ATOM_STRING, HostName());
    connection.SetValues(window, connection[Atom::NET_WM_PID], XCB_ATOM_CARDINAL,
                         {uint32_t(getpid())});
    bool takesFocus = !(params.flags & SURFACE_NO_FOCUS);
    // Nine words: the flags, the input field, the initial state, and six fields left at zero
    // because their flags are not set. An input field of 0 asks the window manager not to give the
    // window the focus.
    connection.SetValues(
        window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
        {INPUT_HINT | STATE_HINT, uint32_t(takesFocus), NORMAL_STATE, 0, 0, 0, 0, 0, 0});
}

void X11Surface::SetKindProperties() {
    // The order decides when flags are combined: pop-up wins over dock, and dock over top-level.
    if (IsPopup()) {
        connection.SetValues(window, connection[Atom::NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM,
                             {connection[Atom::NET_WM_WINDOW_TYPE_POPUP_MENU]});
    } else if (params.flags & (SURFACE_DOCK_TOP | SURFACE_DOCK_BOTTOM)) {
        SetDockProperties();
    } else {
        SetTopLevelProperties();
    }
}

void X11Surface::SetTopLevelProperties() {
    // With this protocol a close request arrives as a ClientMessage; without it a window manager
    // may cut the client's connection instead.
    connection.SetValues(window, connection[Atom::WM_PROTOCOLS], XCB_ATOM_ATOM,
                         {connection[Atom::WM_DELETE_WINDOW]});
    bool modal = params.flags & SURFACE_MODAL;
    bool dialog = modal || (params.flags & SURFACE_DIALOG);
    connection.SetValues(
        window, connection[Atom::NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM,
        {connection[dialog ? Atom::NET_WM_WINDOW_TYPE_DIALOG : Atom::NET_WM_WINDOW_TYPE_NORMAL]});
    if (modal)
        connection.SetValues(window, connection[Atom::NET_WM_STATE], XCB_ATOM_ATOM,
                             {connection[Atom::NET_WM_STATE_MODAL]});
    // The flags word marks only the decorations field as valid, and its value of 0 asks for no
    // decorations.
    if (params.flags & SURFACE_NO_BORDER)
        connection.SetValues(window, connection[Atom::MOTIF_WM_HINTS],
                             connection[Atom::MOTIF_WM_HINTS], {MWM_HINTS_DECORATIONS, 0, 0, 0, 0});
    SetSizeHints();
}

void X11Surface::SetSizeHints() {
    // The window system places its windows itself (CenterInScreen, the strip at its edge), so
    // the position is marked as the user's and the program's: window managers that would
    // otherwise place a new window (openbox centres it) honour either.
    PixelRect pixels = PixelsOf(params.frame);
    std::vector<uint32_t> hints(18, 0);
    // The words are the flags, x, y, width, height, minimum size and maximum size; the remaining
    // ones stay zero as their flags are not set.
    hints[0] = US_POSITION | P_POSITION | P_SIZE;
    hints[1] = uint32_t(pixels.x);
    hints[2] = uint32_t(pixels.y);
    hints[3] = uint32_t(pixels.width);
    hints[4] = uint32_t(pixels.height);
    if ((params.flags & SURFACE_NOT_RESIZABLE) || IsDock()) {
        // Equal minimum and maximum sizes fix the size: a 300 by 200 window gets 300 in words 5
        // and 7, and 200 in words 6 and 8.
        hints[0] |= P_MIN_SIZE | P_MAX_SIZE;
        hints[5] = hints[7] = uint32_t(pixels.width);
        hints[6] = hints[8] = uint32_t(pixels.height);
    }
    connection.SetValues(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints);
}

void X11Surface::SetTransientFor(xcb_window_t parent) {
    connection.SetValues(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {parent});
}

void X11Surface::SetIcon(const std::vector<uint32_t>& icon) {
    if (icon.empty())
        connection.DeleteProperty(window, connection[Atom::NET_WM_ICON]);
    else
        connection.SetValues(window, connection[Atom::NET_WM_ICON], XCB_ATOM_CARDINAL, icon);
}

void X11Surface::SetDockProperties() {
    connection.SetValues(window, connection[Atom::NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM,
                         {connection[Atom::NET_WM_WINDOW_TYPE_DOCK]});
    connection.SetValues(window, connection[Atom::NET_WM_DESKTOP], XCB_ATOM_CARDINAL,
                         {ALL_DESKTOPS});
    // Written directly because the window is not mapped yet; SetFrame leaves this property alone
    // later.
    connection.SetValues(window, connection[Atom::NET_WM_STATE], XCB_ATOM_ATOM,
                         {connection[Atom::NET_WM_STATE_ABOVE],
                          connection[Atom::NET_WM_STATE_STICKY],
                          connection[Atom::NET_WM_STATE_SKIP_TASKBAR]});
    SetSizeHints();
    SetStrut();
}

void X11Surface::SetStrut() {
    // _NET_WM_STRUT: left, right, top, bottom; the partial form adds the start and end of
    // each edge's range (left y, right y, top x, bottom x). Both count from the screen's
    // edges, so a strip on a monitor that does not reach them, or next to another panel,
    // reserves every row up to its far side: its own band beyond the others'.
    bool top = params.flags & SURFACE_DOCK_TOP;
    std::vector<uint32_t> partial(12, 0);
    if (params.strut > 0)
        partial = StrutValuesFor(params.frame, top, screenHeight);
    connection.SetValues(window, connection[Atom::NET_WM_STRUT], XCB_ATOM_CARDINAL,
                         {partial[0], partial[1], partial[2], partial[3]});
    connection.SetValues(window, connection[Atom::NET_WM_STRUT_PARTIAL], XCB_ATOM_CARDINAL,
                         partial);
}

void X11Surface::Show(bool show) {
    xcb_connection_t* c = connection.Get();
    if (!show) {
        xcb_unmap_window(c, window);
        // ICCCM: a withdrawn top-level window is announced with a synthetic UnmapNotify,
        // so a window manager that reparented it lets it go.
        xcb_unmap_notify_event_t notify{};
        notify.response_type = XCB_UNMAP_NOTIFY;
        notify.event = connection.GetRoot();
        notify.window = window;
        // Sent to the root with the substructure masks, since that is where a window manager
        // listens.
        xcb_send_event(c, 0, connection.GetRoot(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notify));
        return;
    }
    // Raised before mapping, so the window does not first appear below others. The mapped flag is
    // not touched here; the event loop sets it through SetMapped.
    Raise();
    xcb_map_window(c, window);
}

void X11Surface::Raise() {
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection.Get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void X11Surface::SetFrame(const Rect& frame) {
    // Stored first, because SetSizeHints and SetStrut read the frame from params.
    params.frame = frame;
    PixelRect pixels = PixelsOf(frame);
    uint32_t values[] = {uint32_t(pixels.x), uint32_t(pixels.y), uint32_t(pixels.width),
                         uint32_t(pixels.height)};
    xcb_configure_window(connection.Get(), window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // The size hints and struts describe the frame, so they follow it. The other properties
    // stay: once a window is mapped its state belongs to the window manager.
    if (IsDock()) {
        // A new placement by the window system allows the full number of put-backs again.
        putBacks = 0;
        SetSizeHints();
        SetStrut();
    } else if (params.flags & SURFACE_TOP_LEVEL) {
        // The hinted position too: a window manager that reads the hints again (when the
        // window is shown once more) must not put it back where it was first made.
        SetSizeHints();
    }
}

// Sends nothing to the server, so a reported frame is not echoed back as a new request.
void X11Surface::NoteFrame(const Rect& frame) {
    params.frame = frame;
}

Rect X11Surface::DockFrameOn(const Rect& monitor, int band) const {
    int rows = int(std::lround(params.frame.Height())) + 1;
    return StripFrameOnMonitor(monitor, rows, params.flags & SURFACE_DOCK_TOP, band);
}

bool X11Surface::PutBackFrom(const Rect& frame) {
    // Compared in whole pixels, so a fractional frame does not count as moved. After three
    // put-backs the next move is left as it is.
    if (PixelsOf(frame) == PixelsOf(params.frame) || putBacks >= MAX_PUT_BACKS)
        return false;
    // SetFrame resets putBacks for dock strips, so the count is kept aside and written back
    // afterwards; otherwise the limit would never be reached.
    int undone = putBacks + 1;
    SetFrame(params.frame);
    putBacks = undone;
    return true;
}

void X11Surface::SetTitle(const String& title) {
    params.title = title;
    connection.SetBytes(window, connection[Atom::NET_WM_NAME], connection[Atom::UTF8_STRING],
                        title.str());
    std::string latin1;
    // WM_NAME is for readers that do not know _NET_WM_NAME; plain STRING is used whenever the
    // title fits it.
    if (ToLatin1(title.str(), &latin1))
        connection.SetBytes(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1);
    else
        connection.SetBytes(window, XCB_ATOM_WM_NAME, connection[Atom::UTF8_STRING], title.str());
}

void X11Surface::Present(Bitmap* backBuffer, const Rect& rect) {
    if (!backBuffer || backBuffer->GetColorSpace() != CS_RGB32 || !rect.IsValid())
        return;
    IPoint size = backBuffer->GetSize();
    const PixelRect area = DamagedPixels(rect, size);
    // Leaves before the raster is locked when no pixel of the buffer is affected.
    if (area.IsEmpty())
        return;
    const uint8_t* raster = backBuffer->LockRaster();
    for (const PixelRect& piece : PlanPutImages(area, connection.GetMaxRequestBytes()))
        PutImage(raster, backBuffer->GetBytesPerRow(), piece);
    // xcb has copied or written the pixels when xcb_put_image returns, so the raster can be
    // unlocked here and scratch reused between pieces.
    backBuffer->UnlockRaster();
}

void X11Surface::PutImage(const uint8_t* raster, int bytesPerRow, const PixelRect& piece) {
    size_t rowBytes = size_t(piece.width) * 4;
    // The piece has the same coordinates in the back buffer and in the window.
    const uint8_t* first = raster + size_t(piece.y) * size_t(bytesPerRow) + size_t(piece.x) * 4;
    const uint8_t* data = first;
    // Whole rows of the back buffer are already laid out as the request wants them.
    if (connection.ImageNeedsSwap() || rowBytes != size_t(bytesPerRow)) {
        // The request wants its rows packed. With 400 bytes per buffer row, a piece 100 pixels
        // wide goes out in place, while one 40 pixels wide has 160-byte rows and is copied here
        // first.
        scratch.resize(rowBytes * size_t(piece.height));
        for (int y = 0; y < piece.height; ++y)
            memcpy(scratch.data() + rowBytes * size_t(y), first + size_t(y) * size_t(bytesPerRow),
                   rowBytes);
        if (connection.ImageNeedsSwap()) {
            // Reverses the four bytes of each pixel for a server with the other byte order: B, G,
            // R, A becomes A, R, G, B. This is done in the copy, so the back buffer stays
            // unchanged.
            for (size_t i = 0; i < scratch.size(); i += 4)
                std::reverse(scratch.begin() + long(i), scratch.begin() + long(i) + 4);
        }
        data = scratch.data();
    }
    xcb_put_image(connection.Get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(piece.width),
                  uint16_t(piece.height), int16_t(piece.x), int16_t(piece.y), 0,
                  connection.GetDepth(), uint32_t(rowBytes * size_t(piece.height)), data);
}

} // namespace os::x11
