// The card picker: the trade a place offers, where the sunken slot's card sits for a window, and the
// grid rule that lays a board of cards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/content/content.h"
#include "src/rules/run.h"

namespace screens {

// The trade at a place that works on the bag: what it does and the candidates the slot steps through,
// each with the count its badge shows.
struct TradeEntry {
    std::string key;  // an offer key: a symbol's "kind:tier", a charm's or trophy's id
    int count = 0;
    friend bool operator==(const TradeEntry&, const TradeEntry&) = default;
};
struct Trade {
    std::string does;  // the place's act, or "swap" while a charm or trophy waits for one to go
    std::vector<TradeEntry> entries;
    int left = 0;        // the uses left
    bool trophy = false;  // a swap for a trophy
};

// None unless the run is visiting a place with a card picker.
std::optional<Trade> tradeOf(const content::Content& content, const rules::Run& run);
// How a candidate is named to the view store: "charm:<key>" for barter and swap, else "symbol:<key>".
std::string tradeName(const Trade& trade, const std::string& key);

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

// The dialog's board of every candidate: where the board sits, how many cards a page holds and how they
// are laid (design px; `bottom` is a share of the height).
struct DialogTuning {
    double sidePx = 12, maxPx = 460, topPx = 48, bottom = 0.77, padPx = 16, gapPx = 12, titleFontPx = 17, pagerPx = 44;
    double cardPx = 104, cardGapPx = 20, minCardPx = 62, captionRoomPx = 36, near = 0.85;
};
struct DialogLayout {
    double boardX = 0, boardY = 0, boardW = 0, boardH = 0;
    int perPage = 1, pages = 1;
    GridLayout grid;  // one page's cards
};
// The most cards a page of the dialog holds.
inline constexpr int DIALOG_PAGE_CARDS = 12;
// n cards on pages of at most `pageSize`.
DialogLayout dialogLayout(double width, double height, int n, int pageSize, const DialogTuning& t = {});

// One card of the dialog: open ones can be taken; the Stranger's Bargain also lists the charms held.
struct DialogEntry {
    std::string key;
    int count = 0;
    bool open = true;
};
std::vector<DialogEntry> dialogList(const content::Content& content, const Trade& trade);

}  // namespace screens
