// The bot's way along the trail: the opening, which place of a fork it rides to, what it takes there,
// and the wheel. The greedy bot ranks places and offers by a fixed table; the random one draws every
// choice from its own generator.
#include "src/rules/bot.h"

#include <fmt/format.h>

#include "src/rules/work.h"

namespace rules {

namespace {

// How much the greedy bot wants each place: a bigger machine and a cleaner bag first.
constexpr std::pair<std::string_view, int> PLACE_TASTE[] = {
    {"dynamite-shack", 9}, {"wheelwright", 9}, {"undertaker", 8}, {"cemetery", 7}, {"blacksmith", 7},
    {"general-store", 6}, {"outlaw-hideout", 6}, {"crossroads", 5}, {"trading-post", 5}, {"stagecoach-holdup", 5},
    {"bank", 4}, {"train-robbery", 4}, {"bounty-board", 4}, {"wishing-well", 3}, {"medicine-show", 3},
    {"unmarked-door", 3}, {"fortune-teller", 2}, {"cursed-mine", 2}, {"strangers-bargain", 1},
};

int taste(std::string_view place) {
    for (const auto& [id, score] : PLACE_TASTE) if (id == place) return score;
    // A place missing from the table scores 3, level with the unmarked door and above the fortune
    // teller.
    return 3;
}

// An offer entry's worth to the greedy bot: the rarer the better; junk and curses never.
int worth(std::string_view key) {
    const content::Content& c = *tables().content;
    // The key is tried as a charm id first and as a symbol key second. Anything else, such as an
    // unknown id, is worth 0.
    if (const auto* ch = c.charms.find(key)) {
        const auto* r = c.rarities.find(ch->rarity);
        return r ? static_cast<int>(r->rank) : 0;
    }
    OfferKey k = splitKey(key);
    if (const SymbolInfo* s = tables().find(k.kind)) {
        // The -10 is only a rank below the others: choose still returns such an entry when the
        // offer holds nothing else.
        if (s->def->junk || s->cursed) return -10;
        // Doubling the rank lets the tier break ties within a rarity without outdoing the next
        // one: rank 2 at tier 1 is 5, rank 3 at tier 0 is 6.
        return s->rarityRank * 2 + k.tier;
    }
    return 0;
}

std::string choose(const std::vector<std::string>& options, Policy policy, Rng& choices, int (*score)(std::string_view)) {
    // No options gives an empty string and uses no random number.
    if (options.empty()) return {};
    if (policy == Policy::Random) return options[static_cast<std::size_t>(choices.integer(static_cast<int>(options.size())))];
    std::size_t best = 0;
    for (std::size_t i = 1; i < options.size(); ++i) {
        // The strict comparison keeps the earliest of equal options, so the greedy bot's pick
        // depends on the order of the list and never on the generator.
        if (score(options[i]) > score(options[best])) best = i;
    }
    return options[best];
}

// A symbol the bot would rather not carry: Dust and curses.
std::optional<int> junkUid(const Run& run) {
    for (const SymbolInstance& s : *run.bag) {
        const SymbolInfo& info = tables().info(s.def);
        if (info.dust || info.cursed) return s.uid;
    }
    return std::nullopt;
}

// A refused action comes back as the same pointer, and rideRun takes an unchanged run as the sign
// to stop.
BotStep step(const RunPtr& run, RunPtr next, std::string did) { return {next == run ? run : std::move(next), std::move(did), {}}; }

BotStep inPlace(const RunPtr& run, Policy policy, Rng& choices) {
    const Run& r = *run;
    const content::PlaceDef* place = tables().content->places.find(r.place.value_or(""));
    std::vector<std::string> offer = offerKeys(r);
    // A pending swap is answered before the place is looked at, so the bot does not reach for
    // another offer while one waits.
    if (auto pending = pendingSwap(r)) {
        // Greedy keeps what it holds except at a barter, where the trade was chosen already.
        if (place && place->kind == content::PlaceKind::Barter) {
            std::vector<std::string> drops = barterDrops(r);
            for (const std::string& c : *r.charms) {
                // The first held charm that is not among the drops is given. If every held charm
                // is among them, the general rule below decides.
                if (std::find(drops.begin(), drops.end(), c) == drops.end()) return step(run, swapCharm(run, c), "give " + c);
            }
        }
        // The policy is tested first, so the greedy bot draws nothing here and goes on to cancel
        // the swap. The random bot gives something up half the time.
        if (policy == Policy::Random && choices.integer(2) == 0) {
            // A trophy is given only for a trophy. Otherwise the first held charm goes, or an
            // empty key when there is none.
            std::string give = r.trophy && tables().content->trophies.has(*pending) ? *r.trophy : r.charms->empty() ? "" : r.charms->front();
            return step(run, swapCharm(run, give), "give " + give);
        }
        return step(run, cancelSwap(run), "keep");
    }
    if (!place) return step(run, leavePlace(run), "leave");
    using K = content::PlaceKind;
    switch (place->kind) {
        case K::Symbol:
            if (!offer.empty()) return step(run, openSymbolPack(run), "open");
            break;
        case K::Cut:
            if (cutsLeft(r) > 0) {
                // One symbol is buried per step. When no cuts or no unwanted symbols are left, the
                // bot leaves.
                if (auto uid = junkUid(r)) return step(run, cutSymbol(run, *uid), fmt::format("bury {}", *uid));
            }
            break;
        case K::Barter:
            // A greedy bot that holds a trophy skips the barter and leaves.
            if (r.trophy && policy == Policy::Greedy) break;
            [[fallthrough]];
        default:
            if (!offer.empty()) {
                std::string key = choose(offer, policy, choices, worth);
                RunPtr next = takeOffer(run, key);
                // A refused take falls through to leaving. Returning the unchanged run instead
                // would end the whole ride in rideRun.
                if (next != run) return step(run, next, "take " + key);
            }
            break;
    }
    return step(run, leavePlace(run), "leave");
}

}  // namespace

// Each call makes at most one move for the phase the run is in, and a phase not handled here gives
// nullopt.
std::optional<BotStep> trailStep(const RunPtr& run, Policy policy, Rng& choices) {
    const Run& r = *run;
    const Phase phase = r.phase;
    if (phase == Phase::Gunslinger) return step(run, chooseGunslinger(run, r.gunslinger, r.heat), "ride " + r.gunslinger);
    if (phase == Phase::Church) return step(run, leaveChurch(run, true), "church");
    if (phase == Phase::Booster) return step(run, openBooster(run), "booster");
    if (phase == Phase::Draft) {
        std::string id = choose(offerKeys(r), policy, choices, worth);
        return step(run, draftCharm(run, id), "draft " + id);
    }
    if (phase == Phase::Vault) {
        // Every trophy scores 0, so the greedy bot takes the first one offered, while the random
        // bot still draws.
        std::string id = choose(offerKeys(r), policy, choices, [](std::string_view) { return 0; });
        return step(run, takeTrophy(run, id), "trophy " + id);
    }
    if (phase == Phase::Potion) return step(run, passPotion(run), "potion");
    // The wheel takes separate steps: it is spun while it has not landed and settled once it has.
    if (phase == Phase::Wheel) return r.wheel && r.wheel->landed ? step(run, settleWheel(run), "settle") : step(run, spinWheel(run), "wheel");
    if (phase == Phase::Place) return inPlace(run, policy, choices);
    if (phase == Phase::Map) {
        if (r.removals > 0) {
            if (auto uid = junkUid(r)) {
                RunPtr next = cutSymbol(run, *uid);
                // If the cut is refused the bot rides on, so removals it cannot use do not stall
                // it on the map.
                if (next != run) return step(run, next, fmt::format("bury {}", *uid));
            }
        }
        // This comes before choosing a place, since in a finished gap forkPlaces is empty and a
        // visit would be refused.
        if (gapDone(r)) return step(run, enterFight(run), fmt::format("enter {}", r.beaten));
        std::string id = choose(forkPlaces(r), policy, choices, taste);
        return step(run, visitPlace(run, id), "visit " + id);
    }
    return std::nullopt;
}

RunPtr rideRun(RunPtr run, Policy policy, Rng& choices, int maxSteps) {
    // The run is read at once, so it must not be null. The ride ends on a win, a loss, the step
    // limit or a step that changes nothing.
    for (int i = 0; i < maxSteps && run->phase != Phase::Won && run->phase != Phase::Lost; ++i) {
        BotStep s = botStep(run, policy, choices);
        if (s.run == run) break;
        run = std::move(s.run);
    }
    return run;
}

}  // namespace rules
