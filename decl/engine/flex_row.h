// A row of boxes laid out by the flexbox engine: the smallest use of the layout the screens build on,
// run by the page at start-up to prove the engine is in.
#pragma once

#include <vector>

namespace engine {

struct Box {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    friend bool operator==(const Box&, const Box&) = default;
};

struct RowChild {
    float grow = 0;        // share of the free space
    float basis = 0;       // starting width, design px
    float height = 0;      // fixed height, design px
};

// Lays the children out left to right inside a box of the given size, `gap` px apart. Returns the
// children's boxes relative to the row.
std::vector<Box> layoutRow(float width, float height, float gap, const std::vector<RowChild>& children);

}  // namespace engine
