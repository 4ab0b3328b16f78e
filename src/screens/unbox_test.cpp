// The prize help over a box being opened: at a place the place's head is drawn over the box with what
// riding in cost, and the card of the prize picked says which it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/screens/map_testing.h"
#include "src/screens/place.h"

namespace screens {
namespace {

using testing::DrawnScreen;
using testing::field;
using testing::findKey;
using testing::TrailFixture;

// Matches on a part of a drawn line, so "YOU HOLD" is found in a label that goes on with a number
// and a tag.
bool shows(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(UnboxScreen, APlacesBoxDrawsThePlacesHeadAndThePickedPrize) {
    struct Case {
        std::string place, use;
        bool ledger;  // riding in costs something
    };
    for (const Case& k : {Case{"trading-post", "bag", false}, Case{"general-store", "loot", false}, Case{"cursed-mine", "bag", true}}) {
        SCOPED_TRACE(k.place);
        TrailFixture f;
        f.atFirstFork();
        // The trail is shared, so it is copied, its first step is replaced by this place and a
        // bank, and the copy is shared anew.
        f.edit([&](rules::Run& r) {
            auto trail = *r.trail;
            trail[0] = {k.place, "bank"};
            r.trail = rules::share(std::move(trail));
        });
        f.h.controller.goToPlace(k.place);
        ASSERT_EQ(f.h.run().phase, rules::Phase::Place);
        ASSERT_TRUE(f.h.run().offer && !f.h.run().offer->keys.empty());
        const std::string key = f.h.run().offer->keys.front();
        // A bag offer's keys are bare "kind:tier", while the help looks symbols up as
        // "symbol:kind:tier"; a loot key is passed as it stands.
        const std::string prize = k.use == "bag" ? "symbol:" + key : key;
        f.h.controller.setUnboxing(k.use);
        auto d = unboxScreen(f.ctx, f.h.store.get(), f.h.view.get());
        ASSERT_TRUE(d);
        const std::string title = trail::upper(f.content().places.find(k.place)->name);
        const engine::Descriptor* head = findKey(*d, "head");
        EXPECT_EQ(field(head, "title"), title);
        ASSERT_TRUE(head);
        // Points into the descriptor held by d, so it has to be read before d is built again
        // below.
        const std::vector<engine::Descriptor>* ledger = nullptr;
        for (const auto& [name, items] : head->slots)
            if (name == "ledger") ledger = &items;
        ASSERT_TRUE(ledger);
        EXPECT_EQ(ledger->size(), placeLedger(f.ctx, f.h.view.get(), f.h.run()).size());
        // The size check above compares with the ledger's own builder; this one ties it to the
        // table, so an empty ledger at the mine fails.
        EXPECT_EQ(ledger->empty(), !k.ledger) << "what riding in cost";

        DrawnScreen drawn(f.content(), "unbox");
        std::vector<std::string> lines;
        ASSERT_NO_THROW(lines = drawn.draw(*d)) << "the box at a place draws its help whole";
        EXPECT_TRUE(shows(lines, title));
        // Nothing is picked yet, so no help card is built.
        EXPECT_FALSE(shows(lines, "SELECTED"));

        // The prize picked in the box gets its card under the head.
        f.h.controller.select(prize);
        // A descriptor is a snapshot of the state it was built from, so the pick needs a new one.
        d = unboxScreen(f.ctx, f.h.store.get(), f.h.view.get());
        ASSERT_TRUE(d && findKey(*d, prize)) << prize;
        lines = drawn.draw(*d);
        // "YOU HOLD" takes the place of "SELECTED" when the bag already has a symbol of that kind,
        // so either label passes.
        EXPECT_TRUE(shows(lines, "SELECTED") || shows(lines, "YOU HOLD")) << prize;
    }
}

TEST(UnboxScreen, NothingShowsWithoutABox) {
    TrailFixture f;
    // The box is left unset, and the screen answers with nothing before it looks at the place.
    EXPECT_FALSE(unboxScreen(f.ctx, f.h.store.get(), f.h.view.get()));
}

}  // namespace
}  // namespace screens
