/*
 * Draws a titled grid of pictures, each on a checker with its name below, and returns it as one
 * Image. contactSheet works out the grid from the item count, paints the cells row by row with a
 * single cairo context, then copies the pixels out. surfaceOf wraps each picture for cairo just
 * while its cell is drawn.
 */
#include "tools/art/sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace art {

namespace {

// Copies the pixels row by row to cairo's stride; the caller destroys the surface.
cairo_surface_t* surfaceOf(const Image& img) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.h; ++y) std::memcpy(data + static_cast<size_t>(y) * stride, &img.px[static_cast<size_t>(y) * img.w], img.w * 4);
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

Image contactSheet(const std::vector<SheetItem>& items, const std::string& title, int cell) {
    const int label = 16, head = 34, gap = 8;
    // The 1.4 makes the grid wider than tall, within 1 to 10 columns: 20 items give ceil(sqrt(28))
    // = 6 columns and 4 rows. No items give one column and no rows, leaving just the title band.
    int cols = std::max(1, std::min(10, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(items.size()) * 1.4)))));
    int rows = static_cast<int>((items.size() + cols - 1) / cols);
    int w = cols * (cell + gap) + gap, h = head + rows * (cell + label + gap) + gap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(sheet);
    // The game's dark leather, so light and dark pictures both read.
    cairo_set_source_rgb(cr, 0.11, 0.06, 0.04);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 18);
    cairo_set_source_rgb(cr, 1.0, 0.81, 0.23);
    cairo_move_to(cr, gap, 24);
    cairo_show_text(cr, title.c_str());
    cairo_set_font_size(cr, 10.5);
    for (size_t i = 0; i < items.size(); ++i) {
        int cx = gap + static_cast<int>(i % cols) * (cell + gap);
        int cy = head + static_cast<int>(i / cols) * (cell + label + gap);
        // A checker behind each picture shows what is transparent.
        for (int ty = 0; ty < cell; ty += 10)
            for (int tx = 0; tx < cell; tx += 10) {
                // Neighbouring tiles differ by one in (tx + ty) / 10, so their shades alternate.
                bool dark = ((tx + ty) / 10) % 2;
                cairo_set_source_rgb(cr, dark ? 0.36 : 0.45, dark ? 0.30 : 0.38, dark ? 0.27 : 0.34);
                // Trims the last tiles when the cell is not a multiple of 10: at cell 64 they are
                // 4 wide.
                cairo_rectangle(cr, cx + tx, cy + ty, std::min(10, cell - tx), std::min(10, cell - ty));
                cairo_fill(cr);
            }
        // The item only points at its image, which must stay alive until the sheet is drawn.
        const Image& img = *items[i].image;
        // Capped at 1, so small pictures are not enlarged. A 400 x 100 picture in a 200 cell is
        // halved to 200 x 50 and centred with 75 above and below.
        double scale = std::min(1.0, std::min(static_cast<double>(cell) / img.w, static_cast<double>(cell) / img.h));
        cairo_surface_t* pic = surfaceOf(img);
        cairo_save(cr);
        cairo_translate(cr, cx + (cell - img.w * scale) / 2, cy + (cell - img.h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_paint(cr);
        // Undoes the shift and scale; without it the label and later cells would be drawn in this
        // picture's coordinates.
        cairo_restore(cr);
        cairo_surface_destroy(pic);
        cairo_text_extents_t ext;
        std::string name = items[i].name;
        cairo_text_extents(cr, name.c_str(), &ext);
        // Each turn swaps the last four characters for three dots, so the name gets one shorter
        // and the loop ends. The size check keeps the subtraction from going below zero.
        while (ext.width > cell && name.size() > 4) {
            name = name.substr(0, name.size() - 4) + "...";
            cairo_text_extents(cr, name.c_str(), &ext);
        }
        cairo_set_source_rgb(cr, 0.96, 0.90, 0.77);
        cairo_move_to(cr, cx + (cell - ext.width) / 2, cy + cell + 12);
        cairo_show_text(cr, name.c_str());
    }
    cairo_destroy(cr);
    // Finishes pending drawing before the pixels are read directly.
    cairo_surface_flush(sheet);
    Image out;
    out.w = w;
    out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    unsigned char* data = cairo_image_surface_get_data(sheet);
    int stride = cairo_image_surface_get_stride(sheet);
    for (int y = 0; y < h; ++y) std::memcpy(&out.px[static_cast<size_t>(y) * w], data + static_cast<size_t>(y) * stride, w * 4);
    cairo_surface_destroy(sheet);
    return out;
}

}  // namespace art
