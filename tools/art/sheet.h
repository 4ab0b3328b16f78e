// The contact sheet of one set: every picture on a grid with its name under it, for review.
#pragma once

#include <string>
#include <vector>

#include "tools/art/raster.h"

namespace art {

struct SheetItem {
    std::string name;
    const Image* image;
};

// Pictures at their set's own pixels (larger ones scaled down to fit a cell), names in small type.
Image contactSheet(const std::vector<SheetItem>& items, const std::string& title, int cell = 200);

}  // namespace art
