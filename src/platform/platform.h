// The browser's facilities as the game sees them. Each has a web implementation (src/platform/web) and
// a native one for tests and tools (src/platform/native); nothing outside this folder includes
// Emscripten headers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A colour as it travels through the game: 0xRRGGBB.
using Rgb = std::uint32_t;

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The drawing surface: in the page a WebGL 2 canvas over the whole window.
class Surface {
public:
    virtual ~Surface() = default;
    // Empty when the surface is ready; otherwise why it could not be opened.
    virtual const std::string& failure() const = 0;
    virtual PixelSize size() const = 0;
    virtual void clear(Rgb colour) = 0;
};

// Opens the game's surface. Never null; a surface that could not be opened says why in failure().
std::unique_ptr<Surface> openSurface();

// Tells the page around the game that it has started (the boot cover then gives way), or that it
// could not start (the cover shows the message instead of a blank page).
void announceStarted(std::string_view gameVersion);
void announceFailure(std::string_view message);

}  // namespace platform

namespace platform {

// A named call the page's scripts may make into the game: text in, text out. Used by the tools'
// panels and by browser tests to ask the game things (content counts, a replay's digest). The web
// implementation exposes them as the module's `call(name, argument)`.
using PageCall = std::string (*)(const std::string& argument);
void exposeToPage(const char* name, PageCall call);

}  // namespace platform
