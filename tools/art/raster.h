// Turning a composed SVG into pixels (librsvg over cairo), and the motion streak of a symbol.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

// Pixels as cairo keeps them: premultiplied ARGB, one 32-bit word per pixel, rows packed.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px;

    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

struct RasterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes the game's own faces (Bungee, Barlow Semi Condensed) known to the text in templates.
void registerFonts(const std::vector<std::string>& files);

// Draws the SVG document scaled to w x h pixels. Throws RasterError with librsvg's message.
Image rasterise(const std::string& svg, int w, int h);

// The still smeared along the reel's travel: `h` pixels high (taller than the still), the symbol in
// the middle and its smear fading out above and below.
Image streak(const Image& still, int h);

// Premultiplied ARGB to straight RGBA bytes (what WebP and PNG writers take).
std::vector<uint8_t> straightRgba(const Image& img);

// Writes a PNG (for the contact sheets and the raster cache); reads one back. False on failure.
bool writePng(const Image& img, const std::string& path);
bool readPng(const std::string& path, Image& out);

}  // namespace art
