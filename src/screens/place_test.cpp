// A place's screen for every kind of place: its own line, what it offers, the ledger of what riding in
// cost, the way back; and the trades made on its cards and tiles, each tap acting once.
#include <gtest/gtest.h>

#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/screens/map_testing.h"
#include "src/screens/trade.h"

namespace screens {
namespace {

using testing::allOf;
using testing::buttonState;
using testing::field;
using testing::findKey;
using testing::labels;
using testing::TrailFixture;

// Drives a real controller and store through the place screens and reads back the descriptor trees
// they build. A test rides in with `visit`, builds a screen with `placeOf` or `tradeOf`, checks
// its fields by key, then taps or fires a handler and looks at the run or the view. A descriptor
// is a snapshot of the moment it was built, so a screen has to be built again to see what an
// action changed; the double-tap tests keep the old one on purpose. The layout tests at the end
// need no run: they feed window sizes to the layout functions and compare numbers.
std::optional<engine::Descriptor> placeOf(TrailFixture& f) { return placeScreen(f.ctx, f.h.store.get(), f.h.view.get()); }

// Rides into `id` at the first fork after the first outlaw.
void visit(TrailFixture& f, const std::string& id, const std::function<void(rules::Run&)>& setUp = {}) {
    // Must come first: the edit below dereferences the run's trail and overwrites its first fork.
    f.atFirstFork();
    f.edit([&](rules::Run& r) {
        // The trail sits behind a shared pointer, so it is copied, changed and shared anew instead
        // of being edited in place.
        auto trail = *r.trail;
        // The fork's other side is the bank, except when the bank itself is visited: then it is
        // the undertaker, so the two choices differ.
        trail[0] = {id, id == "bank" ? "undertaker" : "bank"};
        r.trail = rules::share(std::move(trail));
        // Runs before the ride, so whatever the arrival does acts on the run as the test has
        // arranged it.
        if (setUp) setUp(r);
    });
    f.h.controller.goToPlace(id);
    // A fatal check returns from this helper only; the calling test goes on to its next line.
    ASSERT_EQ(f.h.run().phase, rules::Phase::Place) << id;
}

std::string subOf(const engine::Descriptor& d) { return field(&d, "sub"); }

// Checks title, line and buttons for the places that keep their own screen. The picker places are
// covered by the TradeScreen table further down.
TEST(PlaceScreen, EveryKindOfPlaceSaysWhatItDid) {
    TrailFixture probe;
    const content::Content& c = probe.content();
    // The plain line about the next outlaw. The Bounty Board row spells out its own because its
    // health figure is 150, not 125.
    std::string onward = "Next: Gluttony, 125 health.";
    struct Case {
        std::string place;
        std::string sub;  // the whole line, or its start when `prefix`
        bool prefix;
        std::vector<std::string> buttons;
        // Zero means the count is not checked, not that there must be none.
        std::size_t cards, tiles;
    };
    // The Crossroads row gives an empty start, which matches whatever line is shown; its wording
    // depends on the bag and has a test of its own below.
    const Case cases[] = {
        {"bank", onward, false, {"RETURN TO MAP"}, 0, 0},
        {"train-robbery", onward, false, {"RETURN TO MAP"}, 0, 0},
        {"bounty-board", "Gluttony is worth 2 times the bounty. Next: Gluttony, 150 health.", false, {"RETURN TO MAP"}, 0, 0},
        {"trading-post", "", false, {"RETURN TO MAP"}, 3, 0},
        {"cursed-mine", "", false, {"RETURN TO MAP"}, 2, 0},
        {"general-store", "", false, {"RETURN TO MAP"}, 3, 0},
        {"outlaw-hideout", "", false, {"RETURN TO MAP"}, 3, 0},
        {"wheelwright", "Grow the machine: a row for more lines, or a reel for longer ones.", false,
         {"ADD A ROW", "ADD A REEL", "SKIP"}, 0, 0},
        {"dynamite-shack", "A reel and a row: wider and taller. " + onward, false, {"RETURN TO MAP"}, 0, 0},
        {"crossroads", "", true, {"RETURN TO MAP"}, 0, 0},
    };
    for (const Case& k : cases) {
        // A fresh fixture for each row, so what one place does to the run can't reach the next.
        TrailFixture f;
        visit(f, k.place);
        auto d = placeOf(f);
        ASSERT_TRUE(d) << k.place;
        // The definition comes from the probe's content, which outlives the loop, and not from
        // this row's fixture.
        const content::PlaceDef& place = *c.places.find(k.place);
        EXPECT_EQ(field(findKey(*d, "head"), "title"), trail::upper(place.name)) << k.place;
        if (k.prefix) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means "starts with".
            EXPECT_EQ(subOf(*d).rfind(k.sub, 0), 0u) << k.place << ": " << subOf(*d);
        } else {
            EXPECT_EQ(subOf(*d), k.sub) << k.place;
        }
        // Compares whole lists, so an extra button or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(labels(*d), k.buttons) << k.place;
        if (k.cards) {
            EXPECT_EQ(allOf(*d, "trail-card").size(), k.cards) << k.place;
        }
        if (k.tiles) {
            EXPECT_EQ(allOf(*d, "trail-tile").size(), k.tiles) << k.place;
        }
    }
}

// The rows are compared as one ordered list: the Train Robbery has to give spin:bad and then
// coins:good, and the same two rows the other way round would fail.
TEST(PlaceScreen, TheLedgerPutsTheBadChangesFirst) {
    struct Case {
        std::string place;
        std::vector<std::string> rows;  // key:state
    };
    const Case cases[] = {
        {"bank", {"coins:good"}},
        {"train-robbery", {"spin:bad", "coins:good"}},
        {"cursed-mine", {"bag:bad"}},
        {"bounty-board", {"health:bad", "bounty:good"}},
    };
    for (const Case& k : cases) {
        TrailFixture f;
        visit(f, k.place);
        auto d = placeOf(f);
        std::vector<std::string> rows;
        // Joins key and state into one string, such as "coins:good", so a single comparison covers
        // which rows there are, their mood and their order.
        for (const engine::Descriptor* r : allOf(*d, "trail-ledger-row")) rows.push_back(field(r, "key") + ":" + field(r, "state"));
        EXPECT_EQ(rows, k.rows) << k.place;
    }
    TrailFixture f;
    visit(f, "cursed-mine");
    auto d = placeOf(f);
    const engine::Descriptor* bag = findKey(*d, "bag");
    EXPECT_EQ(field(bag, "name"), "BAG");
    EXPECT_EQ(field(findKey(*bag, "fools-gold"), "count"), "+3");
    // The row holds its totals as text, hence the conversion. Comparing the difference with the +3
    // of fool's gold keeps the test free of the starting bag's size.
    EXPECT_EQ(std::stoi(field(bag, "now")) - std::stoi(field(bag, "was")), 3);
}

TEST(PlaceScreen, TheCrossroadsSaysWhetherPairsMergedAfterAReloadToo) {
    TrailFixture probe;
    // Built from the content's own template with the same onward line, so rewording the template
    // doesn't break the test.
    std::string none = probe.content().locationText("level-all-none", {{"onward", "Next: Gluttony, 125 health."}});
    struct Case {
        std::string name;
        bool pairs;
    };
    for (const Case& k : {Case{"a bag with pairs", true}, Case{"a bag of one", false}}) {
        TrailFixture f;
        visit(f, "crossroads", [&](rules::Run& r) {
            // Cuts the bag to a single symbol. Any pair then comes from the copy added below and
            // not from the starting bag.
            rules::Bag bag{r.bag->front()};
            if (k.pairs) {
                bag.push_back(bag.front());
                // The copy carries the first symbol's uid, so it takes the next free one;
                // advancing the counter keeps later symbols from getting the same number.
                bag.back().uid = r.nextUid++;
            }
            r.bag = rules::share(std::move(bag));
        });
        std::string said = subOf(*placeOf(f));
        // The two sides must agree: the "none" line appears exactly when the bag had no pair. With
        // a pair it is enough that the line differs.
        EXPECT_EQ(said == none, !k.pairs) << k.name << ": " << said;
        // The merged card lands, staggered by its place; only the way back shows.
        auto shown = placeOf(f);
        // These pointers lead into `shown`, so the screen is held in a variable while they are
        // read, and they must not be used once it is assigned again below.
        std::vector<const engine::Descriptor*> cards = allOf(*shown, "trail-card");
        ASSERT_EQ(cards.size(), k.pairs ? 1u : 0u) << k.name;
        if (k.pairs) EXPECT_NE(field(cards[0], "state").find("landing land-0"), std::string::npos) << field(cards[0], "state");
        EXPECT_EQ(labels(*placeOf(f)), (std::vector<std::string>{"RETURN TO MAP"})) << k.name;
        // A reload keeps the stored run but not the last action's events.
        f.edit([](rules::Run& r) { r.events = nullptr; });
        // With the events gone the line has to come out the same from what the run still stores,
        // while the landing card, checked next, must not come back.
        EXPECT_EQ(subOf(*placeOf(f)), said) << k.name << " after a reload";
        shown = placeOf(f);
        EXPECT_TRUE(allOf(*shown, "trail-card").empty()) << "nothing lands again after a reload";
    }
}

// Inside this unnamed namespace the helper hides the library function of the same name. Tests that
// want the trade's entries, and not its screen, have to write `screens::tradeOf`.
std::optional<engine::Descriptor> tradeOf(TrailFixture& f) { return tradeScreen(f.ctx, f.h.store.get(), f.h.view.get()); }

// Calls one of the picker's own handlers (the arrows, the swipe, the slot).
void fire(const engine::Descriptor& d, std::string_view handler, engine::Value arg = {}) {
    // A missing binding or one that isn't a handler fails the check and returns before the call,
    // so a wrong name never dereferences null.
    const engine::Value* h = d.bindings.find(handler);
    ASSERT_TRUE(h && h->isHandler()) << handler;
    h->call(arg);
}

// Covers the places where the card picker stands in for the place's screen, all before anything is
// picked. Entries are stacks or offers, not single symbols.
TEST(TradeScreen, EveryPickerPlaceSaysWhatIsLeft) {
    struct Case {
        std::string place;
        std::string sub;
        std::vector<std::string> buttons;  // with nothing picked
        // Zero asks only that there is at least one entry; other values are exact.
        std::size_t candidates;
    };
    const Case cases[] = {
        {"undertaker", "2 BURIALS LEFT", {"REMOVE 1", "SKIP"}, 7},
        {"cemetery", "4 BURIALS LEFT", {"REMOVE 1", "SKIP"}, 7},
        {"blacksmith", "1 FORGE LEFT", {"FORGE PAIR", "SKIP"}, 3},
        {"wishing-well", "1 WISH LEFT", {"DOUBLE STACK", "SKIP"}, 7},
        {"medicine-show", "1 TONIC LEFT", {"TRANSFORM", "SKIP"}, 0},
        {"fortune-teller", "1 READING LEFT \u00b7 FREE", {"READ THE CARDS", "SKIP"}, 0},
        {"strangers-bargain", "ANY CHARM YOU DON'T OWN", {"MAKE THE DEAL", "RETURN TO MAP"}, 0},
    };
    for (const Case& k : cases) {
        TrailFixture f;
        visit(f, k.place);
        EXPECT_FALSE(placeOf(f)) << k.place << ": the picker takes the place's screen";
        auto d = tradeOf(f);
        ASSERT_TRUE(d) << k.place;
        const content::PlaceDef& place = *f.content().places.find(k.place);
        EXPECT_EQ(field(findKey(*d, "head"), "title"), trail::upper(place.name)) << k.place;
        EXPECT_EQ(field(findKey(*d, "head"), "sub"), k.sub) << k.place;
        EXPECT_EQ(field(&*d, "hint"), "TAP TO CHOOSE") << k.place;
        EXPECT_EQ(labels(*d), k.buttons) << k.place;
        // The first label is the trade's action. It is shown but off until a pick is made, while
        // the way out is listed from the start.
        EXPECT_EQ(buttonState(*d, k.buttons.front()), "off") << k.place << ": nothing in the slot yet";
        auto trade = screens::tradeOf(f.content(), f.h.run());
        ASSERT_TRUE(trade);
        if (k.candidates) {
            EXPECT_EQ(trade->entries.size(), k.candidates) << k.place;
        } else {
            EXPECT_FALSE(trade->entries.empty()) << k.place;
        }
    }
}

// Builds the screen anew on each call, so the text reflects the latest step and not the screen the
// step was fired from.
std::string counterOf(TrailFixture& f) {
    auto d = tradeOf(f);
    return field(&*d, "counter");
}

// With the undertaker's 7 stacks the counter runs 1 OF 7, on to 7 OF 7, round to 1 OF 7 on the
// left swipe, and back to 7 OF 7.
TEST(TradeScreen, SteppingWrapsAndTheCounterFollows) {
    TrailFixture f;
    visit(f, "undertaker");
    auto trade = screens::tradeOf(f.content(), f.h.run());
    const int n = static_cast<int>(trade->entries.size());
    // With nothing picked, the first step forward seats entry 1 and not entry 2.
    fire(*tradeOf(f), "next");
    EXPECT_EQ(counterOf(f), fmt::format("1 OF {}", n));
    // Starts at 1 because the step above already seated the first entry: n - 1 more steps reach
    // the last.
    for (int i = 1; i < n; ++i) fire(*tradeOf(f), "next");
    EXPECT_EQ(counterOf(f), fmt::format("{} OF {}", n, n));
    fire(*tradeOf(f), "swipe", engine::Value("left"));  // past the last: back to the first
    EXPECT_EQ(counterOf(f), fmt::format("1 OF {}", n));
    fire(*tradeOf(f), "back");
    EXPECT_EQ(counterOf(f), fmt::format("{} OF {}", n, n));
    // The view remembers the pick by name and not by position, so names are compared.
    EXPECT_EQ(f.h.v().pick, tradeName(*trade, trade->entries.back().key));
    auto d = tradeOf(f);
    EXPECT_EQ(field(findKey(*d, "card"), "badge"), fmt::format("\u00d7{}", trade->entries.back().count));
}

// Keys of the cards on the open board, in the order dealt. The list is empty while the board is
// shut, which the tests use to tell the two apart.
std::vector<std::string> dealt(const engine::Descriptor& d) {
    std::vector<std::string> out;
    for (const engine::Descriptor* card : allOf(d, "trade-pick")) out.push_back(field(card, "key"));
    return out;
}

TEST(TradeScreen, TheDialogDealsEveryCandidateAndSeatsTheOneTapped) {
    TrailFixture f;
    visit(f, "undertaker");
    auto trade = screens::tradeOf(f.content(), f.h.run());
    // The third entry is used below, so at least three are needed.
    ASSERT_TRUE(trade && trade->entries.size() > 2);
    EXPECT_TRUE(dealt(*tradeOf(f)).empty()) << "shut until the slot is tapped";
    fire(*tradeOf(f), "tapSlot");
    // The value is the page that is open. Page 0 and no value are different states: open at the
    // first page, and shut.
    EXPECT_EQ(f.h.v().tradeDialog, 0);
    auto d = tradeOf(f);
    EXPECT_EQ(field(&*d, "dialogTitle"), "CHOOSE ONE TO BURY");
    std::vector<std::string> names;
    for (const TradeEntry& e : trade->entries) names.push_back("pick:" + tradeName(*trade, e.key));
    EXPECT_EQ(dealt(*d), names) << "every stack of the bag, in the slot's order";
    EXPECT_EQ(field(findKey(*d, names[2]), "badge"), fmt::format("\u00d7{}", trade->entries[2].count));
    EXPECT_FALSE(d->bindings.find("paged")->truthy()) << "one page";

    // Index 2 is the third card, so the counter must read 3 OF 7 when the bag has seven stacks.
    ASSERT_TRUE(testing::tap(*d, names[2]));
    EXPECT_EQ(f.h.v().pick, tradeName(*trade, trade->entries[2].key));
    EXPECT_FALSE(f.h.v().tradeDialog) << "a card taken shuts the board";
    EXPECT_EQ(counterOf(f), fmt::format("3 OF {}", trade->entries.size()));

    fire(*tradeOf(f), "tapSlot");
    d = tradeOf(f);
    EXPECT_EQ(field(findKey(*d, names[2]), "state").find("picked") != std::string::npos, true);
    fire(*d, "closeDialog");  // the scrim and the cross
    EXPECT_FALSE(f.h.v().tradeDialog);
    EXPECT_EQ(f.h.v().pick, tradeName(*trade, trade->entries[2].key)) << "shutting keeps the pick";
    // Opened again through the controller, so that leaving the place has an open board to shut.
    f.h.controller.openTradeDialog(0);
    f.h.controller.leavePlaceView();
    EXPECT_FALSE(f.h.v().tradeDialog) << "leaving the place shuts it";
}

TEST(TradeScreen, TheBargainsCatalogueListsEveryCharmWithTheHeldOnesOwned) {
    TrailFixture f;
    // The run gets a trophy, which the deal takes in payment, and one held charm, so that exactly
    // one card in the catalogue is closed.
    visit(f, "strangers-bargain", [](rules::Run& r) {
        r.trophy = "hitching-post";
        r.charms = rules::share(std::vector<std::string>{"lantern"});
    });
    auto trade = screens::tradeOf(f.content(), f.h.run());
    std::vector<DialogEntry> list = dialogList(f.content(), *trade);
    ASSERT_EQ(list.size(), f.content().charms.size());
    // A rarity other than the three named ranks last.
    auto rank = [](const std::string& r) { return r == "common" ? 0 : r == "rare" ? 1 : r == "epic" ? 2 : 3; };
    for (std::size_t i = 1; i < list.size(); ++i) {
        const content::CharmDef& a = *f.content().charms.find(list[i - 1].key);
        // Pairs compare the rank first and the name only on a tie, which is the catalogue's sort
        // order. "Less or equal" lets two equal neighbours pass.
        const content::CharmDef& b = *f.content().charms.find(list[i].key);
        EXPECT_LE(std::pair(rank(a.rarity), a.name), std::pair(rank(b.rarity), b.name)) << "rarity, then name";
    }
    for (const DialogEntry& e : list) EXPECT_EQ(e.open, e.key != "lantern") << e.key;

    // Twelve to a page; the pager wraps both ways.
    fire(*tradeOf(f), "tapSlot");
    auto d = tradeOf(f);
    // Rounds up: 48 charms give (48 + 11) / 12 = 4 pages, and 49 would give 5.
    const int pages = static_cast<int>((list.size() + 11) / 12);
    EXPECT_EQ(dealt(*d).size(), 12u);
    EXPECT_EQ(field(&*d, "pageText"), fmt::format("1 / {}", pages));
    auto pageText = [&] {
        auto now = tradeOf(f);
        return field(&*now, "pageText");
    };
    // Back from the first page wraps to the last; the step forward after it wraps to the first
    // again.
    fire(*d, "pageBack");
    EXPECT_EQ(pageText(), fmt::format("{} / {}", pages, pages));
    fire(*tradeOf(f), "pageNext");
    EXPECT_EQ(pageText(), fmt::format("1 / {}", pages));

    // The charm held: dimmed, OWNED, and a tap on it seats nothing.
    auto at = std::find_if(list.begin(), list.end(), [](const DialogEntry& e) { return e.key == "lantern"; });
    // Whole division turns a position into its page: index 11 is on page 0, index 12 on page 1.
    // The lantern's card is in the tree only while its own page is open.
    f.h.controller.openTradeDialog(static_cast<int>(at - list.begin()) / 12);
    d = tradeOf(f);
    const engine::Descriptor* owned = findKey(*d, "pick:charm:lantern");
    ASSERT_TRUE(owned);
    EXPECT_EQ(field(owned, "owned"), "OWNED");
    EXPECT_NE(field(owned, "state").find("owned"), std::string::npos);
    // The tap's result is not checked here; what counts is that no pick is made and the board
    // stays up.
    testing::tap(*d, "pick:charm:lantern");
    EXPECT_FALSE(f.h.v().pick);
    EXPECT_TRUE(f.h.v().tradeDialog) << "the board stays up";
    // Only the lantern is closed, so the first card is open unless it is the lantern, and then the
    // second is.
    const DialogEntry& open = at == list.begin() ? list[1] : list.front();
    // `open` refers into `list`, so subtracting the start of its data gives its index.
    f.h.controller.openTradeDialog(static_cast<int>(&open - list.data()) / 12);
    ASSERT_TRUE(testing::tap(*tradeOf(f), "pick:charm:" + open.key));
    EXPECT_EQ(f.h.v().pick, "charm:" + open.key);
    EXPECT_EQ(buttonState(*tradeOf(f), "MAKE THE DEAL"), "primary");
}

// Both taps go to the screen built before the forge, like two quick touches before a redraw. A
// forge makes one symbol of two, so a single forge leaves the bag one smaller; a second would show
// as two.
TEST(TradeScreen, AForgeWaitsForAPickAndActsOnce) {
    TrailFixture f;
    visit(f, "blacksmith");
    fire(*tradeOf(f), "next");
    auto d = tradeOf(f);
    EXPECT_EQ(buttonState(*d, "FORGE PAIR"), "primary");
    int bag = static_cast<int>(f.h.run().bag->size());
    // "work" is the key of the picker's action button whatever its label says: FORGE PAIR here,
    // REMOVE 1, MAKE THE DEAL or SWAP in the tests below.
    ASSERT_TRUE(testing::tap(*d, "work"));
    testing::tap(*d, "work");
    EXPECT_EQ(static_cast<int>(f.h.run().bag->size()), bag - 1) << "a second tap on the old screen does nothing";
    d = tradeOf(f);
    // The picker is checked only if the run is still at the place after its one forge; `d` is not
    // dereferenced otherwise.
    if (f.h.run().phase == rules::Phase::Place) {
        EXPECT_EQ(field(findKey(*d, "head"), "sub"), "NOTHING LEFT TO FORGE");
        EXPECT_EQ(labels(*d), (std::vector<std::string>{"RETURN TO MAP"}));
    }
}

// Follows the undertaker's two burials to the end: the bag goes down by one, then by two, and the
// line from 1 BURIAL LEFT to NOTHING LEFT TO BURY.
TEST(TradeScreen, BurialsCountDownAndADoubleTapBuriesOne) {
    TrailFixture f;
    visit(f, "undertaker");
    f.h.controller.select("symbol:dust:0");
    auto d = tradeOf(f);
    EXPECT_EQ(buttonState(*d, "REMOVE 1"), "primary");
    int bag = static_cast<int>(f.h.run().bag->size());
    ASSERT_TRUE(testing::tap(*d, "work"));
    testing::tap(*d, "work");
    EXPECT_EQ(static_cast<int>(f.h.run().bag->size()), bag - 1);
    // The card falls into the ground: the buttons wait for it, so a tap on the fresh screen buries nothing.
    EXPECT_EQ(f.h.v().got, "symbol:dust:0");
    d = tradeOf(f);
    // While `got` names the card just buried, the screen lists no buttons at all.
    EXPECT_TRUE(labels(*d).empty());
    // Stands in for the scene's report that the card's show is over. Without it `got` stays set
    // and the buttons don't come back.
    auto landed = [&] { f.h.controller.sceneReport([](state::ViewState& v) { v.got.reset(); }); };
    landed();
    d = tradeOf(f);
    EXPECT_EQ(field(findKey(*d, "head"), "sub"), "1 BURIAL LEFT");
    EXPECT_EQ(labels(*d), (std::vector<std::string>{"REMOVE 1", "RETURN TO MAP"})) << "a burial made: no longer a skip";
    ASSERT_TRUE(testing::tap(*d, "work")) << "the stack stays in the slot for the next burial";
    EXPECT_EQ(static_cast<int>(f.h.run().bag->size()), bag - 2);
    landed();
    d = tradeOf(f);
    EXPECT_EQ(field(findKey(*d, "head"), "sub"), "NOTHING LEFT TO BURY");
    ASSERT_TRUE(testing::tap(*d, "way-back"));
    EXPECT_EQ(f.h.run().phase, rules::Phase::Map);
}

// The count must be exactly 1: zero would mean the charm was never given, two that it was given
// twice.
TEST(TradeScreen, TheBargainTakesTheTrophyForTheCharm) {
    TrailFixture f;
    visit(f, "strangers-bargain", [](rules::Run& r) {
        r.trophy = "hitching-post";
        r.charms = rules::share(std::vector<std::string>{"lantern"});
    });
    auto trade = screens::tradeOf(f.content(), f.h.run());
    ASSERT_TRUE(trade && !trade->entries.empty());
    std::string charm = trade->entries.front().key;
    f.h.controller.select(tradeName(*trade, charm));
    auto d = tradeOf(f);
    EXPECT_EQ(buttonState(*d, "MAKE THE DEAL"), "primary");
    ASSERT_TRUE(testing::tap(*d, "work"));
    const auto& charms = *f.h.run().charms;
    EXPECT_EQ(std::count(charms.begin(), charms.end(), charm), 1) << "the charm taken";
    EXPECT_FALSE(f.h.run().trophy) << "the trophy surrendered";
}

TEST(TradeScreen, AFullRigGivesOneBack) {
    TrailFixture f;
    // Three charms fill the machine, so taking a fourth has to open the swap.
    visit(f, "general-store", [](rules::Run& r) { r.charms = rules::share(std::vector<std::string>{"lantern", "spyglass", "bowie-knife"}); });
    auto d = placeOf(f);
    EXPECT_EQ(field(&*d, "hint"), "TAP TO CHOOSE");
    // Points into `d`, so it is read for the tap before `d` is assigned again.
    const engine::Descriptor* offered = allOf(*d, "trail-card").front();
    ASSERT_TRUE(testing::tap(*d, field(offered, "key")));
    ASSERT_TRUE(rules::pendingSwap(f.h.run())) << "three charms held: one must go";
    EXPECT_FALSE(placeOf(f));
    d = tradeOf(f);
    EXPECT_EQ(field(findKey(*d, "head"), "sub"), "YOUR MACHINE HOLDS 3 \u00b7 GIVE 1 UP");
    EXPECT_EQ(labels(*d), (std::vector<std::string>{"SWAP", "KEEP MINE"}));
    f.h.controller.select("charm:lantern");
    // One charm out and one in: 3 - 1 + 1 = 3, with the lantern gone. The swap also ends the
    // visit, with no tap on a way back.
    ASSERT_TRUE(testing::tap(*tradeOf(f), "work"));
    EXPECT_EQ(f.h.run().phase, rules::Phase::Map);
    const auto& charms = *f.h.run().charms;
    EXPECT_EQ(std::count(charms.begin(), charms.end(), "lantern"), 0);
    EXPECT_EQ(charms.size(), 3u);
}

// The choice itself leads back to the map, which is why this place offers SKIP and no RETURN TO
// MAP.
TEST(PlaceScreen, GrowingAddsTheRowChosen) {
    TrailFixture f;
    visit(f, "wheelwright");
    auto d = placeOf(f);
    EXPECT_EQ(allOf(*d, "trail-machine").size(), 2u);
    ASSERT_TRUE(testing::tap(*d, "ADD A ROW"));
    EXPECT_EQ(f.h.run().rows, 4);
    EXPECT_EQ(f.h.run().phase, rules::Phase::Map);
}

// Draws the descriptors on a stage and asks that something on it can be tapped, for plain places
// first and then for the picker.
TEST(PlaceScreen, DrawsOnItsStageWithoutSpills) {
    for (const char* id : {"bank", "cursed-mine", "dynamite-shack", "general-store"}) {
        TrailFixture f;
        visit(f, id);
        testing::DrawnScreen s(f.content(), "place");
        s.draw(*placeOf(f));
        EXPECT_FALSE(s.screen->ui->targets().empty()) << id;
    }
    for (const char* id : {"blacksmith", "undertaker", "strangers-bargain"}) {
        TrailFixture f;
        visit(f, id);
        // Seats the first entry so the picker is drawn with a card in its slot. The list must not
        // be empty, since `front` has no meaning on an empty vector.
        f.h.controller.select(tradeName(*screens::tradeOf(f.content(), f.h.run()), screens::tradeOf(f.content(), f.h.run())->entries.front().key));
        testing::DrawnScreen s(f.content(), "trade");
        s.draw(*tradeOf(f));
        EXPECT_FALSE(s.screen->ui->targets().empty()) << id;
    }
}

// The screen needs both the place phase and settings shut: there is none before riding in, and
// none once settings open on top.
TEST(PlaceScreen, HiddenOffThePlacePhase) {
    TrailFixture f;
    EXPECT_FALSE(placeOf(f));
    visit(f, "bank");
    EXPECT_TRUE(placeOf(f));
    f.h.controller.openSettings();
    EXPECT_FALSE(placeOf(f));
}

// The card picker's slot for a table of windows: the card keeps to its size where there is room, shrinks
// to the room between the arrows on a narrow window or under a short one, and never below its least.
TEST(CardPicker, TheSlotsCardFitsTheWindow) {
    struct Case {
        double w, h;
        double cardW;
    };
    // In the 1280x720 row the height decides: 159.6 high at 96 to 128 is 119.7 wide. At 360x640
    // the same sum leaves 97.2, only 72.9 wide, so the least width of 96 holds.
    const Case cases[] = {
        {390, 844, 150},   // a phone: the full card
        {1280, 720, 119.7}, // wide but short: 720 x .78 - 76 - 326 leaves 159.6 high
        {320, 900, 128},   // narrow: 320 - 36 - 156 between the arrows
        {1280, 1000, 150}, // roomy
        {360, 640, 96},    // small on both counts
    };
    for (const Case& c : cases) {
        SlotLayout s = slotLayout(c.w, c.h);
        EXPECT_NEAR(s.cardW, c.cardW, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(s.cardH, s.cardW * 128 / 96, 1e-9);
        EXPECT_NEAR(s.cardX + s.cardW / 2, c.w / 2, 1e-9) << "centred";
        // The arrow's distance follows the card's width: a 150 card puts it 75 + 34 + 22 = 131
        // right of centre, at 326 in a 390 window.
        EXPECT_NEAR(s.rightArrowX - c.w / 2, s.cardW / 2 + 34 + 22, 1e-9);
        EXPECT_NEAR(s.buttonY, .84 * c.h, 1e-9);
        EXPECT_GE(s.cardY, 326 - 1e-9);
    }
}

// The dialog's board for a table of windows and counts: as wide as the window allows up to its most, the
// page as full as the least cards allow up to twelve, the pager only when there is more than a page.
TEST(CardPicker, TheDialogsBoardFitsTheWindow) {
    struct Case {
        double w, h;
        int n;
        double boardW;
        int perPage, pages, columns, rows;
        double cardW;
    };
    // Board widths are the window less 24, up to 460: 390 gives 366 and 320 gives 296. Pages round
    // up, so 48 cards at 10 a page take 5.
    const Case cases[] = {
        {390, 844, 3, 366, 12, 1, 3, 1, 98},      // a phone, a Blacksmith's three pairs: one row
        {390, 844, 48, 366, 12, 4, 4, 3, 68.5},   // a phone, the whole charm table: four pages of twelve
        {1280, 720, 48, 460, 10, 5, 5, 2, 69.6},  // wide but short: two rows of five
        {1280, 720, 7, 460, 12, 1, 4, 2, 92},     // seven fit one page
        {320, 568, 12, 296, 6, 2, 3, 2, 63.8},    // a small phone: six to a page
    };
    for (const Case& c : cases) {
        // The last argument is the most cards a page may hold; a short window can bring it down,
        // to 10 or 6 in this table.
        DialogLayout d = dialogLayout(c.w, c.h, c.n, 12);
        std::string at = fmt::format("{} in {}x{}", c.n, c.w, c.h);
        EXPECT_NEAR(d.boardW, c.boardW, 1e-9) << at;
        EXPECT_NEAR(d.boardX + d.boardW / 2, c.w / 2, 1e-9) << at;
        EXPECT_NEAR(d.boardY, 48, 1e-9) << at;
        EXPECT_LE(d.boardY + d.boardH, .77 * c.h + 1e-9) << at;
        EXPECT_EQ(d.perPage, c.perPage) << at;
        EXPECT_EQ(d.pages, c.pages) << at;
        EXPECT_EQ(d.grid.columns, c.columns) << at;
        EXPECT_EQ(d.grid.rows, c.rows) << at;
        // The tolerance is wider than for the other fields because some expected widths are
        // rounded to one decimal.
        EXPECT_NEAR(d.grid.cardW, c.cardW, 0.05) << at;
    }
}

TEST(CardPicker, TheGridRuleTakesTheFewestRowsNearTheBest) {
    struct Case {
        int n;
        double width, height;
        int columns, rows;
        double cardW;
    };
    const Case cases[] = {
        // One card: as large as allowed.
        {1, 400, 600, 1, 1, 104},
        // Three in a wide box: one row.
        {3, 400, 400, 3, 1, 104},
        // Twelve on a phone's board: three rows of four, narrowed by the width.
        {12, 436, 602, 4, 3, 94},
        // Five in a narrow box: two columns of at most 104 beat one column.
        {5, 240, 900, 2, 3, 104},
    };
    for (const Case& c : cases) {
        // The 20 is the gap between cards and 104 the widest a card may be. Twelve in 436 make
        // four columns of (436 - 3 x 20) / 4 = 94; three in 400 would have 120 each and are held
        // to 104.
        GridLayout g = gridRule(c.n, c.width, c.height, 20, 36, 104);
        EXPECT_EQ(g.columns, c.columns) << c.n << " in " << c.width << "x" << c.height;
        EXPECT_EQ(g.rows, c.rows) << c.n << " in " << c.width << "x" << c.height;
        EXPECT_NEAR(g.cardW, c.cardW, 1e-9) << c.n << " in " << c.width << "x" << c.height;
        // The grid must have room for every card but may leave cells empty: five cards in two
        // columns and three rows leave one.
        EXPECT_GE(g.columns * g.rows, c.n);
    }
}

}  // namespace
}  // namespace screens
