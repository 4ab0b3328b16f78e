// A canonical text of a run and its 64-bit FNV-1a digest: the same seed and actions must give the same
// digest natively and in the page, every uid included.
#include <charconv>

#include <fmt/format.h>

#include "src/rules/bot.h"
#include "src/rules/event_json.h"
#include "src/rules/place_json.h"
#include "src/rules/work.h"

namespace rules {

namespace {

// Writes a line such as "held=0,2". An empty list still gets its name and line, so the lines after
// it keep their places.
void ints(std::string& out, const char* name, const std::vector<int>& v) {
    out += name;
    out += '=';
    for (std::size_t i = 0; i < v.size(); ++i) fmt::format_to(std::back_inserter(out), "{}{}", i ? "," : "", v[i]);
    out += '\n';
}

// Ends without a separator; callers add their own, a space in the bag and grid, a comma among the
// pins.
void instance(std::string& out, const SymbolInstance& s) {
    fmt::format_to(std::back_inserter(out), "{}:{}:{}:{}:{}:{}", s.uid, s.kind(), s.bonus, s.used, s.tier, s.coinValue);
}

// Serves both the finished turns and the one still open. A hit or a reply that did not happen
// writes nothing, and the words "hit" and "reply" mark those that did.
void turn(std::string& out, const TurnRecord& t) {
    fmt::format_to(std::back_inserter(out), "turn {} before {} {} {} after {} {} {} max {}\n", t.turn, t.before.coins, t.before.hp,
                   t.before.bounty, t.after.coins, t.after.hp, t.after.bounty, t.maxHp);
    for (const Play& p : t.plays) {
        out += " play";
        for (int c : p.path) fmt::format_to(std::back_inserter(out), " {}", c);
        for (const SlotValue& v : p.slots) fmt::format_to(std::back_inserter(out), " [{} {} {} {} {}]", v.slot, v.shoot, v.guard, v.pays, v.hex);
        fmt::format_to(std::back_inserter(out), " extra {} {} {}", p.extra.shoot, p.extra.guard, p.extra.pays);
        if (p.hit) fmt::format_to(std::back_inserter(out), " hit {} {} {} {}", p.hit->shot, p.hit->open, p.hit->blocked, p.hit->damage);
        out += '\n';
    }
    if (t.reply) {
        fmt::format_to(std::back_inserter(out), " reply {} | {} {} {} {} {}", t.reply->text, t.reply->stole, t.reply->blocked,
                       t.reply->healed, t.reply->reflected, t.reply->spare);
        for (const Did& d : t.reply->did) fmt::format_to(std::back_inserter(out), " {}:{}", d.move, d.n);
        out += '\n';
    }
    out += " coins";
    for (const LedgerEntry& e : t.coins) fmt::format_to(std::back_inserter(out), " {}:{}", e.id, e.n);
    out += '\n';
}

}  // namespace

// Writes the run in a set order of names and values. Reordering, renaming or adding a field
// changes the digest of every run, and a field that is not written here can differ without the
// digest showing it. Bag, grid, fight and events are read without a null check, so they must be
// set.
std::string canonical(const Run& run) {
    std::string out;
    // The format string is tied to the argument types, so a placeholder without a matching
    // argument is caught when compiling rather than in a run.
    auto line = [&]<class... A>(fmt::format_string<A...> f, A&&... a) {
        fmt::format_to(std::back_inserter(out), f, std::forward<A>(a)...);
        out += '\n';
    };
    line("seed={} origin={} gunslinger={} phase={} practice={} heat={} trophy={}", run.seed, run.origin, run.gunslinger, phaseName(run.phase),
         run.practice, run.heat, run.trophy.value_or("-"));
    line("coins={} bet={} charge={} tokens={} reels={} rows={} beaten={} nextUid={}", run.coins, run.bet, run.charge, run.tokens,
         run.reels, run.rows, run.beaten, run.nextUid);
    line("removals={} burnt={} sawn={} lastStand={} spins={} bestHit={}", run.removals, run.burnt, run.sawn, run.lastStand, run.spins,
         run.bestHit);
    line("deals={} {} {} {} {} {} omen={} {} {}", run.deals.blankPct, run.deals.spinTax, run.deals.haunt, run.deals.income, run.deals.rage,
         run.deals.jams, run.omen.hardPct, run.omen.rage, run.omen.bountyX);
    out += "bag=";
    // The order of the bag counts: the same symbols in another order give another text.
    for (const SymbolInstance& s : *run.bag) {
        instance(out, s);
        out += ' ';
    }
    out += "\ngrid=";
    for (const Cell& c : *run.grid) {
        if (c) instance(out, *c);
        else out += '-';
        out += ' ';
    }
    out += '\n';
    out += "charms=";
    // A null list and an empty one both read "charms=", so the digest does not tell them apart.
    if (run.charms) for (const auto& c : *run.charms) out += c + ",";
    out += '\n';
    ints(out, "held", run.held);
    ints(out, "forks", run.forks);
    out += "route=";
    for (const auto& r : run.route) out += r + ",";
    out += "\ntrail=";
    if (run.trail) {
        // Each place ends in a slash and each fork in a comma: a fork of a and b followed by one
        // of c reads "a/b/,c/,". That keeps the borders between forks visible.
        for (const auto& fork : *run.trail) {
            for (const auto& p : fork) out += p + "/";
            out += ',';
        }
    }
    out += "\nplace=" + run.place.value_or("-") + " offer=" + offerJson(run.offer).dump() + " state=" + placeStateJson(run.placeState).dump();
    out += "\nlocked=";
    for (const auto& l : run.locked) out += l + ",";
    out += "\nplayed=";
    // Written in the container's own order, so equal digests depend on equal runs being walked in
    // the same order.
    for (const auto& [k, v] : run.played) fmt::format_to(std::back_inserter(out), "{}:{},", k, v);
    out += '\n';
    const Fight& f = *run.fight;
    line("fight outlaw={} hp={}/{} fury={} turn={} rage={} enraged={} dozing={} tax={} blinding={} snubbing={} snub={}", f.outlaw, f.hp,
         f.maxHp, f.fury, f.turn, f.rage, f.enraged, f.dozing, f.tax, f.blinding, f.snubbing, f.snub);
    line("respins={} free={} primed={} bountyX={} spun={} switches={} nudges={} holds={} rerolls={} herded={} armor={} rebate={} second={}",
         f.respins, f.freeSpins, f.primed, f.bountyX, f.spun, f.switches, f.nudges, f.holds, f.rerolls, f.herded, f.armor, f.rebate,
         f.second);
    line("combo={} {} {} {} {} {} echo={} {} {} wheeled={} turnedAway={} reload={}", f.combo.step, f.combo.guard, f.combo.braced,
         f.combo.attack, f.combo.coins, f.combo.weakness, f.echo.shoot, f.echo.guard, f.echo.pays, f.wheeled, f.turnedAway,
         f.gaugeReload);
    ints(out, "hearts", f.hearts);
    ints(out, "blind", f.blind);
    ints(out, "nudged", f.nudged);
    ints(out, "broken", f.broken);
    ints(out, "spent", f.spent);
    ints(out, "playedWilds", f.playedWilds);
    ints(out, "gaugeBlanks", f.gaugeBlanks);
    out += "veins=";
    for (const auto& [k, v] : f.veins) fmt::format_to(std::back_inserter(out), "{}:{},", k, v);
    out += "\nbuffs=";
    for (const auto& [k, v] : f.buffs) fmt::format_to(std::back_inserter(out), "{}:{},", k, v);
    out += "\npins=";
    for (const Pin& p : f.pins) {
        fmt::format_to(std::back_inserter(out), "{}:{}:", p.slot, p.left);
        instance(out, p.sym);
        out += ',';
    }
    out += '\n';
    if (f.log) for (const TurnRecord& t : *f.log) turn(out, t);
    // The open turn gets the word "draft" in front, so it cannot read as one more finished turn of
    // the log.
    if (f.draft) {
        out += "draft ";
        turn(out, *f.draft);
    }
    if (run.fights) {
        for (const FinishedFight& ff : *run.fights) {
            // Of a finished fight's turns only the number goes in. An amount that was not set
            // reads 0, the same as one that was set to 0.
            line("won fight {} reward={} bounty={} interest={} turns={}", ff.outlaw, ff.reward.value_or(0), ff.bounty.value_or(0),
                 ff.interest.value_or(0), ff.turns ? ff.turns->size() : 0);
        }
    }
    // The paths are told by their count alone; the cells in them do not reach the digest.
    if (run.gaugeRound) line("gauge index={} lull={} paths={}", run.gaugeRound->index, run.gaugeRound->lull, run.gaugeRound->paths.size());
    if (run.wheel) {
        // Wedges go in as a count, and a wheel that has not landed reads -1, which sets it apart
        // from one landed on wedge 0.
        line("wheel coins={} price={} wedges={} landed={}", run.wheel->coins, run.wheel->price, run.wheel->wedges.size(),
             run.wheel->landed.value_or(-1));
        ints(out, "lucky", run.wheel->lucky);
    }
    bonusCanonical(out, run);
    out += "events=";
    // The type's name stands before the fields because the JSON does not carry it. The library's
    // plain json type sorts object keys, so the order in which the fields are listed there does
    // not alter the text.
    for (const RunEvent& e : *run.events) out += std::string(eventName(e.type)) + eventFieldsJson(e).dump() + ";";
    out += '\n';
    return out;
}

std::uint64_t digest(const Run& run) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Taken as unsigned char so that bytes above 127 are not sign-extended before the xor. The xor
    // comes before the multiplication, which is what makes it FNV-1a, and the product wraps at 64
    // bits by design of the unsigned type.
    for (unsigned char c : canonical(run)) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

namespace {

// The words are views into the given text, which must outlive them. Runs of blanks give no empty
// words: "seed 7", a line break and "spin" make three words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || s[j] == '\n' || s[j] == '\t' || s[j] == '\r')) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word must be a number: "-3" is read, while "12a", "+3", an empty word and a value too
// large for long long give nothing.
std::optional<long long> number(std::string_view s) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Reads "0,4,8" as three cells. A piece that is not a number is dropped, so "0,x,8" gives 0 and 8,
// and an empty text gives an empty path.
Path cells(std::string_view s) {
    Path p;
    std::size_t i = 0;
    // Running up to and including the size lets the piece after a final comma be looked at; the
    // step past j then ends the loop.
    while (i <= s.size()) {
        std::size_t j = s.find(',', i);
        if (j == std::string_view::npos) j = s.size();
        if (auto n = number(s.substr(i, j - i))) p.push_back(static_cast<int>(*n));
        i = j + 1;
    }
    return p;
}

}  // namespace

// Plays commands such as "seed 7 heat 2 fight 0 spin fire best" and returns the digest as 16 hex
// digits. Words it does not know are passed over, and so are actions the rules refuse.
std::string playScript(std::string_view script) {
    std::vector<std::string_view> w = words(script);
    std::int32_t seed = 1;
    int heat = 0;
    RunPtr run;
    Rng choices{0};
    // The run is made at the first action, so seed and heat count only when they come before it;
    // later ones change the variables but not the run. The bot's generator is seeded at the same
    // moment.
    auto ensure = [&] {
        if (!run) {
            run = newRun(seed, heat);
            choices = Rng{seed};
        }
    };
    auto arg = [&](std::size_t& i) -> std::optional<long long> {
        if (i + 1 >= w.size()) return std::nullopt;
        auto n = number(w[i + 1]);
        // The position moves on only past a number. Otherwise the next word is still read as a
        // command: "auto spin" takes one bot action and then spins.
        if (n) ++i;
        return n;
    };
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::string_view word = w[i];
        if (word == "seed") {
            if (auto n = arg(i)) seed = static_cast<std::int32_t>(*n);
        } else if (word == "heat") {
            if (auto n = arg(i)) heat = static_cast<int>(*n);
        } else if (word == "fight") {
            ensure();
            if (auto n = arg(i)) run = enterFightAt(run, static_cast<int>(*n));
        } else if (word == "spin") {
            ensure();
            run = spin(run);
        } else if (word == "respin") {
            ensure();
            run = respin(run);
        } else if (word == "fire") {
            ensure();
            if (i + 1 < w.size() && w[i + 1] == "best") {
                ++i;
                // When no line is worth firing the run stays as it is, and the script goes on with
                // the word after "best".
                if (auto p = greedyLine(*run)) run = fireLine(run, *p);
            } else if (i + 1 < w.size()) {
                // Whatever word follows is used up as the line, and the rules decide on the cells
                // read from it.
                run = fireLine(run, cells(w[++i]));
            }
        } else if (word == "hold" || word == "nudge" || word == "reroll" || word == "wild" || word == "bet") {
            ensure();
            auto n = arg(i);
            // Without a number the command does nothing, though the run has been started by then.
            if (!n) continue;
            int v = static_cast<int>(*n);
            run = word == "hold" ? holdReel(run, v) : word == "nudge" ? nudgeReel(run, v) : word == "reroll" ? rerollReel(run, v)
                                     : word == "wild" ? dropWildCard(run, v) : switchBet(run, v);
        } else if (word == "gauge") {
            ensure();
            run = fireGauge(run);
        } else if (word == "auto") {
            ensure();
            auto n = arg(i);
            // "auto" alone takes one action, "auto 20" up to twenty; a run that comes back
            // unchanged ends it early.
            for (long long k = 0; k < n.value_or(1); ++k) {
                BotStep s = botStep(run, Policy::Greedy, choices);
                if (s.run == run) break;
                run = s.run;
            }
        }
    }
    // A script with no action at all still has a digest, that of the new run for its seed and
    // heat.
    ensure();
    return fmt::format("{:016x}", digest(*run));
}

}  // namespace rules
