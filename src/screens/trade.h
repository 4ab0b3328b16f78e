// The card picker's geometry, shared by the trade words and the picker's view: where the sunken slot's
// card sits for a window, and the grid rule that lays the dialog's pages and the Crossroads' cards.
#pragma once

namespace screens {

// The picker's numbers from the trade sheet (design px; `bottom` and `buttonY` are shares of the height).
struct PickerTuning {
    double slotCardPx = 150, slotMinPx = 96, slotUnderPx = 76, slotArrowGapPx = 34, slotArrowRoomPx = 44;
    double topPx = 326, bottom = 0.78, sidePx = 18, maxRoomPx = 440, buttonY = 0.84;
};

struct SlotLayout {
    double cardX = 0, cardY = 0, cardW = 0, cardH = 0;  // the card's top-left corner and size
    double leftArrowX = 0, rightArrowX = 0;             // the arrows' centres
    double buttonY = 0;                                 // the work button's centre
};

// Cards are 128 / 96 as high as they are wide.
inline constexpr double CARD_ASPECT = 128.0 / 96.0;

// The slot's card centred across the width, between the top and the room left above the buttons.
SlotLayout slotLayout(double width, double height, const PickerTuning& t = {});

struct GridLayout {
    int columns = 0, rows = 0;
    double cardW = 0;
};

// n cards in a box of that width and height, gap G, caption room D and largest card M: of the column
// counts whose card is at least `near` of the widest, the one with the fewest rows (then the wider).
GridLayout gridRule(int n, double width, double height, double gap, double caption, double largest, double near = 0.85);

}  // namespace screens
