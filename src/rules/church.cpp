// The opening of a run after the church: the preacher's saddlebag, the draft of charms, the vault's
// trophy and the potion that names the heat's curses; or all of it played at random for a rider who
// picked RANDOM and skips the church.
#include "src/rules/work.h"

namespace rules {

namespace {

// The public steps ask this before any Work is made, so an id that is not on the table is refused
// without touching the run.
bool offered(const Run& run, std::string_view id) {
    std::vector<std::string> keys = offerKeys(run);
    return std::find(keys.begin(), keys.end(), id) != keys.end();
}

// Heats add up: heat 2 sums the Curse words of the first two entries in the table. Heat 0 gives 0,
// and a heat beyond the table counts the entries there are.
int heatCurses(int heat) {
    const auto& heats = tables().content->heats;
    int n = 0;
    for (int i = 0; i < heat && i < static_cast<int>(heats.size()); ++i) {
        for (const auto& word : heats[static_cast<std::size_t>(i)].words) {
            if (word.id == content::HeatWordId::Curse) n += static_cast<int>(word.arg(0));
        }
    }
    return n;
}

void toMap(Work& w) { leaveTo(w, Phase::Map); }

// Without curses the potion is skipped. With them the phase opens even when the bag holds no
// cursed symbol, and then the offer is empty.
void afterVault(Work& w) {
    if (heatCurses(w.run.heat) <= 0) return toMap(w);
    const Tables& t = tables();
    std::vector<std::string> cursed;
    // Walking the symbol table and then the tiers, rather than the bag, lists a kind and tier once
    // however many copies there are, in an order the bag's own order cannot change.
    for (const SymbolInfo& s : t.symbols) {
        if (!s.cursed) continue;
        for (int tier = 0; tier < static_cast<int>(RULES.TIERS.size()); ++tier) {
            bool any = std::any_of(w.readBag().begin(), w.readBag().end(), [&](const SymbolInstance& i) { return i.def == s.def && i.tier == tier; });
            if (any) cursed.push_back(symbolKey(s.def->id, tier));
        }
    }
    leaveTo(w, Phase::Potion);
    w.run.offer = Offer{std::move(cursed)};
}

// A vault with nothing to offer is passed over, so phase Vault is entered with at least one trophy
// to take.
void toVault(Work& w) {
    const Mods& m = mods(w.run);
    std::vector<std::string> trophies = trophyOffer(w, RULES.VAULT_OFFER + static_cast<int>(m.lockpick) + m.extraChoice);
    if (trophies.empty()) return afterVault(w);
    leaveTo(w, Phase::Vault);
    w.run.offer = Offer{std::move(trophies)};
    w.run.placeState.picks = 1;
}

void openBoosterIn(Work& w) {
    for (const std::string& key : offerKeys(w.run)) {
        OfferKey k = splitKey(key);
        // A key whose kind the symbol table lacks adds nothing to the bag, though the Opened event
        // still names it. Legendary symbols come in at tier 0 whatever tier the key carries.
        if (const SymbolInfo* s = tables().find(k.kind)) w.bag().push_back(w.fresh(s->index, s->legendary ? 0 : k.tier));
    }
    w.emit(EventType::Opened, OpenedFields{.pack = offerKeys(w.run)});
    std::vector<std::string> charms = charmOffer(w, RULES.DRAFT_OFFER, nullptr, 0, nullptr);
    // The picks are capped by the charms found: three picks with two charms on offer become two,
    // and none at all leads straight to the vault.
    int picks = std::min(RULES.DRAFT_PICKS, static_cast<int>(charms.size()));
    if (picks == 0) return toVault(w);
    leaveTo(w, Phase::Draft);
    w.run.offer = Offer{std::move(charms)};
    w.run.placeState.picks = picks;
}

// Checks nothing itself, so callers must pass a key from the current offer. With three picks left,
// one call leaves two and an offer without the taken charm; the last pick or an emptied offer
// opens the vault.
void draftIn(Work& w, const std::string& id) {
    gainCharm(w, id);
    w.emit(EventType::Drafted, DraftedFields{.id = id});
    std::vector<std::string> rest;
    for (const std::string& key : offerKeys(w.run)) if (key != id) rest.push_back(key);
    int picks = picksLeft(w.run) - 1;
    if (picks <= 0 || rest.empty()) return toVault(w);
    w.run.offer = Offer{std::move(rest)};
    w.run.placeState.picks = picks;
}

void takeTrophyIn(Work& w, const std::string& id) {
    w.run.trophy = id;
    w.emit(EventType::Drafted, DraftedFields{.id = id});
    afterVault(w);
}

}  // namespace

// As in the other steps here, a refusal hands back the very same pointer, so a caller can tell by
// comparing pointers that nothing happened.
RunPtr openBooster(const RunPtr& run) {
    if (!run || run->phase != Phase::Booster) return run;
    Work w(run);
    openBoosterIn(w);
    return w.finish();
}

RunPtr draftCharm(const RunPtr& run, std::string_view charm) {
    if (!run || run->phase != Phase::Draft || picksLeft(*run) <= 0 || !offered(*run, charm)) return run;
    if (!tables().content->charms.has(charm)) return run;
    Work w(run);
    draftIn(w, std::string(charm));
    return w.finish();
}

RunPtr takeTrophy(const RunPtr& run, std::string_view trophy) {
    if (!run || run->phase != Phase::Vault || !offered(*run, trophy) || !tables().content->trophies.has(trophy)) return run;
    Work w(run);
    takeTrophyIn(w, std::string(trophy));
    return w.finish();
}

RunPtr passPotion(const RunPtr& run) {
    if (!run || run->phase != Phase::Potion) return run;
    Work w(run);
    toMap(w);
    return w.finish();
}

RunPtr chooseRandomGunslinger(const RunPtr& run, int heat) {
    if (!run || run->phase != Phase::Gunslinger) return run;
    const auto& riders = tables().content->gunslingers;
    // The heat is set before the Work is made, because the Work must start from the heated run for
    // afterVault to count the right curses.
    RunPtr heated = chooseHeat(run, heat);
    Work w(heated);
    if (!riders.empty()) w.run.gunslinger = riders[static_cast<std::size_t>(w.rng.integer(static_cast<int>(riders.size())))].id;
    openBoosterIn(w);
    // The draft picks at random until it ends; the bound only guards against a draft that never ends.
    for (int pick = 0; pick < 32 && w.run.phase == Phase::Draft; ++pick) {
        std::vector<std::string> keys = offerKeys(w.run);
        if (keys.empty()) break;
        draftIn(w, keys[static_cast<std::size_t>(w.rng.integer(static_cast<int>(keys.size())))]);
    }
    // Reached with the phase still Draft if the offer had no keys or the bound ran out; the vault
    // must still get its turn.
    if (w.run.phase == Phase::Draft) toVault(w);
    if (w.run.phase == Phase::Vault) {
        std::vector<std::string> keys = offerKeys(w.run);
        // The draw needs a size above zero, which holds because toVault opens the vault with a
        // trophy on offer.
        takeTrophyIn(w, keys[static_cast<std::size_t>(w.rng.integer(static_cast<int>(keys.size())))]);
    }
    // The ride may stand in Potion here, so this moves it on to the map, and the next line drops
    // the cursed keys the potion had on offer.
    toMap(w);
    w.run.offer = Offer{};
    return w.finish();
}

}  // namespace rules
