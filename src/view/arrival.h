// The place arrival show: riding into a place plays its ledger into the place's screen beat by beat,
// every cost stamped on with a thud and a sour bell, then every gain; a grown machine's new slots light
// one by one after the fuse and the boom; the Wheelwright's growing plays the same way. The show tells
// the screen how far it has got through the view store's `arrivalShow`.
//
//   ArrivalPlan plan = arrivalPlan(arrivalFacts(content, run), ArrivalSheet::shipped());
//   ArrivalShowScene show({clock, controller, sounds, covered});  // starts and stops by itself
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decl/css/css.h"
#include "src/content/content.h"
#include "src/state/controller.h"
#include "src/view/frame_clock.h"

namespace view {

// The arrival sheet's rule `.arrival`, as shipped.
std::string_view arrivalSheetText();

// The tuning sheet read once; a place's own sounds are looked up by its id.
class ArrivalSheet {
public:
    explicit ArrivalSheet(std::string_view text);
    static const ArrivalSheet& shipped();

    double n(std::string_view name) const { return reader_.n(name); }
    // A sound named by the sheet, or empty when it names none (or `none`).
    std::string sound(std::string_view name) const;
    // A place's own time (`--<place>-intro-s`), 0 when the sheet has none.
    double placeTime(std::string_view name) const;

private:
    css::TokenReader reader_;
};

// The figures of the ledger, in the order the show and the screen list them, each with its good way.
enum class Figure { Coins, Income, Bounty, Spin, Health, Steal, Jams, Bag };
std::string_view figureName(Figure figure);

struct LedgerRow {
    Figure figure;
    int was = 0, now = 0;
    bool good = false;
    friend bool operator==(const LedgerRow&, const LedgerRow&) = default;
};

// What the show needs to know of one arrival.
struct ArrivalFacts {
    std::string place;              // the place's id, naming its own sounds
    bool door = false;              // the Unmarked Door led here
    std::vector<LedgerRow> rows;    // bad ones first, then the bag, then the good ones
    int machineRows = 3;            // the slots a jammed reel takes
    int newSlots = 0;               // a machine that grew on arrival
    friend bool operator==(const ArrivalFacts&, const ArrivalFacts&) = default;
};

// The ledger of an arrival: every figure that changed, bad ones first, then the curses, then good ones.
std::vector<LedgerRow> ledgerOf(const rules::Arrival& arrival);
ArrivalFacts arrivalFacts(const content::Content& content, const rules::Run& run);

// One beat: at its time the progress (when it has one) is shown and its sound plays.
struct ArrivalBeat {
    double at = 0;
    std::optional<state::ArrivalShow> progress;
    std::string sound;
    double rate = 1;
    friend bool operator==(const ArrivalBeat&, const ArrivalBeat&) = default;
};

struct ArrivalPlan {
    state::ArrivalShow start;
    std::vector<ArrivalBeat> beats;  // in time order
    double end = 0;
    bool empty() const { return beats.empty(); }
};

// The arrival's show: empty when nothing changed and the machine did not grow.
ArrivalPlan arrivalPlan(const ArrivalFacts& facts, const ArrivalSheet& sheet);
// The Wheelwright's growing of the machine by `newSlots`, `chose` being 1 for a row and 2 for a reel.
ArrivalPlan growingPlan(int newSlots, int chose, const ArrivalSheet& sheet);

struct ArrivalParts {
    const content::Content& content;
    FrameClock& clock;
    state::Controller& controller;
    state::Sounds& sounds;
    // The screen is covered by a scene change: the show's clock stands still.
    std::function<bool()> covered = [] { return false; };
};

// Starts a show when the player rides into a place, runs its beats on the frame clock, and takes the
// Wheelwright's choice through the controller's offer hook.
class ArrivalShowScene {
public:
    explicit ArrivalShowScene(ArrivalParts parts, const ArrivalSheet& sheet = ArrivalSheet::shipped());
    ~ArrivalShowScene();
    ArrivalShowScene(const ArrivalShowScene&) = delete;
    ArrivalShowScene& operator=(const ArrivalShowScene&) = delete;

    // On every store change.
    void storesChanged();
    bool running() const { return plan_.has_value(); }

private:
    bool frame(double step);
    void play(ArrivalPlan plan, std::function<void()> then);
    void finish(bool jump);
    void choose(const std::string& key);

    ArrivalParts parts_;
    const ArrivalSheet& sheet_;
    std::optional<ArrivalPlan> plan_;
    std::function<void()> then_;
    std::size_t next_ = 0;
    double t_ = 0;
    std::optional<rules::Arrival> shown_;  // the arrival record last shown
    std::optional<std::string> shownAt_;   // and where
    std::function<void()> stopFrames_;
    bool reporting_ = false;
};

}  // namespace view
