// What the trail draws: the forks laid when a run is made, saddlebags of symbols, charm and trophy
// offers. Later gaps offer rarer things because every climbing rarity weighs more per outlaw beaten.
#include "src/rules/work.h"

namespace rules {

namespace {

using content::PlaceKind;

const content::RarityDef* rarityNamed(std::string_view id) { return tables().content->rarities.find(id); }

std::size_t rankOf(std::string_view rarity) {
    const content::RarityDef* r = rarityNamed(rarity);
    // An unknown rarity ranks 0, the same as the lowest, so used as a floor it shuts nothing out.
    return r ? r->rank : 0;
}

// An offer weight: the rarity's weight, climbing with every outlaw beaten, luckier under rarity luck.
double offerWeight(std::string_view rarity, int beaten, const Mods* m) {
    const content::RarityDef* r = rarityNamed(rarity);
    // Weight 0 keeps an item of unknown rarity out of the offers, because drawWithoutRepeats drops
    // it.
    if (!r) return 0;
    // A weight of 10 with climb 0.5 after 2 outlaws is 10 * (1 + 1) = 20. Rarity luck of 50 makes
    // that 30, but a rarity that does not climb gets no luck.
    double w = r->weight * (1 + r->climb * beaten);
    if (m && r->climb > 0) w *= 1 + m->rarityLuckPct / 100.0;
    return w;
}

// Draws up to n of the items by weight, without repeats; items of weight 0 never come up.
std::vector<int> drawWithoutRepeats(Rng& rng, std::vector<int> items, std::vector<double> weights, int n) {
    // Walking from the end keeps the indexes still to come valid after an erase. Both lists are
    // erased together because weights[i] must stay the weight of items[i]. They are copies, so the
    // caller's lists are untouched.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (weights[i] <= 0) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::vector<int> out;
    // The result is shorter than n when the items run out: asking 4 from 3 usable items gives 3.
    for (int k = 0; k < n && !items.empty(); ++k) {
        std::size_t i = rng.weighted(weights);
        out.push_back(items[i]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

// Makes an offer hold something epic or better: one such candidate not yet offered takes the place of
// the last entry that may go.
template <class RarityOf, class MayGo>
void makeHoldEpic(Rng& rng, std::vector<int>& offer, const std::vector<int>& candidates, RarityOf rarityOf, MayGo mayGo,
                  int beaten, const Mods* m) {
    if (offer.empty()) return;
    std::size_t epic = rankOf("epic");
    for (int item : offer) {
        // One epic or better entry is enough, and then no random number is used.
        if (rankOf(rarityOf(item)) >= epic) return;
    }
    std::vector<int> pool;
    std::vector<double> weights;
    for (int item : candidates) {
        // Leaving out what is already offered keeps the swap from making a duplicate.
        if (rankOf(rarityOf(item)) < epic || std::find(offer.begin(), offer.end(), item) != offer.end()) continue;
        pool.push_back(item);
        weights.push_back(offerWeight(rarityOf(item), beaten, m));
    }
    std::vector<int> drawn = drawWithoutRepeats(rng, pool, weights, 1);
    // With no candidate to bring in, the offer stays as it was drawn.
    if (drawn.empty()) return;
    // The search starts at the last entry and stops at the first one mayGo allows. If it allows
    // none, the offer is unchanged although the draw has been made.
    for (std::size_t i = offer.size(); i-- > 0;) {
        if (mayGo(offer, i)) {
            offer[i] = drawn.front();
            return;
        }
    }
}

// Here rows and reels are the growth still to be given out, not the size of the machine.
bool fitsRoom(const content::PlaceDef& p, int rows, int reels) {
    switch (p.kind) {
        case PlaceKind::Row: return rows > 0;
        case PlaceKind::Reel: return reels > 0;
        case PlaceKind::Machine:
        case PlaceKind::Grow: return rows > 0 || reels > 0;
        default: return true;
    }
}

}  // namespace

std::vector<std::vector<std::string>> layTrail(const std::vector<int>& forks, Rng& rng) {
    const content::Content& c = *tables().content;
    // The machine may grow from 3 × 3 to 5 × 5 once over the whole trail.
    int rows = RULES.MAX_ROWS - RULES.START_ROWS, reels = RULES.MAX_REELS - RULES.START_REELS;
    std::vector<std::vector<std::string>> trail;
    for (std::size_t g = 0; g < forks.size(); ++g) {
        // Gap g takes its chances from the outlaw with the same index. Without a matching entry
        // the chances stay empty and every slot asks for a place that is not risky.
        const content::GapDef* gap = g < c.outlaws.size() ? c.gaps.find(c.outlaws[g].id) : nullptr;
        for (int f = 0; f < forks[g]; ++f) {
            std::vector<double> chances;
            // Forks past the last listed row reuse it: with 2 rows, the fork at index 3 reads row
            // 1.
            if (gap && !gap->risky.empty()) chances = gap->risky[std::min<std::size_t>(static_cast<std::size_t>(f), gap->risky.size() - 1)];
            std::vector<std::string> fork;
            // Adds one place of the asked kind to the fork and takes its growth out of the room
            // left. It returns false, without drawing, when no place qualifies.
            auto drawFrom = [&](bool risky) {
                std::vector<int> pool;
                std::vector<double> weights;
                for (std::size_t i = 0; i < c.places.size(); ++i) {
                    const content::PlaceDef& p = c.places[i];
                    if (p.risky != risky || p.weight <= 0 || !fitsRoom(p, rows, reels)) continue;
                    // A fork never offers the same place twice, though later forks may repeat it.
                    if (std::find(fork.begin(), fork.end(), p.id) != fork.end()) continue;
                    pool.push_back(static_cast<int>(i));
                    weights.push_back(p.weight);
                }
                if (pool.empty()) return false;
                const content::PlaceDef& p = c.places[static_cast<std::size_t>(pool[rng.weighted(weights)])];
                // Grow takes the direction with more room, and a row on a tie: from 2 rows and 2
                // reels left it takes a row, and the next Grow takes a reel.
                bool row = p.kind == PlaceKind::Row || p.kind == PlaceKind::Machine || (p.kind == PlaceKind::Grow && rows >= reels);
                bool reel = p.kind == PlaceKind::Reel || p.kind == PlaceKind::Machine || (p.kind == PlaceKind::Grow && rows < reels);
                // The room is spent when the place is laid, whether or not the rider picks it, so
                // both sides of a fork count. The floor at 0 matters for Machine, which fits with
                // one direction left but takes from both.
                if (row) rows = std::max(0, rows - 1);
                if (reel) reels = std::max(0, reels - 1);
                fork.push_back(p.id);
                return true;
            };
            while (static_cast<int>(fork.size()) < RULES.FORK_SIZE) {
                double chance = fork.size() < chances.size() ? chances[fork.size()] : 0;
                // The generator is asked only for a chance strictly between 0 and 100. An extra
                // draw for the certain cases would shift everything laid after it for the same
                // seed.
                bool risky = chance >= 100 || (chance > 0 && rng.next() * 100 < chance);
                if (drawFrom(risky)) continue;
                // A risky slot that cannot be filled falls back to a plain place. When that fails
                // too, the fork stays short or even empty.
                if (!risky || !drawFrom(false)) break;
            }
            // Even an empty fork is stored, because forkRange counts every fork and the indexes
            // must match. chosen() then passes over it.
            trail.push_back(std::move(fork));
        }
    }
    return trail;
}

std::vector<std::string> fillSaddlebag(Rng& rng, int size, const std::string* floor, int lowestTier, int beaten, const Mods* m) {
    const Tables& t = tables();
    std::size_t floorRank = floor ? rankOf(*floor) : 0;
    std::vector<int> candidates;
    std::vector<double> weights;
    for (const SymbolInfo& s : t.symbols) {
        // Symbols without a rarity weight never reach the candidates, so the swaps below cannot
        // bring them in either.
        if (s.rarityWeight <= 0 || static_cast<std::size_t>(s.rarityRank) < floorRank) continue;
        candidates.push_back(s.index);
        weights.push_back(offerWeight(s.def->rarity, beaten, m));
    }
    std::vector<int> bag = drawWithoutRepeats(rng, candidates, weights, size);
    auto rarityOf = [&](int i) -> const std::string& { return t.symbols[static_cast<std::size_t>(i)].def->rarity; };
    auto commons = [&](const std::vector<int>& v) {
        return std::count_if(v.begin(), v.end(), [&](int i) { return rarityOf(i) == "common"; });
    };
    // A saddlebag without a floor always holds something common to fire.
    if (!floor && size >= RULES.BOOSTER_MIN_FOR_COMMON && !bag.empty() && commons(bag) == 0) {
        std::vector<int> pool;
        std::vector<double> w;
        for (int i : candidates) {
            if (rarityOf(i) != "common") continue;
            pool.push_back(i);
            // Every common gets the same weight, with no climb or luck, so each is equally likely.
            w.push_back(offerWeight("common", 0, nullptr));
        }
        std::vector<int> one = drawWithoutRepeats(rng, pool, w, 1);
        // The bag held no common, so replacing the last entry cannot create a duplicate.
        if (!one.empty()) bag.back() = one.front();
    }
    if (m && m->sureEpic) {
        // The only common in the bag may not make way for the epic, which keeps the step above
        // from being undone. In a bag of one common and one rare the rare goes, and a bag of one
        // common alone is left as it is.
        auto mayGo = [&](const std::vector<int>& v, std::size_t i) { return !(rarityOf(v[i]) == "common" && commons(v) == 1); };
        makeHoldEpic(rng, bag, candidates, rarityOf, mayGo, beaten, m);
    }
    std::vector<std::string> keys;
    int upgraded = 0;
    for (int i : bag) {
        const SymbolInfo& s = t.symbols[static_cast<std::size_t>(i)];
        int tier = 0;
        // A legendary symbol stays at tier 0 and uses no draw.
        if (!s.legendary) {
            std::array<double, 2> w{static_cast<double>(RULES.BOOSTER_TIER_WEIGHTS[0]), static_cast<double>(RULES.BOOSTER_TIER_WEIGHTS[1])};
            if (lowestTier >= 1) w[0] = 0;
            // Once enough symbols are upgraded the rest are held to tier 0. This is skipped when
            // the lowest tier is 1, since the line above has already zeroed the other weight and
            // none would be left to draw from.
            if (upgraded >= RULES.BOOSTER_MAX_TOP && lowestTier < 1) w[1] = 0;
            tier = static_cast<int>(rng.weighted(w));
        }
        upgraded += tier >= 1 ? 1 : 0;
        keys.push_back(symbolKey(s.def->id, tier));
    }
    return keys;
}

std::vector<std::string> charmOffer(Work& w, int n, const std::string* floor, int beaten, const Mods* m) {
    const content::Content& c = *tables().content;
    const auto& held = *w.run.charms;
    std::size_t floorRank = floor ? rankOf(*floor) : 0;
    std::vector<int> candidates;
    std::vector<double> weights;
    for (std::size_t i = 0; i < c.charms.size(); ++i) {
        const content::CharmDef& ch = c.charms[i];
        // Charms the run already holds are left out, along with those below the floor. The offer
        // can therefore be shorter than n.
        if (std::find(held.begin(), held.end(), ch.id) != held.end() || rankOf(ch.rarity) < floorRank) continue;
        candidates.push_back(static_cast<int>(i));
        weights.push_back(offerWeight(ch.rarity, beaten, m));
    }
    std::vector<int> offer = drawWithoutRepeats(w.rng, candidates, weights, n);
    if (m && m->sureEpic) {
        auto rarityOf = [&](int i) -> const std::string& { return c.charms[static_cast<std::size_t>(i)].rarity; };
        // Any charm may be replaced, so the sure epic takes the last place in the offer.
        makeHoldEpic(w.rng, offer, candidates, rarityOf, [](const std::vector<int>&, std::size_t) { return true; }, beaten, m);
    }
    std::vector<std::string> keys;
    for (int i : offer) keys.push_back(c.charms[static_cast<std::size_t>(i)].id);
    return keys;
}

std::vector<std::string> trophyOffer(Work& w, int n) {
    const content::Content& c = *tables().content;
    std::vector<std::string> pool;
    for (const content::TrophyDef& t : c.trophies) {
        // The trophy already held and the locked ones are not offered.
        if (w.run.trophy == t.id || std::find(w.run.locked.begin(), w.run.locked.end(), t.id) != w.run.locked.end()) continue;
        pool.push_back(t.id);
    }
    std::vector<std::string> keys;
    for (int k = 0; k < n && !pool.empty(); ++k) {
        // Trophies are drawn evenly, without rarity or luck. Each one drawn leaves the pool, so
        // none repeats and a small pool gives a short offer.
        std::size_t i = static_cast<std::size_t>(w.rng.integer(static_cast<int>(pool.size())));
        keys.push_back(pool[i]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return keys;
}

std::vector<std::vector<std::string>> layTrailFrom(std::int32_t seed, const std::vector<int>& forks) {
    // A fresh generator makes the trail depend only on the seed, the fork counts, the rules and
    // the content. Changing the number or order of draws in layTrail would make an old seed lay a
    // different trail.
    Rng rng{seed};
    return layTrail(forks, rng);
}

}  // namespace rules
