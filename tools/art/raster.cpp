/*
 * Draws SVG text into premultiplied ARGB pixels and converts, blurs, saves and loads such
 * pictures. rasterise renders through librsvg onto a cairo surface, and fromSurface copies the
 * result into an Image that no longer depends on cairo. streak works on the pixels alone, with two
 * passes of boxColumns over each channel. Surfaces, contexts and handles are released in the
 * function that made them.
 */
#include "tools/art/raster.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace art {

// Adds to the process's current fontconfig setup, so call it before drawing text that needs these
// faces.
void registerFonts(const std::vector<std::string>& files) {
    FcConfig* config = FcConfigGetCurrent();
    for (const std::string& f : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.c_str()));
}

namespace {

// Flushes first so that pending drawing is in memory. Rows are copied one at a time because
// cairo's stride may be wider than w * 4, while Image rows are packed. The caller still owns the
// surface.
Image fromSurface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Image img;
    img.w = cairo_image_surface_get_width(s);
    img.h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    img.px.resize(static_cast<size_t>(img.w) * img.h);
    for (int y = 0; y < img.h; ++y) std::memcpy(&img.px[static_cast<size_t>(y) * img.w], data + static_cast<size_t>(y) * stride, img.w * 4);
    return img;
}

}  // namespace

Image rasterise(const std::string& svg, int w, int h) {
    if (w <= 0 || h <= 0) throw RasterError("rasterise: the picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw RasterError("the SVG does not read: " + msg);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // Context and handle are done with whether or not drawing worked, so they are freed before the
    // check; the surface is freed on both paths after it.
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        std::string msg = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        throw RasterError("the SVG does not draw: " + msg);
    }
    Image img = fromSurface(surface);
    cairo_surface_destroy(surface);
    return img;
}

namespace {

// A box blur of one channel along each column, over `len` rows, in place (running sums).
void boxColumns(std::vector<float>& ch, int w, int h, int len) {
    if (len <= 1) return;
    std::vector<float> col(h), out(h);
    int half = len / 2;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) col[y] = ch[static_cast<size_t>(y) * w + x];
        float sum = 0;
        // The window for row y is y+lo to y+hi, `len` rows in all: len 5 gives -2..2, and len 4
        // gives -2..1, leaning one row up.
        int lo = -half, hi = len - half - 1;
        // Sums the window of row 0. Rows outside the image count as zero but the divisor stays
        // `len`, so the blur fades at the edges.
        for (int y = lo; y <= hi; ++y) sum += (y >= 0 && y < h) ? col[y] : 0.f;
        for (int y = 0; y < h; ++y) {
            out[y] = sum / len;
            // Slides the window down a row, so the cost does not grow with `len`. The sums read
            // `col`, the unblurred copy, which is why the results go to `out`.
            int drop = y + lo, add = y + hi + 1;
            if (drop >= 0 && drop < h) sum -= col[drop];
            if (add >= 0 && add < h) sum += col[add];
        }
        for (int y = 0; y < h; ++y) ch[static_cast<size_t>(y) * w + x] = out[y];
    }
}

}  // namespace

Image streak(const Image& still, int h) {
    Image out;
    out.w = still.w;
    // A height below the still's is raised to it, so `top` is never negative.
    out.h = std::max(h, still.h);
    int top = (out.h - still.h) / 2;
    size_t n = static_cast<size_t>(out.w) * out.h;
    std::vector<float> ch[4];
    for (auto& c : ch) c.assign(n, 0.f);
    for (int y = 0; y < still.h; ++y)
        for (int x = 0; x < still.w; ++x) {
            uint32_t p = still.at(x, y);
            size_t i = static_cast<size_t>(y + top) * out.w + x;
            // Channel 0 is alpha, then red, green and blue, by shifts of 24, 16, 8 and 0.
            for (int k = 0; k < 4; ++k) ch[k][i] = static_cast<float>((p >> (24 - 8 * k)) & 0xff);
        }
    // Two box passes make a triangle: the symbol stays readable in the middle of its smear.
    int len = std::max(1, (out.h - still.h) / 2 + 1);
    // For a still 100 high and h 300, len is 101. Each pass spreads 50 rows either way, so the
    // smear just reaches the top and bottom.
    for (auto& c : ch) {
        boxColumns(c, out.w, out.h, len);
        boxColumns(c, out.w, out.h, len);
    }
    out.px.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        // A spinning reel is a little brighter at the centre of the blur than a plain average shows.
        float a = std::min(255.f, ch[0][i] * 1.15f);
        // Colours grow by the same factor as alpha, and are held at or below it, to stay valid
        // premultiplied values. Alpha 240 would become 276, is capped at 255, and the factor is
        // then 1.0625.
        float scale = ch[0][i] > 0 ? a / ch[0][i] : 0;
        for (int k = 0; k < 4; ++k) {
            float f = k == 0 ? a : std::min(a, ch[k][i] * scale);
            v |= static_cast<uint32_t>(std::lround(std::clamp(f, 0.f, 255.f))) << (24 - 8 * k);
        }
        out.px[i] = v;
    }
    return out;
}

std::vector<uint8_t> straightRgba(const Image& img) {
    std::vector<uint8_t> out(img.px.size() * 4);
    for (size_t i = 0; i < img.px.size(); ++i) {
        uint32_t p = img.px[i];
        uint32_t a = p >> 24;
        uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // Alpha 0 would divide by zero and has no colour to recover; at 255 the values are already
        // straight. Otherwise the division rounds: red 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128.
        if (a != 0 && a != 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        out[i * 4] = static_cast<uint8_t>(r);
        out[i * 4 + 1] = static_cast<uint8_t>(g);
        out[i * 4 + 2] = static_cast<uint8_t>(b);
        out[i * 4 + 3] = static_cast<uint8_t>(a);
    }
    return out;
}

bool writePng(const Image& img, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.h; ++y) std::memcpy(data + static_cast<size_t>(y) * stride, &img.px[static_cast<size_t>(y) * img.w], img.w * 4);
    // The pixels were written directly, so cairo has to be told before it reads them.
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool readPng(const std::string& path, Image& out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Any other pixel format counts as a failure, including the RGB24 cairo uses for a PNG without
    // alpha. `out` is left as it was.
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    if (ok) out = fromSurface(s);
    // On failure cairo still returns a surface object, so it is destroyed either way.
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace art
