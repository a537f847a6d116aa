// os::Image and os::BitmapImage: pictures that views draw.
//
// Threading: an image belongs to the thread that uses it (a view's window thread); it has no
// lock of its own. The raster lock of its bitmap guards direct pixel access.
#pragma once

#include <atomic>
#include <memory>

#include "core/Geometry.h"
#include "core/Message.h"
#include "graphics/Bitmap.h"

namespace os {

class StreamableIO;
class View;

// Filter codes for ApplyFilter (the message's code). Every filter keeps the image's size and
// shape; only IF_DIM changes the alpha.
enum image_filter : int32_t {
    IF_GREY = 1,      // desaturates to the pixels' luminance
    IF_HIGHLIGHT = 2, // brightens each pixel 40% of the way toward white: the hover look
    IF_DIM = 3,       // halves the opacity: a disabled look
};

class Image {
public:
    virtual ~Image();
    // Draws the image with its top-left corner at `position` of `view`, in the view's
    // drawing mode.
    virtual void Draw(const Point& position, View* view) = 0;
    virtual Point GetSize() const = 0; // x = width, y = height
    // Changes the pixels by the filter named by the message's code (image_filter); an
    // unknown code gives E_BAD_VALUE and changes nothing.
    virtual status_t ApplyFilter(const Message& filter) = 0;
    virtual Bitmap* GetBitmap() = 0;
    // Tells the image that its bitmap's pixels were changed directly, so anything derived
    // from them (the cached drawing surface) is rebuilt before the next draw.
    virtual void BitmapChanged() = 0;

    Rect GetBounds() const; // (0, 0) - (width - 1, height - 1)
};

// Flags for BitmapImage.
enum : uint32_t {
    BITMAP_NONE = 0,
    BITMAP_SHARED = 1,   // reserved
    BITMAP_DRAWABLE = 2, // the image may be drawn into views (all images here are)
};

class BitmapImage : public Image {
public:
    // Decodes a PNG stream (read to its end chunk, not further). A stream that is not a whole
    // PNG, or one larger than 16384 pixels on a side or 64 Mi pixels in all, gives an empty
    // image (size 0x0).
    BitmapImage(StreamableIO* stream, uint32_t flags);
    // Copies raw pixels of the given size and colour space (CS_RGB32 or CS_RGBA32, rows
    // packed at 4 bytes a pixel); the image keeps its pixels as CS_RGB32. Null data gives a
    // transparent image; another colour space or a size beyond the limits an empty one.
    BitmapImage(const uint8_t* data, const IPoint& size, color_space space, uint32_t flags);
    BitmapImage(const IPoint& size, uint32_t flags); // transparent
    ~BitmapImage() override;

    void Draw(const Point& position, View* view) override;
    Point GetSize() const override;
    status_t ApplyFilter(const Message& filter) override;
    Bitmap* GetBitmap() override { return bitmap.get(); }
    void BitmapChanged() override;
    // Grows with every change; BitmapChanged and every successful filter step it.
    uint64_t GetGeneration() const { return generation.load(std::memory_order_acquire); }
    uint32_t GetFlags() const { return flags; }

private:
    std::unique_ptr<Bitmap> bitmap; // owned; never null
    std::atomic<uint64_t> generation = 0;
    uint32_t flags = 0;
};

} // namespace os
