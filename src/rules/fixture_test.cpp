// The fixture the rules' tests play on is a hand-written copy of the shipped tables: every number it
// holds is checked here against content/, so a change to the documents cannot leave the rules' tests
// green on stale numbers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

template <class Id>
std::string wordsText(const std::vector<content::Word<Id>>& words) {
    std::string out;
    for (const auto& w : words) {
        out += fmt::format("{}(", static_cast<int>(w.id));
        for (std::size_t i = 0; i < w.argc; ++i) out += fmt::format("{}{}", i ? " " : "", w.args[i]);
        out += ") ";
    }
    return out;
}

std::string movesText(const std::vector<content::Move>& moves) {
    std::string out;
    for (const content::Move& m : moves) {
        out += fmt::format("{}:{} s{} g{} h{} c{} k{}-{} r{} b{} n{} e{} t{} o{}; ", static_cast<int>(m.word), static_cast<int>(m.tag), m.steal,
                           m.guard, m.heal, m.corrupt, m.heartsMin, m.heartsMax, m.rampage, m.blind, m.snub, m.enrage, m.tax, m.open);
    }
    return out;
}

std::string opt(const std::optional<std::string>& s) { return s.value_or("-"); }

// What the rules read of each record, as one line of text per record: the fixture's line must be the
// shipped record's.
struct Texts {
    std::map<std::string, std::string> symbols, charms, trophies, outlaws, suits, rarities, gunslingers, heats;
};

Texts textsOf(const content::Content& c) {
    Texts t;
    for (const auto& s : c.symbols) {
        t.symbols[s.id] = fmt::format("{} {} start {} fires {} | {}", s.suit, s.rarity, s.start, opt(s.fires), wordsText(s.words));
    }
    for (const auto& ch : c.charms) {
        t.charms[ch.id] = fmt::format("suit {} pair {} symbol {} | {}", opt(ch.suit), opt(ch.pair), opt(ch.symbol), wordsText(ch.words));
    }
    for (const auto& tr : c.trophies) {
        t.trophies[tr.id] = fmt::format("token {} | rig {} | charm {}", opt(tr.token), wordsText(tr.rigWords), wordsText(tr.charmWords));
    }
    for (const auto& o : c.outlaws) {
        t.outlaws[o.id] = fmt::format("hp {} reward {} bounty {} corruption {} | {} | fury {} {}", o.health, o.reward, o.bounty, o.corruption,
                                      movesText(o.turns), o.fury ? o.fury->at : 0, o.fury ? movesText(o.fury->turns) : "");
    }
    for (const auto& s : c.suits) t.suits[s.id] = fmt::format("stat {}", s.stat ? static_cast<int>(*s.stat) : -1);
    for (const auto& r : c.rarities) t.rarities[r.id] = fmt::format("weight {} climb {} fixed {}", r.weight, r.climb, r.fixed);
    for (const auto& g : c.gunslingers) t.gunslingers[g.id] = g.bonus;
    for (const auto& h : c.heats) t.heats[h.id] = wordsText(h.words);
    return t;
}

// The fixture's own records: words the engine accepts that nothing shipped carries, and one charm made
// for the tables of charm effects.
bool fixtureOwn(const std::string& id) { return id.rfind("engine-", 0) == 0 || id == "gatling-x"; }

TEST(Fixture, EveryRecordTheRulesTestsPlayOnHoldsTheShippedNumbers) {
    const Texts fixture = textsOf(*testing::shippedLikeContent());
    const Texts shipped = textsOf(*content::load());
    struct Case {
        const char* table;
        const std::map<std::string, std::string> Texts::*records;
    };
    const Case tables[] = {
        {"symbol", &Texts::symbols}, {"charm", &Texts::charms},         {"trophy", &Texts::trophies}, {"outlaw", &Texts::outlaws},
        {"suit", &Texts::suits},     {"rarity", &Texts::rarities}, {"gunslinger", &Texts::gunslingers}, {"heat", &Texts::heats},
    };
    for (const Case& c : tables) {
        for (const auto& [id, text] : fixture.*c.records) {
            auto it = (shipped.*c.records).find(id);
            if (it == (shipped.*c.records).end()) {
                EXPECT_TRUE(fixtureOwn(id)) << "the fixture's " << c.table << " " << id << " is not shipped";
                continue;
            }
            EXPECT_EQ(text, it->second) << "the fixture's " << c.table << " " << id << " differs from content/";
        }
    }
}

}  // namespace
}  // namespace rules
