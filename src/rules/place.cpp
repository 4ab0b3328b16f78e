// What every kind of place does: its offer on arrival, and the trades made there (opening a saddlebag,
// taking a charm or a trophy, merging, doubling, forging and turning stacks, growing the machine,
// burying symbols and giving a charm up for another).
#include "src/rules/work.h"

namespace rules {

namespace {

using content::PlaceKind;

// Builds what a place offers on arrival and carries out the trades made there. enterPlace fills
// the offer and the picks, or acts at once for kinds that need no choice. takeOffer checks the key
// against the offer and hands it to the step for that kind of place; openSymbolPack takes a whole
// pack instead. When a charm or trophy has no room, the step stores a pending swap that swapCharm
// or cancelSwap must settle before another offer can be taken. The public trades start a Work from
// the given run and return that same run when the request is refused.
const content::Content& game() { return *tables().content; }

// Null unless the run is in the Place phase with a place set, so callers can use this one test to
// refuse trades made anywhere else.
const content::PlaceDef* visiting(const Run& run) {
    return run.phase == Phase::Place && run.place ? game().places.find(*run.place) : nullptr;
}

bool held(const std::vector<std::string>& list, std::string_view id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Symbols are matched by the address of their definition, so def must point into the loaded
// content and not at a copy.
int copiesAt(const Bag& bag, const content::SymbolDef* def, int tier) {
    return static_cast<int>(std::count_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return s.def == def && s.tier == tier; }));
}
int copies(const Bag& bag, const content::SymbolDef* def) {
    return static_cast<int>(std::count_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return s.def == def; }));
}

// The highest valid index into TIERS, not the number of tiers: with 4 tiers this is 3.
constexpr int TOP_TIER = static_cast<int>(RULES.TIERS.size()) - 1;

// The ladder a fortune teller reads a symbol along.
constexpr std::array<std::string_view, 4> FORGE_LADDER{"common", "rare", "epic", "legendary"};

// Gives -1 for a rarity off the ladder, which forgeable uses to keep such symbols out of the forge
// both as source and as target.
int ladderStep(std::string_view rarity) {
    for (std::size_t i = 0; i < FORGE_LADDER.size(); ++i) if (FORGE_LADDER[i] == rarity) return static_cast<int>(i);
    return -1;
}

bool forgeable(const content::SymbolDef& s) { return ladderStep(s.rarity) >= 0 && s.suit != "sin" && !s.junk; }

// Targets lie in another suit, exactly one ladder step up or down: a rare symbol can become common
// or epic, a common one only rare. The result is empty when the symbol itself cannot be forged.
std::vector<const content::SymbolDef*> forgeTargets(const content::SymbolDef& s) {
    std::vector<const content::SymbolDef*> out;
    if (!forgeable(s)) return out;
    int step = ladderStep(s.rarity);
    for (const content::SymbolDef& t : game().symbols) {
        if (t.suit == s.suit || !forgeable(t)) continue;
        if (std::abs(ladderStep(t.rarity) - step) == 1) out.push_back(&t);
    }
    return out;
}

// Targets stay in the same suit and move up one rarity, unlike the forge, which changes suit.
// Junk, and symbols whose rarity has no positive weight, get none.
std::vector<const content::SymbolDef*> transmuteTargets(const content::SymbolDef& s) {
    std::vector<const content::SymbolDef*> out;
    const content::RarityDef* own = game().rarities.find(s.rarity);
    if (!own || own->weight <= 0 || s.junk) return out;
    const content::RarityDef* next = nullptr;
    for (const content::RarityDef& r : game().rarities) {
        // The search stops at the first listed rarity that ranks higher and has weight, so this is
        // the nearest step up only while the content lists rarities by rising rank.
        if (r.rank > own->rank && r.weight > 0) {
            next = &r;
            break;
        }
    }
    if (!next) return out;
    for (const content::SymbolDef& t : game().symbols) {
        if (t.suit == s.suit && t.rarity == next->id) out.push_back(&t);
    }
    return out;
}

// Symbols of this sort are kept at tier 0 by the trades below: they cannot merge, and one made by
// forging or transmuting drops the tier of the copy it came from.
bool fixedRarity(const content::SymbolDef& s) { return tables().info(&s).legendary; }

// The bag's stacks (one symbol at one tier), in symbol order then tier, that pass `keep`.
template <class Keep>
std::vector<std::string> stacks(const Bag& bag, Keep keep) {
    // Walking the content list and not the bag gives the fixed order and one key per stack,
    // however the copies are scattered through the bag.
    std::vector<std::string> out;
    for (const content::SymbolDef& s : game().symbols) {
        for (int tier = 0; tier <= TOP_TIER; ++tier) {
            int n = copiesAt(bag, &s, tier);
            if (n > 0 && keep(s, tier, n)) out.push_back(symbolKey(s.id, tier));
        }
    }
    return out;
}

// The junk test is made only here; mergePair checks tier, rarity and count again but not junk, so
// callers should take their keys from this list.
std::vector<std::string> pairStacks(const Bag& bag) {
    return stacks(bag, [](const content::SymbolDef& s, int tier, int n) { return n >= 2 && tier < TOP_TIER && !fixedRarity(s) && !s.junk; });
}
std::vector<std::string> allStacks(const Bag& bag) {
    return stacks(bag, [](const content::SymbolDef&, int, int) { return true; });
}
// Copies are counted across tiers, so one at tier 0 and one at tier 1 are enough, and both stacks
// are then listed. Either key leads to the same trade, since takeTransmute ignores the tier.
std::vector<std::string> transmuteStacks(const Bag& bag) {
    return stacks(bag, [&](const content::SymbolDef& s, int, int) { return copies(bag, &s) >= 2 && !transmuteTargets(s).empty(); });
}
// One key per kind, written with tier 0 whatever tiers the copies have, because takeForge picks
// among all the copies of that kind.
std::vector<std::string> forgeStacks(const Bag& bag) {
    std::vector<std::string> out;
    for (const content::SymbolDef& s : game().symbols) {
        if (copies(bag, &s) > 0 && !forgeTargets(s).empty()) out.push_back(symbolKey(s.id, 0));
    }
    return out;
}

// Two copies of one symbol at one tier become one a tier up; the new one keeps the larger bonus.
bool mergePair(Work& w, const content::SymbolDef& s, int tier) {
    // Refusing before the bag is touched lets LevelAll call this in a loop until it returns false.
    if (tier >= TOP_TIER || fixedRarity(s) || copiesAt(w.readBag(), &s, tier) < 2) return false;
    Bag& bag = w.bag();
    int bonus = 0, taken = 0;
    for (auto it = bag.begin(); it != bag.end() && taken < 2;) {
        if (it->def == &s && it->tier == tier) {
            bonus = std::max(bonus, it->bonus);
            // erase returns the next position, so the iterator moves forward only in the other
            // branch; the count of two leaves a third matching copy alone.
            it = bag.erase(it);
            ++taken;
        } else {
            ++it;
        }
    }
    SymbolInstance merged = w.fresh(static_cast<int>(s.index), tier + 1);
    merged.bonus = bonus;
    bag.push_back(merged);
    w.emit(EventType::Merged, MergedFields{.kind = s.id, .tier = tier + 1});
    return true;
}

// The event carries the size before growth, saved first because the run is changed in place. A
// side already at its maximum stays there.
void grow(Work& w, bool row, bool reel) {
    int reels = w.run.reels, rows = w.run.rows;
    if (row) w.run.rows = std::min(RULES.MAX_ROWS, w.run.rows + 1);
    if (reel) w.run.reels = std::min(RULES.MAX_REELS, w.run.reels + 1);
    // Cell numbers depend on the row count, so the old grid cannot be kept: cell 4 is reel 1, row
    // 1 with 3 rows but reel 1, row 0 with 4.
    w.setGrid(Grid(static_cast<std::size_t>(w.run.reels * w.run.rows)));
    w.run.held.clear();
    w.emit(EventType::Grew, GrewFields{.reels = reels, .rows = rows});
}

void setPicks(Work& w, int picks) { w.run.placeState.picks = picks; }

// After a trade with picks: stay while picks and an offer remain, else ride on.
void stayOrLeave(Work& w, std::vector<std::string> offer) {
    // The caller must build the offer after its trade, so that it reflects the changed bag. With 2
    // picks, the first trade leaves 1 and the visit goes on if the new offer has a key; the second
    // leaves 0 and ends it.
    int picks = picksLeft(w.run) - 1;
    setPicks(w, picks);
    w.run.offer = Offer{std::move(offer)};
    if (picks <= 0 || w.run.offer->keys.empty()) leaveTo(w, Phase::Map);
}

// How many the charm and trophy offers show at this place.
int offerSize(const Run& run, const content::PlaceDef& place) {
    const Mods& m = mods(run);
    // The place's own offer size replaces the default, and the charm modifiers add to either. A
    // fractional lockpick is cut down, so 1.9 adds one choice.
    return place.offer.value_or(RULES.OFFER_SIZE) + m.extraChoice + static_cast<int>(m.lockpick);
}

// The charm slots: at a barter the trophy is surrendered, so its extra slots do not count.
int charmSlots(const Run& run, bool barter) { return barter ? RULES.MAX_CHARMS : maxCharms(run); }

}  // namespace

// Adds the charm and applies the words that act once, on gaining it. An unknown id changes
// nothing. It tests neither for a free slot nor for a charm already carried, so takeCharm and
// swapCharm settle both first.
void gainCharm(Work& w, const std::string& charm) {
    const Tables& t = tables();
    const content::CharmDef* def = game().charms.find(charm);
    if (!def) return;
    // A word that appears more than once adds up: amounts of 2 and 3 give 5.
    auto sum = [&](content::CharmWordId id) {
        int n = 0;
        for (const auto& word : def->words) if (word.id == id) n += static_cast<int>(word.arg(0, 1));
        return n;
    };
    auto has = [&](content::CharmWordId id) {
        return std::any_of(def->words.begin(), def->words.end(), [&](const content::CharmWord& word) { return word.id == id; });
    };
    // Sweeping comes before the charm's own additions, so Dust brought by the same charm stays in
    // the bag.
    if (has(content::CharmWordId::SweepDust)) {
        Bag& bag = w.bag();
        Bag before = bag;
        bag.erase(std::remove_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return t.info(s.def).dust; }), bag.end());
        // A bag is never empty: a bag of nothing but Dust keeps its first one.
        if (bag.empty() && !before.empty()) bag.push_back(before.front());
    }
    // A new list is built and shared in place of the old one, so whoever still holds the old list
    // sees no change.
    std::vector<std::string> charms = *w.run.charms;
    charms.push_back(charm);
    w.run.charms = share(std::move(charms));
    w.run.removals += sum(content::CharmWordId::Removals);
    auto add = [&](std::string_view id, int n) {
        const SymbolInfo* s = t.find(id);
        // If the content has no symbol of that id, the loop does not run and nothing is added.
        for (int i = 0; s && i < n; ++i) w.bag().push_back(w.fresh(s->index));
    };
    add("devils-due", sum(content::CharmWordId::DevilsDue));
    add("dust", sum(content::CharmWordId::Dust));
    if (has(content::CharmWordId::EachCurse)) {
        for (int c : t.cursedSymbols) w.bag().push_back(w.fresh(c));
    }
}

// Kinds that offer a choice fill the offer and, where trades are counted, the picks. The others
// act at once and report it with took. Modifiers are read from the run as it stands on arrival.
void enterPlace(Work& w, const content::PlaceDef& place) {
    const Mods& m = mods(w.run);
    int c = offerSize(w.run, place);
    auto took = [&] { w.emit(EventType::Took, TookFields{.what = place.does, .id = place.id}); };
    // Null when the place sets no rarity. Otherwise it points into the place itself, so it stays
    // valid for this call.
    const std::string* floor = place.rarity ? &*place.rarity : nullptr;
    switch (place.kind) {
        case PlaceKind::Symbol:
            w.run.offer = Offer{fillSaddlebag(w.rng, place.offer.value_or(RULES.BOOSTER_SIZE) + m.deepPockets, floor,
                                              m.upgradedBags ? TOP_TIER : place.amount, w.run.beaten, &m)};
            break;
        case PlaceKind::Charm: w.run.offer = Offer{charmOffer(w, c, floor, w.run.beaten, &m)}; break;
        // A barter shows the charms not yet carried, with no random draw and no limit on how many.
        case PlaceKind::Barter: {
            Offer offer;
            for (const content::CharmDef& ch : game().charms) if (!held(*w.run.charms, ch.id)) offer.keys.push_back(ch.id);
            w.run.offer = std::move(offer);
            setPicks(w, 1);
            break;
        }
        case PlaceKind::Trophy: w.run.offer = Offer{trophyOffer(w, c)}; break;
        case PlaceKind::Upgrade:
            w.run.offer = Offer{pairStacks(w.readBag())};
            // Even an amount of zero or less gives one pick here.
            setPicks(w, std::max(1, place.amount));
            break;
        case PlaceKind::Cut: w.run.placeState.cuts = place.amount; break;
        case PlaceKind::Double:
            w.run.offer = Offer{allStacks(w.readBag())};
            setPicks(w, std::max(1, place.amount));
            break;
        case PlaceKind::Forge:
            w.run.offer = Offer{forgeStacks(w.readBag())};
            setPicks(w, place.amount);
            break;
        case PlaceKind::Transmute:
            w.run.offer = Offer{transmuteStacks(w.readBag())};
            setPicks(w, std::max(1, place.amount));
            break;
        case PlaceKind::Row:
        case PlaceKind::Reel:
        case PlaceKind::Machine:
            took();
            // Each side grows unless the place is for the other one only, so Machine, being
            // neither Row nor Reel, grows both.
            grow(w, place.kind != PlaceKind::Reel, place.kind != PlaceKind::Row);
            break;
        case PlaceKind::Grow: {
            Offer offer;
            // Only sides with room are offered; a machine at both limits gets an empty offer.
            if (w.run.rows < RULES.MAX_ROWS) offer.keys.push_back("row");
            if (w.run.reels < RULES.MAX_REELS) offer.keys.push_back("reel");
            w.run.offer = std::move(offer);
            setPicks(w, 1);
            break;
        }
        case PlaceKind::Coins:
            // The sum is made in long long, so a large balance cannot overflow int before
            // clampCoins sees it.
            w.run.coins = clampCoins(static_cast<long long>(w.run.coins) + place.amount);
            took();
            break;
        case PlaceKind::LevelAll: {
            took();
            for (int pass = 0; pass < place.amount; ++pass) {
                // The keys are listed once per pass. Four copies at tier 0 alone become two at
                // tier 1, which wait for the next pass. If tier 1 already had a pair, its key is
                // on the list too and comes later, so the new copies merge on in the same pass.
                for (const std::string& key : pairStacks(w.readBag())) {
                    OfferKey k = splitKey(key);
                    const content::SymbolDef* s = game().symbols.find(k.kind);
                    // Each merge leaves the bag one symbol smaller, so the loop ends; an odd copy
                    // stays as it was.
                    while (s && mergePair(w, *s, k.tier)) {}
                }
            }
            break;
        }
        case PlaceKind::Mystery: took(); break;
        case PlaceKind::Bounty:
            // The larger multiplier stands and the two do not stack, unlike Income below, which
            // adds up.
            w.run.omen.bountyX = std::max(w.run.omen.bountyX, place.amount);
            took();
            break;
        case PlaceKind::Income:
            w.run.deals.income += place.amount;
            took();
            break;
        case PlaceKind::Duel: {
            // A win pays the amount and opens a charm offer with no rarity floor, whatever rarity
            // the place names. A loss makes no offer here.
            bool won = w.rng.next() * 100 < place.chance;
            int before = w.run.coins;
            if (won) {
                w.run.coins = clampCoins(static_cast<long long>(w.run.coins) + place.amount);
                w.run.offer = Offer{charmOffer(w, c, nullptr, w.run.beaten, &m)};
            } else if (place.stake > 0) {
                // The loss stops at what the run has: with 3 coins and a stake of 5, 3 are taken,
                // and the event reports -3.
                w.run.coins -= std::min(w.run.coins, place.stake);
            }
            w.run.placeState.gamble = won ? "won" : "lost";
            w.emit(EventType::Gamble, GambleFields{.won = won, .coins = w.run.coins - before});
            break;
        }
    }
}

// Takes the whole pack in one go, with no choice of key, then leaves for the map. An empty pack or
// a pending swap returns the run untouched.
RunPtr openSymbolPack(const RunPtr& run) {
    const content::PlaceDef* place = run ? visiting(*run) : nullptr;
    if (!place || place->kind != PlaceKind::Symbol || pendingSwap(*run)) return run;
    std::vector<std::string> pack = offerKeys(*run);
    if (pack.empty()) return run;
    Work w(run);
    for (const std::string& key : pack) {
        OfferKey k = splitKey(key);
        // Legendary symbols enter at tier 0 whatever tier the key names, and keys of unknown kinds
        // are passed over.
        if (const SymbolInfo* s = tables().find(k.kind)) w.bag().push_back(w.fresh(s->index, s->legendary ? 0 : k.tier));
    }
    w.emit(EventType::Opened, OpenedFields{.pack = pack});
    leaveTo(w, Phase::Map);
    return w.finish();
}

namespace {

// The steps of taking an offer, one per kind of place: each says whether the offer was taken; the run
// stays as it was when not.

// The symbol kind an offer's key names, while the place has picks left; none otherwise.
const content::SymbolDef* pickedKind(const Work& w, const OfferKey& k) {
    // The picks are read from the run as it was before this step began.
    return picksLeft(w.old()) > 0 ? game().symbols.find(k.kind) : nullptr;
}

// An empty trophy slot is filled at once and the visit ends. With a trophy already carried, only
// the wish is stored, and swapCharm makes the exchange once the old one is named.
bool takeTrophy(Work& w, const std::string& id) {
    if (!game().trophies.has(id)) return false;
    if (!w.run.trophy) {
        w.run.trophy = id;
        w.emit(EventType::Took, TookFields{.what = "trophy", .id = id});
        leaveTo(w, Phase::Map);
    } else {
        w.run.placeState.swap = id;
    }
    return true;
}

// A charm from a charm shop, a won duel or a barter (which takes the trophy and tokens for it); a full
// belt asks which charm goes first.
bool takeCharm(Work& w, const content::PlaceDef& place, const std::string& id) {
    bool barter = place.kind == PlaceKind::Barter;
    if (!game().charms.has(id) || held(*w.run.charms, id)) return false;
    // A full belt costs nothing yet: at a barter the trophy and tokens stay until swapCharm has
    // made room.
    if (static_cast<int>(w.run.charms->size()) >= charmSlots(w.run, barter)) {
        w.run.placeState.swap = id;
        // The list of charms to give up starts empty, and later swapCharm calls add to it.
        w.run.placeState.barterDrops.emplace();
        return true;
    }
    if (barter) {
        w.run.trophy.reset();
        w.run.tokens = 0;
    }
    gainCharm(w, id);
    w.emit(EventType::Took, TookFields{.what = place.does, .id = id});
    leaveTo(w, Phase::Map);
    return true;
}

// The key's tier matters here, since only two copies at that same tier can merge.
bool takeMerge(Work& w, const std::string& id) {
    OfferKey k = splitKey(id);
    const content::SymbolDef* s = pickedKind(w, k);
    if (!s || !mergePair(w, *s, k.tier)) return false;
    stayOrLeave(w, pairStacks(w.readBag()));
    return true;
}

bool takeDouble(Work& w, const content::PlaceDef& place, const std::string& id) {
    OfferKey k = splitKey(id);
    const SymbolInfo* s = tables().find(k.kind);
    if (picksLeft(w.old()) <= 0 || !s) return false;
    // Counted before the loop adds to the bag, so 3 copies become 6 and the new ones are not
    // doubled in turn.
    int n = copiesAt(w.readBag(), s->def, k.tier);
    for (int i = 0; i < n; ++i) w.bag().push_back(w.fresh(s->index, k.tier));
    w.emit(EventType::Took, TookFields{.what = place.does, .id = id});
    stayOrLeave(w, allStacks(w.readBag()));
    return true;
}

// One copy of the kind, picked at random, is forged into one of its targets, keeping its tier.
bool takeForge(Work& w, const std::string& id) {
    const content::SymbolDef* s = pickedKind(w, splitKey(id));
    if (!s) return false;
    std::vector<const content::SymbolDef*> targets = forgeTargets(*s);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < w.readBag().size(); ++i) if (w.readBag()[i].def == s) at.push_back(i);
    // Both lists must hold something before the draws below, which pick an index from each.
    if (targets.empty() || at.empty()) return false;
    std::size_t pick = at[static_cast<std::size_t>(w.rng.integer(static_cast<int>(at.size())))];
    const content::SymbolDef* to = targets[static_cast<std::size_t>(w.rng.integer(static_cast<int>(targets.size())))];
    Bag& bag = w.bag();
    // The tier is read before the erase, since afterwards this index would name another symbol or
    // lie past the end.
    int tier = fixedRarity(*to) ? 0 : bag[pick].tier;
    bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(pick));
    bag.push_back(w.fresh(static_cast<int>(to->index), tier));
    w.emit(EventType::Forged, ForgedFields{.kind = std::string(s->id), .to = std::string(to->id), .tier = tier});
    stayOrLeave(w, forgeStacks(w.readBag()));
    return true;
}

// Growth ends the visit directly and does not go through stayOrLeave, so one side is all that can
// be chosen.
bool takeGrowth(Work& w, const content::PlaceDef& place, const std::string& id) {
    bool row = id == "row", reel = id == "reel";
    if (!row && !reel) return false;
    w.emit(EventType::Took, TookFields{.what = place.does, .id = place.id});
    grow(w, row, reel);
    leaveTo(w, Phase::Map);
    return true;
}

// Every copy of the kind turns into one target kind, one copy fewer.
bool takeTransmute(Work& w, const std::string& id) {
    const content::SymbolDef* s = pickedKind(w, splitKey(id));
    if (!s) return false;
    std::vector<const content::SymbolDef*> targets = transmuteTargets(*s);
    if (targets.empty() || copies(w.readBag(), s) < 2) return false;
    const content::SymbolDef* to = targets[static_cast<std::size_t>(w.rng.integer(static_cast<int>(targets.size())))];
    Bag& bag = w.bag();
    std::vector<int> tiers;
    for (const SymbolInstance& inst : bag) if (inst.def == s) tiers.push_back(inst.tier);
    bag.erase(std::remove_if(bag.begin(), bag.end(), [&](const SymbolInstance& inst) { return inst.def == s; }), bag.end());
    // One fewer: the lowest tier is the copy that goes; the others keep their tiers.
    std::sort(tiers.begin(), tiers.end(), std::greater<>());
    // With tiers 0, 2 and 1, the sort gives 2, 1, 0 and the 0 is dropped, so two copies come back
    // at tiers 2 and 1.
    tiers.pop_back();
    for (int tier : tiers) bag.push_back(w.fresh(static_cast<int>(to->index), fixedRarity(*to) ? 0 : tier));
    w.emit(EventType::Transmuted, TransmutedFields{.kind = std::string(s->id), .to = std::string(to->id)});
    stayOrLeave(w, transmuteStacks(w.readBag()));
    return true;
}

// Kinds not listed take no single key. Symbol places are among them, because their packs go
// through openSymbolPack.
bool takeAt(Work& w, const content::PlaceDef& place, const std::string& id) {
    switch (place.kind) {
        case PlaceKind::Trophy: return takeTrophy(w, id);
        case PlaceKind::Charm:
        case PlaceKind::Duel:
        case PlaceKind::Barter: return takeCharm(w, place, id);
        case PlaceKind::Upgrade: return takeMerge(w, id);
        case PlaceKind::Double: return takeDouble(w, place, id);
        case PlaceKind::Forge: return takeForge(w, id);
        case PlaceKind::Grow: return takeGrowth(w, place, id);
        case PlaceKind::Transmute: return takeTransmute(w, id);
        default: return false;
    }
}

}  // namespace

// The key must be in the current offer, so the steps below can rely on the filters that built it.
// If a step refuses, its Work is dropped and the caller gets the original run back.
RunPtr takeOffer(const RunPtr& run, std::string_view key) {
    const content::PlaceDef* place = run ? visiting(*run) : nullptr;
    if (!place || pendingSwap(*run)) return run;
    std::vector<std::string> offer = offerKeys(*run);
    if (std::find(offer.begin(), offer.end(), key) == offer.end()) return run;
    Work w(run);
    if (!takeAt(w, *place, std::string(key))) return run;
    return w.finish();
}

// The key names what is given up, not what is gained; the gain is the pending id. A trophy or an
// ordinary charm is exchanged in one call, while a barter may need several before there is room.
RunPtr swapCharm(const RunPtr& run, std::string_view key) {
    const content::PlaceDef* place = run ? visiting(*run) : nullptr;
    std::optional<std::string> pending = run ? pendingSwap(*run) : std::nullopt;
    if (!place || !pending) return run;
    std::string give(key);
    Work w(run);
    if (place->kind == PlaceKind::Trophy) {
        if (w.run.trophy != give) return run;
        w.run.trophy = *pending;
        w.emit(EventType::Took, TookFields{.what = "trophy", .id = *pending});
        leaveTo(w, Phase::Map);
        return w.finish();
    }
    if (!held(*run->charms, give)) return run;
    if (place->kind != PlaceKind::Barter) {
        std::vector<std::string> charms = *w.run.charms;
        // The check above has shown that the charm is carried, so find cannot return end. Only the
        // charm is taken away: symbols or removals it brought when gained remain.
        charms.erase(std::find(charms.begin(), charms.end(), give));
        w.run.charms = share(std::move(charms));
        gainCharm(w, *pending);
        w.emit(EventType::Took, TookFields{.what = "charm", .id = *pending});
        leaveTo(w, Phase::Map);
        return w.finish();
    }
    std::vector<std::string> drops = barterDrops(*run);
    // Naming the same charm twice is refused, so it cannot count as two freed slots.
    if (held(drops, give)) return run;
    drops.push_back(give);
    w.run.placeState.barterDrops = drops;
    int keeping = static_cast<int>(run->charms->size() - drops.size());
    // The charms kept must be fewer than the slots, to leave one for the newcomer. With 7 carried
    // and 5 slots, two drops keep 5 and the swap stays pending; the third keeps 4 and completes
    // it.
    if (keeping >= charmSlots(w.run, true)) return w.finish();
    std::vector<std::string> charms;
    for (const std::string& c : *run->charms) if (!held(drops, c)) charms.push_back(c);
    w.run.charms = share(std::move(charms));
    // The price is paid only now, in the same step that gives the charm, so a barter called off
    // halfway has cost neither trophy nor tokens.
    w.run.trophy.reset();
    w.run.tokens = 0;
    gainCharm(w, *pending);
    w.emit(EventType::Took, TookFields{.what = place->does, .id = *pending});
    leaveTo(w, Phase::Map);
    return w.finish();
}

// Calling off a swap ends the visit: the run goes to the map without the pending item and does not
// return to the offer.
RunPtr cancelSwap(const RunPtr& run) {
    if (!run || !visiting(*run) || !pendingSwap(*run)) return run;
    Work w(run);
    leaveTo(w, Phase::Map);
    return w.finish();
}

// Works at a place with cuts left, or elsewhere by spending one of the run's removals, until the
// run is won or lost. At least two symbols are required, so the bag cannot be emptied. In practice
// only Dust may be cut.
RunPtr cutSymbol(const RunPtr& run, int uid) {
    if (!run || run->phase == Phase::Lost || run->phase == Phase::Won || run->bag->size() < 2) return run;
    const SymbolInstance* sym = nullptr;
    for (const SymbolInstance& s : *run->bag) if (s.uid == uid) sym = &s;
    if (!sym || (run->practice && !tables().info(sym->def).dust)) return run;
    const content::PlaceDef* place = visiting(*run);
    bool atCutPlace = place && cutsLeft(*run) > 0;
    if (!atCutPlace && run->removals <= 0) return run;
    std::string kind(sym->kind());
    Work w(run);
    // The place's own cuts are used up first, which saves the run's removals for later.
    if (atCutPlace) w.run.placeState.cuts = cutsLeft(*run) - 1;
    else w.run.removals -= 1;
    Bag& bag = w.bag();
    bag.erase(std::remove_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return s.uid == uid; }), bag.end());
    w.run.sawn += 1;
    w.emit(EventType::Took, TookFields{.what = "cut", .id = kind});
    return w.finish();
}

}  // namespace rules
