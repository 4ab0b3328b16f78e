// Natively there is no window: the surface is an off-screen record of what was drawn, for tests.
#include "src/platform/native/native.h"

namespace platform {

namespace native {

HeadlessSurface::HeadlessSurface(PixelSize size) : size_(size) {}

const std::string& HeadlessSurface::failure() const { return failure_; }
PixelSize HeadlessSurface::size() const { return size_; }
void HeadlessSurface::clear(Rgb colour) { lastClear_ = colour; ++clears_; }

PageLog& pageLog() {
    static PageLog log;
    return log;
}

}  // namespace native

std::unique_ptr<Surface> openSurface() { return std::make_unique<native::HeadlessSurface>(native::PixelSize390()); }

void announceStarted(std::string_view gameVersion) { native::pageLog().started = std::string(gameVersion); }
void announceFailure(std::string_view message) { native::pageLog().failures.emplace_back(message); }

}  // namespace platform
