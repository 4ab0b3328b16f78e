// Packing pictures into atlas pages: a skyline packer, tallest first, each page trimmed to what it holds.
#pragma once

#include <vector>

namespace art {

struct Box {
    int w = 0;
    int h = 0;
};

struct Placement {
    int page = 0;
    int x = 0;
    int y = 0;
};

struct Packing {
    std::vector<Placement> at;  // one per box, in the order given
    std::vector<Box> pages;     // each page's size (a multiple of 4, at most the limit)
};

// Places every box (each already including its padding) on pages of at most limit x limit pixels.
// A box larger than the limit throws std::invalid_argument naming its size.
Packing pack(const std::vector<Box>& boxes, int limit);

}  // namespace art
