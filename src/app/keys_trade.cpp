/*
 * Turns keys into picks, page turns and button presses for the trade at the run's place. Nothing
 * about the trade is kept between calls: each method reads the game and view from the controller
 * and works the trade out again. step() returns a name for its caller to pick, while tab() and
 * page() change the controller themselves, and press() goes through the screens' shared focus and
 * targets.
 */
#include "src/app/keys_trade.h"

#include <algorithm>

#include "src/screens/trade.h"

namespace app {

namespace {

// The picker's work button: the last part of its id is keyed "work".
bool isWorkButton(const engine::Target& t) {
    // With no slash in the id, rfind gives npos, and npos + 1 wraps to 0, so the whole id is
    // taken.
    std::string_view last = std::string_view(t.id).substr(t.id.rfind('/') + 1);
    return last.size() >= 5 && last.substr(last.size() - 5) == ":work";
}

}  // namespace

bool TradeKeys::offered() const {
    const rules::RunPtr& run = controller_.game().run;
    return run && screens::tradeOf(content_, *run).has_value();
}

std::optional<TradeKeys::Slot> TradeKeys::slot() const {
    const rules::RunPtr& run = controller_.game().run;
    if (!run) return std::nullopt;
    std::optional<screens::Trade> trade = screens::tradeOf(content_, *run);
    if (!trade || trade->entries.empty()) return std::nullopt;
    Slot s;
    const state::ViewState& v = controller_.view();
    for (const screens::TradeEntry& e : trade->entries) {
        s.names.push_back(screens::tradeName(*trade, e.key));
        if (v.pick == s.names.back()) s.picked = static_cast<int>(s.names.size()) - 1;
    }
    if (v.got && s.picked >= 0) return std::nullopt;
    return s;
}

std::optional<std::string> TradeKeys::step(engine::Direction d) {
    std::optional<Slot> s = slot();
    if (!s) return std::nullopt;
    int n = static_cast<int>(s->names.size());
    bool forwards = d == engine::Direction::Right || d == engine::Direction::Down;
    // With three names, back from an empty slot gives 2 and forwards gives -1 + 1 = 0. From 0 back
    // is -1, which the next line wraps to 2.
    int i = forwards ? s->picked + 1 : (s->picked < 0 ? n - 1 : s->picked - 1);
    return s->names[static_cast<std::size_t>((i % n + n) % n)];
}

std::optional<std::string> TradeKeys::tab(int step) {
    std::optional<Slot> s = slot();
    if (s && s->picked < 0) {
        // A card the slot cannot hold leaves Tab to the controls, so the focus never gets stuck.
        std::string name = step > 0 ? s->names.front() : s->names.back();
        controller_.select(name);
        if (controller_.view().pick == name) return std::nullopt;
    }
    reach_.cycle(step);
    return std::nullopt;
}

void TradeKeys::page(int step) {
    std::optional<int> open = controller_.view().tradeDialog;
    const rules::RunPtr& run = controller_.game().run;
    std::optional<screens::Trade> trade = run ? screens::tradeOf(content_, *run) : std::nullopt;
    if (!open || !trade) return;
    const engine::ViewportInfo& vp = engine::currentViewport();
    int cards = static_cast<int>(screens::dialogList(content_, *trade).size());
    int pages = std::max(1, screens::dialogLayout(vp.width, vp.height, cards, screens::DIALOG_PAGE_CARDS).pages);
    // In C++ -1 % 5 is -1, so the page count is added before the second remainder: back from page
    // 0 of 5 gives 4.
    controller_.openTradeDialog(((*open + step) % pages + pages) % pages);
}

bool TradeKeys::dismiss() {
    if (!controller_.view().tradeDialog) return false;
    controller_.closeTradeDialog();
    return true;
}

void TradeKeys::press() {
    if (reach_.focused()) {
        reach_.activate();
        return;
    }
    for (engine::Target& t : reach_.targets())
        if (isWorkButton(t) && t.activate) {
            t.activate();
            return;
        }
}

}  // namespace app
