/*
 * Builds a throwaway Yoga tree of one row and its children, calculates it, and copies each child's
 * box out before the tree is freed, so nothing is kept between calls.
 */
#include "decl/engine/flex_row.h"

#include <yoga/Yoga.h>

namespace engine {

std::vector<Box> layoutRow(float width, float height, float gap, const std::vector<RowChild>& children) {
    YGConfigRef config = YGConfigNew();
    YGNodeRef row = YGNodeNewWithConfig(config);
    YGNodeStyleSetFlexDirection(row, YGFlexDirectionRow);
    YGNodeStyleSetWidth(row, width);
    YGNodeStyleSetHeight(row, height);
    YGNodeStyleSetGap(row, YGGutterColumn, gap);
    YGNodeStyleSetAlignItems(row, YGAlignFlexStart);

    for (const RowChild& c : children) {
        YGNodeRef node = YGNodeNewWithConfig(config);
        YGNodeStyleSetFlexGrow(node, c.grow);
        // Shrinking is weighted by the basis: two 120 px children in a 200 px row with a 20 px gap
        // are 60 px over and lose 30 px each.
        YGNodeStyleSetFlexShrink(node, 1);
        YGNodeStyleSetFlexBasis(node, c.basis);
        YGNodeStyleSetHeight(node, c.height);
        // Appending keeps the input order, which is what lets a caller match boxes to children by
        // index.
        YGNodeInsertChild(row, node, YGNodeGetChildCount(row));
    }
    YGNodeCalculateLayout(row, width, height, YGDirectionLTR);

    std::vector<Box> boxes;
    boxes.reserve(children.size());
    for (uint32_t i = 0; i < YGNodeGetChildCount(row); ++i) {
        YGNodeRef node = YGNodeGetChild(row, i);
        boxes.push_back({YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), YGNodeLayoutGetWidth(node),
                         YGNodeLayoutGetHeight(node)});
    }
    YGNodeFreeRecursive(row);
    YGConfigFree(config);
    return boxes;
}

}  // namespace engine
