// The rules that hold between documents, tested once everything up to the soundtrack is read. Every
// failure is collected, in this order, so one start-up shows the whole list.
#include <algorithm>

#include <fmt/format.h>

#include "src/content/document.h"

namespace content {

namespace {

// The ids that ambience and music entries are checked against. `MOOD_LIST` repeats them as text
// for the messages, so the two must change together.
constexpr std::string_view MOODS[] = {"title", "practice", "church", "map", "fight", "herd", "devil"};
constexpr std::string_view MOOD_LIST = "title, practice, church, map, fight, herd, devil";

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : ", ") + id;
    return out;
}

bool mentions(const std::vector<CharmWord>& words, std::string_view placeholder) {
    return std::any_of(words.begin(), words.end(),
                       [&](const CharmWord& w) { return w.text.find(placeholder) != std::string::npos; });
}
bool mentions(const std::vector<TrophyWord>& words, std::string_view placeholder) {
    return std::any_of(words.begin(), words.end(),
                       [&](const TrophyWord& w) { return w.text.find(placeholder) != std::string::npos; });
}

}  // namespace

// Returns an empty list when every rule holds. No failure ends the run, so each check must cope
// with what an earlier one has already found wrong, such as an empty table or an unknown id.
std::vector<std::string> crossCheck(const Content& c, const Present& present) {
    std::vector<std::string> out;
    // "<what>: unknown <noun> \"<value>\" (known: <ids>)" when a given reference is not in its table.
    auto known = [&](const std::optional<std::string>& value, const auto& table, std::string_view what, std::string_view noun) {
        // A reference that is not given passes; where one is required, a separate check has to say
        // so. The message lists the table's ids, so a misspelling can be put right from it alone.
        if (value && !table.has(*value)) {
            out.push_back(fmt::format("{}: unknown {} \"{}\" (known: {})", what, noun, *value, joined(table.ids())));
        }
    };

    for (const SymbolDef& s : c.symbols) {
        known(s.suit, c.suits, fmt::format("symbol \"{}\"", s.id), "suit");
        known(s.rarity, c.rarities, fmt::format("symbol \"{}\"", s.id), "rarity");
        known(s.fires, c.symbols, fmt::format("symbol \"{}\" fires", s.id), "symbol");
    }

    for (const CharmDef& ch : c.charms) {
        std::string who = fmt::format("charm \"{}\"", ch.id);
        known(ch.suit, c.suits, who, "suit");
        known(ch.rarity, c.rarities, who, "rarity");
        known(ch.symbol, c.symbols, who + " symbol=", "symbol");
        known(ch.pair, c.suits, who + " pair=", "suit");
        // The placeholder can only be filled from the charm's own field. A pair that is given but
        // unknown is reported above and not a second time here.
        if (!ch.pair && mentions(ch.words, "{pair}")) out.push_back(who + ": a word needs pair= on the charm");
        if (!ch.suit && mentions(ch.words, "{suit}")) out.push_back(who + ": a word needs suit= on the charm");
    }

    for (const OutlawDef& o : c.outlaws) {
        known(o.corruption, c.symbols, fmt::format("outlaw \"{}\" corruption", o.id), "symbol");
        // Tested apart from the references, because an outlaw with a valid corruption symbol can
        // still have no turns.
        if (o.turns.empty()) {
            out.push_back(fmt::format("outlaw \"{}\": needs at least one turn (an outlaw word inside its braces)", o.id));
        }
    }

    if (c.outlaws.empty()) out.push_back("content/outlaws.kdl: no outlaws");
    if (c.herds.empty()) out.push_back("content/stampede.kdl: needs a herd");
    if (c.coins.empty()) out.push_back("content/stampede.kdl: needs a coin");
    for (const CoinDef& k : c.coins) {
        // Either one is enough; only a coin with both at zero is reported.
        if (k.value == 0 && k.pays == 0) out.push_back(fmt::format("content/stampede.kdl: coin \"{}\" needs value= or pays=", k.id));
    }

    for (const TrophyDef& t : c.trophies) {
        std::string who = fmt::format("trophy \"{}\"", t.id);
        known(t.token, c.symbols, who + " token", "symbol");
        known(t.suit, c.suits, who, "suit");
        known(t.pair, c.suits, who + " pair=", "suit");
        bool wilds = std::any_of(t.rigWords.begin(), t.rigWords.end(), [](const RigWord& w) { return w.id == RigWordId::Wilds; });
        // An unknown token has been reported above, so this catches only a missing one.
        if (wilds && !t.token) out.push_back(who + ": a wilds word needs token= on the trophy");
        if (!t.suit && mentions(t.words, "{suit}")) out.push_back(who + ": a word needs suit= on the trophy");
        // Trophies and charms are separate tables, so neither can notice by itself that the other
        // uses the same id.
        if (c.charms.has(t.id)) out.push_back(who + ": a charm has that id too");
    }

    if (c.trophies.size() < 2) out.push_back("content/trophies.kdl: the vault needs at least two trophies");
    if (c.places.empty()) out.push_back("content/places.kdl: no places");

    for (const PlaceDef& p : c.places) {
        known(p.rarity, c.rarities, fmt::format("place \"{}\"", p.id), "rarity");
        known(p.curse, c.symbols, fmt::format("place \"{}\" curse", p.id), "symbol");
        bool curses = std::any_of(p.words.begin(), p.words.end(), [](const RiskWord& w) { return w.id == RiskWordId::Curse; });
        // Needed beside the lookup above, which lets a place without a curse pass.
        if (curses && !p.curse) out.push_back(fmt::format("place \"{}\": a curse word needs curse= on the place", p.id));
    }

    // How many places a fork offers. It sets both the fewest safe places and the number of chances
    // in each risky fork further down.
    constexpr std::size_t FORK_SIZE = 2;
    auto safe = static_cast<std::size_t>(std::count_if(c.places.begin(), c.places.end(), [](const PlaceDef& p) { return !p.risky; }));
    if (safe < FORK_SIZE) {
        out.push_back(fmt::format("content/places.kdl: a safe fork needs {} safe places ({}); give more no risk words", FORK_SIZE, safe));
    }

    // A gap bears the id of the outlaw before it, so the last outlaw may not have one. With
    // outlaws a, b and c, gaps a and b are right, while gap c or an unknown id is reported.
    for (const GapDef& g : c.gaps) {
        const OutlawDef* o = c.outlaws.find(g.id);
        if (!o || o->index + 1 >= c.outlaws.size()) {
            out.push_back(fmt::format("content/trail.kdl: gap \"{}\": not an outlaw with one after them", g.id));
        }
    }
    // The other direction: each outlaw but the last needs a gap. Written as i + 1 < size because
    // size - 1 would wrap round to a huge number for an empty list.
    for (std::size_t i = 0; i + 1 < c.outlaws.size(); ++i) {
        if (!c.gaps.has(c.outlaws[i].id)) out.push_back(fmt::format("content/trail.kdl: no gap \"{}\"", c.outlaws[i].id));
    }
    for (const GapDef& g : c.gaps) {
        for (std::size_t f = 0; f < g.risky.size(); ++f) {
            if (g.risky[f].size() != FORK_SIZE) {
                // Forks are counted from 1 in the message, so index 0 is reported as fork 1.
                out.push_back(fmt::format("content/trail.kdl: gap \"{}\" risky= fork {}: needs {} chances, one a place ({})",
                                          g.id, f + 1, FORK_SIZE, g.risky[f].size()));
            }
        }
        // A max below 1 counts as 1, which also keeps a negative number from turning into a huge
        // unsigned one. With max 0, one listed fork passes and two are reported; with max 3, the
        // fourth is too many.
        if (g.risky.size() > static_cast<std::size_t>(std::max(1, g.max))) {
            out.push_back(fmt::format("content/trail.kdl: gap \"{}\": risky= lists {} forks, but it has at most {}", g.id,
                                      g.risky.size(), g.max));
        }
    }

    // An empty symbol table fails here too, since none_of is true when there is nothing to test.
    if (std::none_of(c.symbols.begin(), c.symbols.end(), [](const SymbolDef& s) { return s.start > 0; })) {
        out.push_back("content/symbols.kdl: the starting bag is empty (give a symbol start=)");
    }

    for (const SongDef& s : c.songs) {
        for (const TrackDef& t : s.tracks) {
            // A track's sound is a plain string, so it is wrapped to fit the lookup and is
            // therefore always checked, even when empty.
            known(std::optional<std::string>(t.sound), c.sounds, fmt::format("song \"{}\" track", s.id), "sound");
        }
    }
    for (const CheerDef& h : c.cheers) {
        known(h.sound, c.sounds, fmt::format("cheer \"{}\" sound=", h.id), "sound");
        known(h.voice, c.sounds, fmt::format("cheer \"{}\" voice=", h.id), "sound");
    }

    if (const RestDef* rest = c.rests.find("announcer"); !rest) {
        out.push_back("content/cheers.kdl: no rest \"announcer\"");
    } else if (rest->max < rest->min) {
        // Reached only when the rest was found, so the pointer is not null; equal min and max are
        // allowed.
        out.push_back("content/cheers.kdl: rest \"announcer\" max= is under min=");
    }

    for (const AmbienceDef& a : c.ambiences) {
        std::string_view mood = a.id;
        // A mood may have a second ambience for its quiet form: "church-quiet" is checked as
        // "church". The length is tested first because size - 6 would wrap for a shorter id. Only
        // the view is shortened, so the message still shows the full id.
        if (mood.size() >= 6 && mood.substr(mood.size() - 6) == "-quiet") mood.remove_suffix(6);
        if (std::find(std::begin(MOODS), std::end(MOODS), mood) == std::end(MOODS)) {
            out.push_back(fmt::format("content/sounds.kdl: ambience for an unknown mood \"{}\" (moods: {})", a.id, MOOD_LIST));
        }
        for (const std::string& far : a.far) {
            known(std::optional<std::string>(far), c.sounds, fmt::format("ambience \"{}\" far=", a.id), "sound");
        }
        known(a.bed, c.sounds, fmt::format("ambience \"{}\" bed=", a.id), "sound");
    }

    // Music is demanded only when the soundtrack document is present; without it, missing moods
    // are no failure.
    if (present.has("kdl:content/soundtrack.kdl")) {
        for (std::string_view mood : MOODS) {
            if (!c.music.has(mood)) out.push_back(fmt::format("content/soundtrack.kdl: no music for the {} mood", mood));
        }
    }

    // Compares text, not numbers, so "01" does not pass for "1". One skipped level also shifts
    // those after it: ids 1, 3, 4 give two failures, expecting 2 and then 3.
    for (std::size_t i = 0; i < c.heats.size(); ++i) {
        if (c.heats[i].id != std::to_string(i + 1)) {
            out.push_back(fmt::format("heat \"{}\": levels run 1, 2, 3... in order (expected \"{}\")", c.heats[i].id, i + 1));
        }
    }
    return out;
}

}  // namespace content
