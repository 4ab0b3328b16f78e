// The native implementations' extra handles, for tests that look at what the game asked of the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/platform/platform.h"

namespace platform::native {

class HeadlessSurface final : public Surface {
public:
    explicit HeadlessSurface(PixelSize size);
    const std::string& failure() const override;
    PixelSize size() const override;
    void clear(Rgb colour) override;

    std::optional<Rgb> lastClear() const { return lastClear_; }
    int clears() const { return clears_; }

private:
    PixelSize size_;
    std::string failure_;
    std::optional<Rgb> lastClear_;
    int clears_ = 0;
};

// A phone held upright, the design space's own shape.
inline PixelSize PixelSize390() { return {390, 844}; }

struct PageLog {
    std::optional<std::string> started;
    std::vector<std::string> failures;
};
PageLog& pageLog();

}  // namespace platform::native
