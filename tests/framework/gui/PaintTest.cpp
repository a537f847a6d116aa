// Damage and Flush: only damaged views are painted, only damaged rectangles presented.
#include "GuiTestSupport.h"

#include "graphics/Image.h"

namespace os::test {
namespace {

using ::testing::ElementsAre;

// Checks how damage to views turns into painting and presenting. The fixture shows one window
// holding three recording views; the tests change views under the window lock, let Idle settle the
// pending work, and compare paint counts, back buffer pixels and the rectangles the display
// received. The three colours differ, so one pixel tells which view painted it last.
const Color32_s RED{200, 0, 0};
const Color32_s BLUE{0, 0, 200};
const Color32_s GREEN{0, 160, 0};

// A 200 x 100 window: `a` and `b` side by side, `child` inside `b`.
class PaintTest : public GuiTest {
protected:
    // Leaves a painted window with nothing outstanding: the rectangles presented by the first
    // showing are discarded and the paint counts zeroed, so a test sees only the damage it causes.
    // Frames include their last pixel, so child at (10,10)-(29,29) inside b covers
    // (110,20)-(129,39) of the window.
    void SetUp() override {
        GuiTest::SetUp();
        window = Open({50, 60, 249, 159});
        a = new RecordingView({10, 10, 49, 49}, "a");
        // b has no fill; its blue comes from clearing the background, which lets the tests check
        // that the clearing does not wipe out the child.
        b = new RecordingView({100, 10, 179, 89}, "b", FOLLOW_LEFT | FOLLOW_TOP,
                              WID_WILL_DRAW | WID_CLEAR_BACKGROUND);
        child = new RecordingView({10, 10, 29, 29}, "child");
        a->fill = RED;
        b->SetBgColor(BLUE);
        child->fill = GREEN;
        window->AddChild(a);
        window->AddChild(b);
        b->AddChild(child);
        Show(window);
        display->TakePresented(window->GetSurface());
        ResetCounts();
    }
    void ResetCounts() {
        window->Lock();
        for (RecordingView* view : {a, b, child})
            view->paints = 0;
        window->Unlock();
    }
    // Takes window coordinates, not screen ones: the corner of a is (10,10) here and (60,70) on
    // the screen.
    uint32_t BackPixel(int x, int y) {
        window->Lock();
        uint32_t pixel = PixelAt(*window->GetBackBuffer(), x, y);
        window->Unlock();
        return pixel;
    }

    // Nothing here deletes these; the views are handed to the window's tree through AddChild.
    Window* window = nullptr;
    RecordingView* a = nullptr;
    RecordingView* b = nullptr;
    RecordingView* child = nullptr;
};

// Follows the same paint through the back buffer, the window's surface and the composed screen.
// The window starts at (50,60), so screen pixel (49,59) lies just outside it and must keep the
// display's background.
TEST_F(PaintTest, ShowingPaintsEveryViewAndPresentsTheWholeWindow) {
    EXPECT_EQ(BackPixel(10, 10), Pixel(RED));
    EXPECT_EQ(BackPixel(49, 49), Pixel(RED));
    EXPECT_EQ(BackPixel(50, 50), Pixel(get_default_color(COL_NORMAL)));
    EXPECT_EQ(BackPixel(100, 10), Pixel(BLUE));  // cleared background of b
    EXPECT_EQ(BackPixel(110, 20), Pixel(GREEN)); // the child over it
    auto surface = display->Screenshot(window->GetSurface());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(PixelAt(*surface, 110, 20), Pixel(GREEN));
    auto screen = display->Screenshot();
    EXPECT_EQ(PixelAt(*screen, 50 + 10, 60 + 10), Pixel(RED));
    EXPECT_EQ(PixelAt(*screen, 49, 59), HeadlessDisplay::BACKGROUND_PIXEL);
}

TEST_F(PaintTest, InvalidatingOneViewRepaintsOnlyWhatItCovers) {
    window->Lock();
    // The new colour applies to all of a, so painting beyond the damage would show up as green at
    // (20,20).
    a->fill = GREEN;
    a->Invalidate(Rect(5, 5, 9, 9));
    window->Unlock();
    Idle();
    window->Lock();
    EXPECT_EQ(a->paints, 1);
    // The update rectangle is in the view's coordinates; a sits at (10,10), so (5,5)-(9,9) is
    // presented as (15,15)-(19,19).
    EXPECT_EQ(a->lastUpdate, Rect(5, 5, 9, 9));
    EXPECT_EQ(b->paints, 0);
    EXPECT_EQ(child->paints, 0);
    window->Unlock();
    EXPECT_EQ(BackPixel(15, 15), Pixel(GREEN));
    EXPECT_EQ(BackPixel(20, 20), Pixel(RED)); // outside the damage: left alone
    EXPECT_THAT(display->TakePresented(window->GetSurface()), ElementsAre(Rect(15, 15, 19, 19)));
    auto surface = display->Screenshot(window->GetSurface());
    EXPECT_EQ(PixelAt(*surface, 15, 15), Pixel(GREEN));
    EXPECT_EQ(PixelAt(*surface, 20, 20), Pixel(RED));
}

TEST_F(PaintTest, ParentsPaintBeforeChildrenAndDisjointDamageStaysApart) {
    window->Lock();
    child->Invalidate();
    a->Invalidate();
    window->Unlock();
    Idle();
    window->Lock();
    EXPECT_EQ(b->paints, 1); // under its child
    EXPECT_EQ(child->paints, 1);
    EXPECT_EQ(a->paints, 1);
    window->Unlock();
    EXPECT_EQ(BackPixel(110, 20), Pixel(GREEN)); // the cleared parent did not cover it
    // The order counts too: the child's rectangle was damaged first. b was painted again as well,
    // yet only the child's 20 x 20 pixels are presented, not the whole of b.
    EXPECT_THAT(display->TakePresented(window->GetSurface()),
                ElementsAre(Rect(110, 20, 129, 39), Rect(10, 10, 49, 49)));
}

TEST_F(PaintTest, RequestsCoalesceIntoOnePaint) {
    // The lock is held across the loop so that no paint can slip in between two requests and raise
    // the count.
    window->Lock();
    for (int i = 0; i < 10; ++i)
        a->Invalidate();
    window->Unlock();
    Idle();
    window->Lock();
    EXPECT_EQ(a->paints, 1);
    window->Unlock();
    EXPECT_EQ(display->TakePresented(window->GetSurface()).size(), 1u);
}

TEST_F(PaintTest, ChildrenAreClippedToTheirParent) {
    window->Lock();
    child->SetFrame({70, 70, 99, 99}); // reaches past b's bottom-right corner
    window->Unlock();
    Idle();
    // b is 80 pixels wide and high, so the child shows only up to (79,79) in b. This pixel is the
    // child's (5,5); the next one would be its (11,12) but lies beyond b's last pixel (179,89).
    EXPECT_EQ(BackPixel(100 + 75, 10 + 75), Pixel(GREEN));
    EXPECT_EQ(BackPixel(181, 92), Pixel(get_default_color(COL_NORMAL)));
}

TEST_F(PaintTest, ResizingFollowsTheMasksAndRepaintsTheWindow) {
    auto* stretch =
        new RecordingView({0, 90, 199, 99}, "stretch", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    auto* corner = new RecordingView({190, 0, 199, 9}, "corner", FOLLOW_RIGHT | FOLLOW_TOP);
    auto* fixed = new RecordingView({0, 0, 9, 9}, "fixed", FOLLOW_NONE);
    auto* tall = new RecordingView({20, 20, 29, 29}, "tall", FOLLOW_ALL);
    for (View* view : {(View*)stretch, (View*)corner, (View*)fixed, (View*)tall})
        window->AddChild(view);
    // The arguments are the last pixel, so 200 x 100 becomes 300 x 150. A view following two
    // opposite edges stretches (right edge 199 to 299), one following a single edge moves with it
    // (corner's left edge 190 to 290), and FOLLOW_NONE stays put.
    window->ResizeTo(299, 149); // 100 wider, 50 taller
    Idle();
    window->Lock();
    EXPECT_EQ(stretch->GetFrame(), Rect(0, 140, 299, 149));
    EXPECT_EQ(corner->GetFrame(), Rect(290, 0, 299, 9));
    EXPECT_EQ(fixed->GetFrame(), Rect(0, 0, 9, 9));
    EXPECT_EQ(tall->GetFrame(), Rect(20, 20, 129, 79));
    EXPECT_EQ(tall->events.back(), "sized (100,50)");
    EXPECT_EQ(window->GetBackBuffer()->GetSize(), IPoint(300, 150));
    window->Unlock();
    EXPECT_EQ(display->GetSurfaceFrame(window->GetSurface()), Rect(50, 60, 349, 209));
    EXPECT_EQ(BackPixel(299, 149), Pixel(get_default_color(COL_NORMAL)));
    // fixed ends at 9 and tall starts at 20, so this pixel of a is still uncovered.
    EXPECT_EQ(BackPixel(10, 10), Pixel(RED));
}

TEST_F(PaintTest, DrawingOutsidePaintReachesTheScreenAtTheNextFlush) {
    window->Lock();
    a->SetFgColor(BLUE);
    a->FillRect(Rect(0, 0, 3, 3));
    a->Flush();
    window->Unlock();
    // Read without an Idle in between, so Flush itself must have delivered the drawing. The filled
    // square covers window pixels 10 to 13; 14 is the first one left red.
    auto surface = display->Screenshot(window->GetSurface());
    EXPECT_EQ(PixelAt(*surface, 10, 10), Pixel(BLUE));
    EXPECT_EQ(PixelAt(*surface, 14, 14), Pixel(RED));
}

TEST_F(PaintTest, ImagesDrawAtAPointInTheViewsMode) {
    // A 2 x 1 image: opaque white and fully transparent.
    const uint8_t rgba[] = {255, 255, 255, 255, 0, 0, 0, 0};
    BitmapImage image(rgba, {2, 1}, CS_RGBA32, BITMAP_DRAWABLE);
    window->Lock();
    // The second image pixel is black with zero alpha, so copying it without blending would leave
    // black at (14,14) instead of red.
    a->SetDrawingMode(DM_BLEND);
    image.Draw({3, 4}, a);
    a->Flush();
    window->Unlock();
    EXPECT_EQ(BackPixel(13, 14), Pixel({255, 255, 255}));
    EXPECT_EQ(BackPixel(14, 14), Pixel(RED)); // transparent: the red stays
}

} // namespace
} // namespace os::test
