// The prize box opener's plan, apart from its drawing: the tuning sheet (which box opens which prizes,
// every default and the four boxes' own settings), the opening the stores call for now, and the order
// and moments the cards turn face up in.
//
//   const OpenerSheet& sheet = OpenerSheet::shipped();
//   std::optional<Opening> o = openingFor(content, game, view, drunk);
//   std::vector<Turn> turns = turningOrder(prizes, o->together, sheet, o->box, landedAt);
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "decl/css/css.h"
#include "src/content/content.h"
#include "src/state/state.h"
#include "src/state/view_store.h"
#include "src/view/prize_card.h"

namespace view {

std::string_view openerSheetText();

// The sheet "opener": a value is looked up in the box kind's own rule, then in the defaults.
class OpenerSheet {
public:
    explicit OpenerSheet(std::string_view text);
    static const OpenerSheet& shipped();

    // "opener.css: <name> is not a number" when the first word is not one.
    double n(std::string_view kind, std::string_view name) const;
    // A --tap-* value at tap i (the last one serves any later tap).
    double tap(std::string_view kind, std::string_view name, int i) const;
    // The words of a value ("none" and absent are empty).
    std::vector<std::string> words(std::string_view kind, std::string_view name) const;
    // A sound at tap i; empty for "none".
    std::string sound(std::string_view kind, std::string_view name, int i = 0) const;
    // The box a use opens ("bag" → "saddlebag"); "opener.css: no --<use>-box in .opener-uses".
    std::string box(std::string_view use) const;
    double lingerS() const;

private:
    std::string raw(std::string_view kind, std::string_view name) const;
    css::Variables defaults_, uses_;
    std::vector<std::pair<std::string, css::Variables>> kinds_;
};

// What is to be opened, and how.
struct Opening {
    std::string use;                  // booster, draft, vault, potion, bag, loot, grave, gift
    std::string box;                  // safe, saddlebag, strongbox, potion
    std::vector<std::string> prizes;  // subject ids
    std::vector<std::string> keys;    // the offer key each prize is taken by
    int take = 0;                     // how many may be taken
    bool together = false;            // all turn at once, no climaxes
    std::string collectWords, takeWords;
    std::optional<std::string> leave;  // a skip button's words
    bool darkOnEntry = false;
    bool outBlack = false;
    double lingerS = 0;
    std::string brew;                 // the potion's brew colour token
    // Whether the box picks: fewer may be taken than are shown, or a skip is offered.
    bool choosing() const { return take < static_cast<int>(prizes.size()) || leave.has_value(); }
    // Same box, same prizes: a change of the stores that needs no new box.
    std::string identity() const;
};

// The opening the stores call for now, if any. `drunk` counts the curses added on arrival at a place
// that were already shown (keyed by the place visit).
std::optional<Opening> openingFor(const content::Content& content, const state::GameState& game, const state::ViewState& view,
                                  const OpenerSheet& sheet, const std::set<std::string>& drunk);

// The key that marks an arrival's curses as drunk.
std::string arrivalKey(const rules::Run& run);

// When each card turns face up, measured from the moment all have landed.
struct Turn {
    int card = 0;       // its place in the fan
    double at = 0;      // the moment it turns (the half of its flip)
    bool climax = false;
    double forwardAt = 0;  // a climax card starts coming forward
};
std::vector<Turn> turningOrder(const std::vector<Prize>& prizes, bool together, const OpenerSheet& sheet, std::string_view kind);
// The moment after the last turn (climaxes included) when the cards are all still.
double turnsEnd(const std::vector<Turn>& turns, const OpenerSheet& sheet, std::string_view kind);

}  // namespace view
