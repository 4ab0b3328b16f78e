/*
 * Places boxes on square pages by tracking each page's skyline, the outline of what is already
 * filled. pack checks and sorts the boxes, offers each one to the current page, and carries those
 * that do not fit to the next page until none are left. For each box Skyline::find picks a spot
 * and place raises the outline there, so place must get just what find returned. Space shut in
 * beneath a box is not used again.
 */
#include "tools/art/pack.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace art {

namespace {

// Steps run left to right without gaps from 0 to limit; `y` is the first free row above each.
struct Skyline {
    struct Step {
        int x, y, w;
    };
    int limit;
    std::vector<Step> steps;

    explicit Skyline(int limit) : limit(limit), steps{{0, 0, limit}} {}

    // The lowest (then leftmost) spot for a w x h box, or false.
    bool find(int w, int h, int& bx, int& by, size_t& bi) const {
        int bestY = limit + 1, bestX = 0;
        size_t best = steps.size();
        for (size_t i = 0; i < steps.size(); ++i) {
            int x = steps[i].x;
            // Steps are ordered by x, so the later ones would stick out too.
            if (x + w > limit) break;
            int y = 0, reach = 0;
            // The box rests on the highest step under it. With steps 0..30 at y 10 and 30..64 at y
            // 0, a box 40 wide lands at (0, 10).
            for (size_t j = i; j < steps.size() && reach < w; ++j) {
                y = std::max(y, steps[j].y);
                reach = steps[j].x + steps[j].w - x;
            }
            if (y + h <= limit && (y < bestY || (y == bestY && x < bestX))) {
                bestY = y;
                bestX = x;
                best = i;
            }
        }
        if (best == steps.size()) return false;
        bx = bestX;
        by = bestY;
        bi = best;
        return true;
    }

    void place(size_t i, int x, int y, int w, int h) {
        Step top{x, y + h, w};
        int end = x + w;
        // Drop or cut the steps the box now covers.
        size_t j = i;
        // Erasing slides the next step into j, so j stays. A box 40 x 20 at (0, 10) removes 0..30,
        // cuts 30..64 to 40..64 and adds 0..40 at y 30.
        while (j < steps.size() && steps[j].x < end) {
            int stepEnd = steps[j].x + steps[j].w;
            if (stepEnd <= end) {
                steps.erase(steps.begin() + static_cast<long>(j));
            } else {
                steps[j].w = stepEnd - end;
                steps[j].x = end;
                break;
            }
        }
        steps.insert(steps.begin() + static_cast<long>(i), top);
        // Merge neighbours at the same height.
        for (size_t k = 0; k + 1 < steps.size();) {
            if (steps[k].y == steps[k + 1].y) {
                steps[k].w += steps[k + 1].w;
                steps.erase(steps.begin() + static_cast<long>(k) + 1);
            } else {
                ++k;
            }
        }
    }
};

int roundUp4(int v) { return (v + 3) / 4 * 4; }

}  // namespace

Packing pack(const std::vector<Box>& boxes, int limit) {
    Packing out;
    out.at.resize(boxes.size());
    // Any box that passes fits an empty page, so each page takes at least one and the loop below
    // ends.
    for (const Box& b : boxes) {
        if (b.w > limit || b.h > limit || b.w <= 0 || b.h <= 0)
            throw std::invalid_argument("pack: a " + std::to_string(b.w) + " x " + std::to_string(b.h) +
                                        " picture does not fit a " + std::to_string(limit) + " px page; lower its res");
    }
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, so results go back in the caller's order; equal sizes keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (boxes[a].h != boxes[b].h) return boxes[a].h > boxes[b].h;
        return boxes[a].w > boxes[b].w;
    });
    std::vector<size_t> left = order;
    while (!left.empty()) {
        Skyline sky(limit);
        std::vector<size_t> next;
        Box used{0, 0};
        int page = static_cast<int>(out.pages.size());
        for (size_t i : left) {
            int x, y;
            size_t at;
            if (!sky.find(boxes[i].w, boxes[i].h, x, y, at)) {
                next.push_back(i);
                continue;
            }
            sky.place(at, x, y, boxes[i].w, boxes[i].h);
            out.at[i] = Placement{page, x, y};
            used.w = std::max(used.w, x + boxes[i].w);
            used.h = std::max(used.h, y + boxes[i].h);
        }
        // The limit wins over rounding: 13 becomes 16, but never more than `limit`.
        out.pages.push_back(Box{std::min(limit, roundUp4(used.w)), std::min(limit, roundUp4(used.h))});
        left = std::move(next);
    }
    return out;
}

}  // namespace art
