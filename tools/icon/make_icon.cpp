// Draws the Dawnrun dock icon: two green circular arrows chasing each other on a transparent
// 24 x 24 canvas, or the same drawing on a larger one for desktops that draw everything
// larger, as a PNG, or as an SVG (the scalable icon of the icon theme).
//
// The build runs it for the icon theme's sizes (data/CMakeLists.txt). The two PNGs the
// plug-in carries in resources/ are made by hand after changing the drawing:
//
//   build/bin/dawnrun-make-icon resources/icon24x24.png
//   build/bin/dawnrun-make-icon resources/icon48x48.png 48
//
// The shapes are laid out on the pixel grid of a 24 px icon: the strokes are wide enough to
// survive the size, and a dark rim keeps them readable over light and dark dock backgrounds.
// A larger canvas scales the whole drawing, so every size shows the same icon.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDesignSize = 24;
constexpr int kLargestSize = 1024;
constexpr double kCentre = 12.0;
constexpr double kRadius = 7.0;
constexpr double kShaftWidth = 2.6;
constexpr double kRimWidth = 1.4;
constexpr double kHeadHalfWidth = 3.6;
constexpr double kHeadLength = 4.4;
constexpr double kDegree = M_PI / 180.0;

struct Arrow {
    double fromDegrees; // the tail
    double toDegrees;   // the arc ends here and the head points on, clockwise
};

// Each arrow sweeps clockwise; the gap after each head is where the other arrow's tail begins.
constexpr Arrow kArrows[] = {{200, 318}, {20, 138}};

void ArcPath(cairo_t* cr, const Arrow& arrow) {
    cairo_new_path(cr);
    cairo_arc(cr, kCentre, kCentre, kRadius, arrow.fromDegrees * kDegree,
              arrow.toDegrees * kDegree);
}

void HeadPath(cairo_t* cr, const Arrow& arrow) {
    double angle = arrow.toDegrees * kDegree;
    double radialX = std::cos(angle), radialY = std::sin(angle);
    double tangentX = -radialY, tangentY = radialX; // clockwise on screen (y grows downward)
    double baseX = kCentre + kRadius * radialX, baseY = kCentre + kRadius * radialY;
    cairo_new_path(cr);
    cairo_move_to(cr, baseX + kHeadHalfWidth * radialX, baseY + kHeadHalfWidth * radialY);
    cairo_line_to(cr, baseX + kHeadLength * tangentX, baseY + kHeadLength * tangentY);
    cairo_line_to(cr, baseX - kHeadHalfWidth * radialX, baseY - kHeadHalfWidth * radialY);
    cairo_close_path(cr);
}

void DrawRim(cairo_t* cr, const Arrow& arrow) {
    cairo_set_source_rgb(cr, 0.08, 0.36, 0.12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    ArcPath(cr, arrow);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, kShaftWidth + 2 * kRimWidth);
    cairo_stroke(cr);
    HeadPath(cr, arrow);
    cairo_set_line_width(cr, 2 * kRimWidth);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
}

void DrawBody(cairo_t* cr, const Arrow& arrow, cairo_pattern_t* green) {
    cairo_set_source(cr, green);
    ArcPath(cr, arrow);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, kShaftWidth);
    cairo_stroke(cr);
    HeadPath(cr, arrow);
    cairo_fill(cr);
}

bool EndsWith(const char* text, const char* suffix) {
    size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

void Draw(cairo_t* cr, int size) {
    cairo_scale(cr, double(size) / kDesignSize, double(size) / kDesignSize);
    cairo_pattern_t* green = cairo_pattern_create_linear(0, 3, 0, 21);
    cairo_pattern_add_color_stop_rgb(green, 0.0, 0.55, 0.90, 0.40);
    cairo_pattern_add_color_stop_rgb(green, 1.0, 0.16, 0.66, 0.20);

    // Both rims first, so neither arrow's rim cuts into the other's body.
    for (const Arrow& arrow : kArrows)
        DrawRim(cr, arrow);
    for (const Arrow& arrow : kArrows)
        DrawBody(cr, arrow, green);
    cairo_pattern_destroy(green);
}

// The SVG's document unit is the pixel, so that the icon theme reads it as a size-by-size
// picture.
cairo_status_t WriteSvg(const char* path, int size) {
    cairo_surface_t* surface = cairo_svg_surface_create(path, size, size);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    Draw(cr, size);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status;
}

cairo_status_t WritePng(const char* path, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    Draw(cr, size);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    int size = argc == 3 ? std::atoi(argv[2]) : kDesignSize;
    if (argc < 2 || argc > 3 || size < 1 || size > kLargestSize) {
        std::fprintf(stderr, "usage: %s OUTPUT.png|OUTPUT.svg [SIZE (1 to %d, default %d)]\n",
                     argv[0], kLargestSize, kDesignSize);
        return 2;
    }
    cairo_status_t status =
        EndsWith(argv[1], ".svg") ? WriteSvg(argv[1], size) : WritePng(argv[1], size);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
