// The page's entry point.
#include <memory>

#include "src/app/app.h"

int main() {
    // The surface lives as long as the page; the game runs on the browser's events from here on.
    static std::unique_ptr<platform::Surface> surface = platform::openSurface();
    app::start(*surface);
    return 0;
}
