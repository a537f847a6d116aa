// Rectangles with inclusive edges: when two meet, and which points fall on their pixels.
#include <gtest/gtest.h>

#include "core/Geometry.h"

using namespace os;

TEST(GeometryTest, RectanglesIntersectWhenTheyShareAPoint) {
    struct Case {
        Rect a, b;
        bool intersect;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},  // touching right edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, true},  // touching bottom edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true}, // touching corner
        {{0, 0, 10, 10}, {10.5f, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true}, // inside
        {{0, 0, 10, 10}, {}, false},          // the empty default rectangle
        {{5, 5, 5, 5}, {5, 5, 5, 5}, true},   // single points
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.DoIntersect(c.b), c.intersect) << c.b.left << "," << c.b.top;
        EXPECT_EQ(c.b.DoIntersect(c.a), c.intersect);
    }
    EXPECT_EQ(Rect(0, 0, 10, 10) | Rect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(Rect(0, 0, 10, 10) & Rect(5, 5, 20, 20), Rect(5, 5, 10, 10));
    EXPECT_EQ(Rect(2, 3, 23, 24).Bounds(), Rect(0, 0, 21, 21));
}

TEST(GeometryTest, APointHitsTheRectangleWhenItLiesOnOneOfItsPixels) {
    const Rect icon(0, 0, 23, 23); // 24 x 24 pixels
    const struct {
        Point at;
        bool hit;
    } cases[] = {
        {{0, 0}, true},         {{23, 23}, true}, {{23.9f, 23.9f}, true}, // inside the last pixel
        {{24, 0}, false},       {{0, 24}, false}, {{-0.1f, 5}, false},    {{12, -0.1f}, false},
        {{12.5f, 12.5f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icon.ContainsPixel(c.at), c.hit) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(Rect().ContainsPixel(Point(0, 0)));
}
