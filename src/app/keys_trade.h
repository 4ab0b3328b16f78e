// The card picker from the keyboard: a direction steps the slot to the next or previous open candidate
// (as its arrows and swipes do), Tab picks the first or last candidate and then goes through the
// picker's controls, and the activation key works the focused control, or the card in the slot.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/app/keys.h"
#include "src/content/content.h"

namespace app {

class TradeKeys final : public KeyboardView {
public:
    // The screens' focus, which the picker's controls share with every other button.
    struct Reach {
        std::function<std::vector<engine::Target>()> targets;
        std::function<bool()> focused;
        std::function<void(int)> cycle;
        std::function<void()> activate;
    };
    TradeKeys(const content::Content& content, state::Controller& controller, Reach reach)
        : content_(content), controller_(controller), reach_(std::move(reach)) {}

    // The run is at a place whose trade the picker shows.
    bool offered() const;

    void press() override;
    std::optional<std::string> step(engine::Direction d) override;
    std::optional<std::string> tab(int step) override;
    // With the dialog of every candidate open: PageUp and PageDown turn its pages (wrapping), Escape
    // shuts it.
    void page(int step) override;
    bool dismiss() override;

private:
    // The candidates' names in the slot's order, and the place of the picked one (-1: none); nothing
    // while an act plays on the slot's card.
    struct Slot {
        std::vector<std::string> names;
        int picked = -1;
    };
    std::optional<Slot> slot() const;

    const content::Content& content_;
    state::Controller& controller_;
    Reach reach_;
};

}  // namespace app
