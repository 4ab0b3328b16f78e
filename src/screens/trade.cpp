// The trade words over the card picker, and the picker's geometry.
#include <algorithm>
#include <cmath>
#include <vector>

#include "src/screens/screens.h"
#include "src/screens/trade.h"

namespace screens {


SlotLayout slotLayout(double width, double height, const PickerTuning& t) {
    double top = t.topPx, low = t.bottom * height - t.slotUnderPx;
    double room = std::min(width, t.maxRoomPx) - 2 * t.sidePx - 2 * (t.slotArrowGapPx + t.slotArrowRoomPx);
    double byHeight = std::max(0.0, low - top) / CARD_ASPECT;
    SlotLayout s;
    s.cardW = std::max(t.slotMinPx, std::min({t.slotCardPx, room, byHeight}));
    s.cardH = s.cardW * CARD_ASPECT;
    s.cardX = (width - s.cardW) / 2;
    s.cardY = top + (std::max(low - top, s.cardH) - s.cardH) / 2;
    double reach = s.cardW / 2 + t.slotArrowGapPx + t.slotArrowRoomPx / 2;
    s.leftArrowX = width / 2 - reach;
    s.rightArrowX = width / 2 + reach;
    s.buttonY = t.buttonY * height;
    return s;
}

GridLayout gridRule(int n, double width, double height, double gap, double caption, double largest, double near) {
    std::vector<GridLayout> all;
    double best = 0;
    for (int c = 1; c <= n; ++c) {
        int r = (n + c - 1) / c;
        double w = std::min({largest, (width - (c - 1) * gap) / c, ((height - (r - 1) * gap) / r - caption) / CARD_ASPECT});
        all.push_back({c, r, std::max(0.0, w)});
        best = std::max(best, all.back().cardW);
    }
    GridLayout pick;
    for (const GridLayout& g : all) {
        if (g.cardW < near * best) continue;
        if (pick.columns == 0 || g.rows < pick.rows || (g.rows == pick.rows && g.cardW > pick.cardW)) pick = g;
    }
    return pick;
}


// The words wait for the card picker's view; until it is up the place's own screen makes the trades.
std::optional<engine::Descriptor> tradeScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
