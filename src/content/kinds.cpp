// The record description of every node kind: which properties it takes, of what type and range, with
// which defaults, and how its children are read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "src/content/document.h"

namespace content {

namespace {

using Choices = std::span<const std::string_view>;

// Two readers share this list: a gunslinger's bonus= must be one of these names, and so must the
// id of a bonusmetric node. A new bonus has to be added here before either document can name it.
constexpr std::string_view BONUSES[] = {"stampede", "buffalo-jump", "buffalo-hunt", "buffalo-blast", "buffalo-spin",
                                        "gold-rush", "quick-draw", "big-sky", "drop"};
constexpr std::string_view GUNSLINGERS[] = {"cowboy", "scout", "trapper", "powderman", "croupier",
                                            "prospector", "sheriff", "rancher", "vaquero"};
constexpr std::string_view SHAPES[] = {"round", "sun", "badge", "clover", "shield", "bare", "star", "square",
                                       "triangle", "pentagon", "spade", "club", "heart", "diamond", "crosshair", "bullet"};
// readSuits turns these names into Stat values with a chain of comparisons whose last arm is Pays.
// A fourth name added here without a new arm there would quietly be read as Pays.
constexpr std::string_view STATS[] = {"shoot", "guard", "pays"};
constexpr std::string_view MARKS[] = {"center", "coins", "poster", "intent", "spin", "reels", "bag", "ledger", "charge"};
// The steps in readPractice tie four of these to at=: "spin" and "cut" need at="spin <n>", "line"
// and "fire" need at="line <n>". A "tap" step goes with any at=, and it is the one kind that may
// carry a gift.
constexpr std::string_view WAITS[] = {"tap", "spin", "line", "fire", "cut"};
// The order matters: readPlaces casts a name's position in this list straight to PlaceKind, so
// "symbol" becomes value 0 and "charm" value 1. Keep the list and the enum in step when adding,
// removing or moving an entry.
constexpr std::string_view DOES[] = {"symbol", "charm", "upgrade", "cut", "row", "reel", "coins", "machine", "grow",
                                     "trophy", "duel", "level-all", "bounty", "income", "double", "transmute",
                                     "forge", "barter", "mystery"};
constexpr std::string_view SPACES[] = {"room", "canyon", "hall"};
// Sharps are the one spelling accepted for the black keys, so key="A#" passes and key="Bb" is
// refused. These are bare note names without an octave; the steps of a song's bars are checked by
// noteHz instead.
constexpr std::string_view NOTES[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::string_view WAVES[] = {"sine", "square", "sawtooth", "triangle"};
constexpr std::string_view FILTERS[] = {"lowpass", "bandpass", "highpass"};
constexpr std::string_view MOODS[] = {"title", "practice", "church", "map", "fight", "herd", "devil"};
// The same moods as MOODS, joined by hand for the error message in readMusic. Nothing ties the two
// together, so a change to one needs the same change in the other.
constexpr std::string_view MOOD_LIST = "title, practice, church, map, fight, herd, devil";

// Splits at any run of whitespace and drops empty pieces, so " a  b " gives "a" and "b", and a
// blank string gives an empty list. The pieces are copies and stay valid after the text they came
// from is gone.
std::vector<std::string> splitSpace(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // After trailing whitespace the skip above leaves i at the end, so j equals i and there is
        // no word to add. Without this test "a " would yield an extra empty word.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// False for an empty string, which lets callers look at front() right after it. It sets no limit
// on length, so a caller that converts the digits to an int has to bound their number itself.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The parameter is an unsigned char because isalnum is undefined for negative values, which a
// plain char holding a non-ASCII byte can be.
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; }

// An unsigned decimal with an optional fraction: 8, 0.5.
bool isDecimal(std::string_view s) {
    // Digits are required on both sides of the dot, so ".5" and "5." fail. "1.2.3" fails too,
    // because the part after the first dot still holds one. Signs and exponents are refused, so
    // whatever passes is zero or more.
    std::size_t dot = s.find('.');
    if (dot == std::string_view::npos) return allDigits(s);
    return allDigits(s.substr(0, dot)) && allDigits(s.substr(dot + 1));
}

// "low..high" split in two, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> splitRange(std::string_view s) {
    // Splits at the first "..", so "0.5..2" gives "0.5" and "2". Either half may be empty or not a
    // number: "..3" splits into "" and "3", and the callers check both halves. The halves are
    // views into s and must not outlive it.
    std::size_t at = s.find("..");
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{s.substr(0, at), s.substr(at + 2)};
}

// strtod needs a terminated string, which a view doesn't promise, hence the copy. Text that isn't
// a number comes back as 0 with no sign of failure, so callers check it with isDecimal first.
double toNumber(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

// The id must be one of a list: an issue at "id" otherwise.
void idOneOf(NodeReader& r, Choices choices) {
    // Fetches the id from the reader itself, so the caller's own copy plays no part. A wrong id is
    // recorded as an issue and reading goes on, so the caller still fills in the rest of the
    // record.
    std::string id = r.id();
    if (std::find(choices.begin(), choices.end(), id) != choices.end()) return;
    std::string list;
    for (std::size_t i = 0; i < choices.size(); ++i) list += (i ? ", " : "") + fmt::format("\"{}\"", choices[i]);
    r.fail("id", fmt::format("expected one of {}, found \"{}\"", list, id));
}

// For word types with a `text` member whose maker takes just an id and its numbers. The wrapper
// calls the maker and then moves the text in, so the makers need not know about text. The function
// pointer is captured by value.
template <class Id, class W>
std::vector<W> plainWords(NodeReader& r, std::span<const WordRow<Id>> rows, std::string_view kind, bool texted,
                          W (*make)(Id, std::span<const double>)) {
    WordTable<Id> table{rows, kind, texted};
    return readWordList<W>(r, table, [make](Id id, const std::vector<double>& args, std::string text) {
        W word = make(id, args);
        word.text = std::move(text);
        return word;
    });
}
// The looser form of plainWords: `make` receives the id, the numbers and the text, and decides
// what to do with each. It suits a word type such as Move, which has no text to fill.
template <class Id, class W, class Make>
std::vector<W> plainWordsOf(NodeReader& r, std::span<const WordRow<Id>> rows, std::string_view kind, bool texted, Make make) {
    WordTable<Id> table{rows, kind, texted};
    return readWordList<W>(r, table, make);
}

// Shared by outlaws, practice targets and furies, so all three take the same outlaw words. The
// table is declared without text, and the text argument is dropped.
std::vector<Move> moves(NodeReader& r) {
    return plainWordsOf<OutlawWordId, Move>(r, outlawWords(), "outlaw word", false,
                                            [](OutlawWordId id, const std::vector<double>& args, std::string) {
                                                return makeMove(id, args);
                                            });
}

// Reads what an outlaw and a practice target have in common. The flag changes two things: a target
// may leave out its hint, and it must name a bag, which is split into words. The index is left to
// readOutlaws, because targets don't get one.
OutlawDef outlawFields(NodeReader& r, bool target) {
    OutlawDef o;
    o.id = r.id();
    o.name = r.string("name");
    o.alias = r.string("alias");
    o.quip = r.string("quip");
    o.fights = r.string("fights");
    o.hint = target ? r.string("hint", "") : r.string("hint");
    o.health = r.integer("health", above(0));
    o.reward = r.integer("reward", atLeast(0), 0);
    o.bounty = r.integer("bounty", atLeast(0));
    o.corruption = r.string("corruption", "scorvane");
    if (target) o.bag = splitSpace(r.string("bag"));
    o.turns = moves(r);
    return o;
}

// Reports a child of the wrong kind at its position among the children, counted from 0. It records
// the issue and no more; the caller has to skip the child itself.
void expectChildName(NodeReader& r, std::size_t i, const kdl::Node& child, std::string_view name) {
    r.fail(fmt::format("children.{}", i), fmt::format("expected node \"{}\", found \"{}\"", name, child.name));
}

// Reads one layer and hands back through `repeat` and `every` how often it sounds and how far
// apart; readSounds turns those into separate layers. The caller has already refused names other
// than tone, noise and sample, which is why the last branch can take the rest to be a sample.
SoundLayer readLayer(NodeReader& parent, std::size_t index, const kdl::Node& child, std::vector<Issue>& issues,
                     int& repeat, double& every) {
    // Paths are given from the sound node, so a bad hz on the third layer is reported at
    // "children.2.props.hz".
    std::string prefix = fmt::format("children.{}.props.", index);
    NodeReader r(child, issues, prefix);
    SoundLayer l;
    if (!child.values.empty()) r.fail(fmt::format("children.{}", index), "takes no arguments");
    if (!child.children.empty()) r.fail(fmt::format("children.{}.children", index), "takes no children");
    if (child.name == "tone") {
        l.kind = LayerKind::Tone;
        l.wave = r.choice("wave", WAVES, "sine");
        l.hz = r.number("hz", above(0));
        l.to = r.optNumber("to", above(0));
        l.at = r.number("at", atLeast(0), 0);
        l.ms = r.number("ms", above(0));
        // The attack defaults differ by kind: 3 for a tone, 1 for noise, and a sample doesn't take
        // the property at all.
        l.attack = r.number("attack", atLeast(0), 3);
        l.volume = r.number("volume", between(0, 1));
        l.cutoff = r.optNumber("cutoff", above(0));
        l.cutoffTo = r.optNumber("cutoff-to", above(0));
        l.q = r.number("q", above(0), 1);
        l.vibratoHz = r.number("vibrato-hz", atLeast(0), 0);
        l.vibratoCents = r.number("vibrato-cents", atLeast(0), 0);
        l.detune = r.number("detune", atLeast(0), 0);
        l.tremoloHz = r.number("tremolo-hz", atLeast(0), 0);
        l.tremoloDepth = r.number("tremolo-depth", between(0, 1), 0);
        l.drive = r.number("drive", between(0, 1), 0);
    } else if (child.name == "noise") {
        l.kind = LayerKind::Noise;
        l.at = r.number("at", atLeast(0), 0);
        l.ms = r.number("ms", above(0));
        l.attack = r.number("attack", atLeast(0), 1);
        l.volume = r.number("volume", between(0, 1));
        l.filter = r.choice("filter", FILTERS, "bandpass");
        l.hz = r.number("hz", above(0));
        l.to = r.optNumber("to", above(0));
        l.q = r.number("q", above(0), 1);
        l.tremoloHz = r.number("tremolo-hz", atLeast(0), 0);
        l.tremoloDepth = r.number("tremolo-depth", between(0, 1), 0);
    } else {
        l.kind = LayerKind::Sample;
        // Stricter than splitSpace needs: names are separated by exactly one space, with none at
        // either end. The allowed characters leave out dots and slashes, so a name can't bring its
        // own extension or folder. The empty test comes first because front() and back() need a
        // character.
        auto names = [](std::string_view s) {
            if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.find("  ") != std::string_view::npos) return false;
            return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || isWordChar(c); });
        };
        auto file = r.pattern("file", names, "sample names in the page's audio/sfx/ (made from tools/audio/samples.kdl), without .wav, space-separated");
        if (file) l.files = splitSpace(*file);
        l.at = r.number("at", atLeast(0), 0);
        // A sample may be raised to twice its level, while tone and noise stop at 1. Its ms= may
        // also be left out, falling back to 400, where the other two kinds must give a length.
        l.volume = r.number("volume", between(0, 2));
        l.ms = r.number("ms", above(0), 400);
        l.rate = r.number("rate", above(0), 1);
        l.rateTo = r.optNumber("rate-to", above(0));
        l.cutoff = r.optNumber("cutoff", above(0));
        l.tuned = r.boolean("tuned", false);
    }
    // Taken for all three kinds of layer. The defaults, 1 and 0, describe a single strike at the
    // layer's own time.
    repeat = r.integer("repeat", above(0), 1);
    every = r.number("every", atLeast(0), 0);
    r.finish();
    (void)parent;
    return l;
}

}  // namespace

// Each of these readers has the same shape: it names a document and pairs a node name and a table
// in Content with a function that builds one record from one node. Here the id must come from
// GUNSLINGERS, so a new gunslinger needs an entry there as well as in the document.
void readGunslingers(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/gunslingers.kdl", {kind("gunslinger", c.gunslingers, [](NodeReader& r) {
        GunslingerDef g;
        g.id = r.id();
        idOneOf(r, GUNSLINGERS);
        g.name = r.string("name");
        g.title = r.string("title");
        g.portrait = r.string("portrait");
        g.description = r.string("description");
        g.bonus = r.choice("bonus", BONUSES);
        r.noChildren();
        return g;
    })});
}

// Holds measured figures per bonus, so the id must be a name from BONUSES. That is the same list a
// gunslinger's bonus= is checked against.
void readBonusMetrics(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/bonus-metrics.kdl", {kind("bonusmetric", c.bonusMetrics, [](NodeReader& r) {
        BonusMetricDef m;
        m.id = r.id();
        idOneOf(r, BONUSES);
        m.samples = r.integer("samples", atLeast(0));
        // The seed is taken as a raw value and copied from its whole-number field, with no range
        // applied. `v` stays in scope through the whole if chain, so the later branches can use it
        // once the first has ruled out null.
        if (const kdl::Value* v = r.take("seed"); !v) {
            r.fail("seed", "missing: expected an integer");
        } else if (v->isNumber() && v->integer) {
            m.seed = v->whole;
        } else {
            r.fail("seed", fmt::format("expected an integer, found {}", describeValue(*v)));
        }
        m.reels = r.integer("reels", between(3, 5));
        m.rows = r.integer("rows", between(3, 5));
        m.coins = r.number("coins", atLeast(0));
        m.attack = r.number("attack", atLeast(0));
        m.block = r.number("block", atLeast(0));
        m.volatility = r.number("volatility", atLeast(0));
        m.p95Coins = r.number("p95-coins", atLeast(0));
        m.maxCoins = r.number("max-coins", atLeast(0));
        m.hitRate = r.number("hit-rate", between(0, 1));
        // These three may be written as null, which means the same as leaving them out. The null
        // is taken so that it counts as read and the field stays unset; a number or an absent
        // property goes through optNumber. The pairs hold pointers into `m`, so the loop writes
        // straight to its fields.
        for (auto [name, field] : {std::pair{"scalability", &m.scalability}, std::pair{"machine-x", &m.machineX},
                                   std::pair{"bag-x", &m.bagX}}) {
            const kdl::Value* v = r.node().property(name);
            if (v && v->isNull()) {
                r.take(name);
            } else {
                *field = r.optNumber(name, atLeast(0));
            }
        }
        m.p95Value = r.optNumber("p95-value", atLeast(0));
        m.maxValue = r.optNumber("max-value", atLeast(0));
        r.noChildren();
        return m;
    })});
}

// Fills two tables from one document. readSymbols looks up suits while it reads, so this must run
// before it.
void readSuits(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/suits.kdl",
                 {kind("suit", c.suits,
                       [](NodeReader& r) {
                           SuitDef s;
                           s.id = r.id();
                           s.name = r.string("name");
                           s.paint = r.token("paint");
                           s.tile = r.token("tile");
                           s.shape = r.choice("shape", SHAPES, "round");
                           // The stat is optional, and a suit without one leaves the field empty;
                           // readSymbols then marks none of that suit's symbols as basic. Pays
                           // needs no comparison because optChoice has already limited the names
                           // to the three in STATS.
                           if (auto stat = r.optChoice("stat", STATS)) {
                               s.stat = *stat == "shoot" ? Stat::Shoot : *stat == "guard" ? Stat::Guard : Stat::Pays;
                           }
                           s.ink = r.optToken("ink");
                           r.noChildren();
                           return s;
                       }),
                  kind("rarity", c.rarities, [&c](NodeReader& r) {
                      RarityDef d;
                      d.id = r.id();
                      d.name = r.string("name");
                      d.weight = r.number("weight", atLeast(0));
                      d.climb = r.number("climb", atLeast(0));
                      d.fixed = r.boolean("fixed", false);
                      d.paint = r.token("paint");
                      // The rank is the number of rarities already in the table, so it follows the
                      // order of the document: the first is 0, the next 1. Moving a rarity node
                      // changes its rank.
                      d.rank = c.rarities.size();
                      r.noChildren();
                      return d;
                  })});
}

// Needs the suits to be loaded already, because whether a symbol is basic depends on its suit's
// stat. If the suit isn't found, nothing is reported here and the symbol isn't marked basic.
void readSymbols(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/symbols.kdl", {kind("symbol", c.symbols, [&c](NodeReader& r) {
        SymbolDef s;
        s.id = r.id();
        s.name = r.string("name");
        s.suit = r.string("suit");
        s.rarity = r.string("rarity");
        s.start = r.integer("start", atLeast(0), 0);
        s.flavor = r.string("flavor", "");
        s.fires = r.optString("fires");
        s.words = plainWords<SymbolWordId, SymbolWord>(r, symbolWords(), "symbol word", false, makeSymbolWord);
        s.index = c.symbols.size();
        // These flags are worked out from the words, so they must come after the word list is
        // read. Junk takes in dust: a symbol with the Hex, Fleeting or Dust word counts as junk,
        // while `dust` itself marks the last of these alone.
        s.wild = s.has(SymbolWordId::Wild);
        s.bonus = s.has(SymbolWordId::Bonus);
        s.dust = s.has(SymbolWordId::Dust);
        s.junk = s.has(SymbolWordId::Hex) || s.has(SymbolWordId::Fleeting) || s.dust;
        // A basic symbol deals in its suit's own reward: the ones Desert Bloom and High Roller lift.
        if (const SuitDef* suit = c.suits.find(s.suit); suit && suit->stat && !s.has(SymbolWordId::Bloom)) {
            // Indexed by the suit's Stat, so the order must match that enum. For a suit with
            // stat="guard" the entry looked up is Guard, and a symbol of that suit is basic when
            // it has the Guard word. The test above leaves out symbols with the Bloom word,
            // whatever else they do.
            static constexpr SymbolWordId REWARD[] = {SymbolWordId::Shoot, SymbolWordId::Guard, SymbolWordId::Pays};
            s.basic = s.has(REWARD[static_cast<std::size_t>(*suit->stat)]);
        }
        return s;
    })});
}

// Suit, pair and symbol are kept as the names written in the document and aren't looked up here.
// The steps in readPractice check their gifts against this table, so charms must be read before
// practice.
void readCharms(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/charms.kdl", {kind("charm", c.charms, [&c](NodeReader& r) {
        CharmDef ch;
        ch.id = r.id();
        ch.name = r.string("name");
        ch.rarity = r.string("rarity");
        ch.suit = r.optString("suit");
        ch.pair = r.optString("pair");
        ch.symbol = r.optString("symbol");
        ch.pic = r.optString("pic");
        // `picture` holds a value whether or not pic= was given: a charm with the id "spur" and no
        // pic= gets "charm-spur". `pic` keeps what the document said.
        ch.picture = ch.pic.value_or("charm-" + ch.id);
        ch.flavor = r.string("flavor", "");
        ch.words = plainWords<CharmWordId, CharmWord>(r, charmWords(), "charm word", true, makeCharmWord);
        ch.index = c.charms.size();
        return ch;
    })});
}

// Outlaws and their furies sit in one document but in separate tables. A fury carries its outlaw's
// id as text and its own list of turns, read by the same `moves` as the outlaw's.
void readOutlaws(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/outlaws.kdl",
                 {kind("outlaw", c.outlaws,
                       [&c](NodeReader& r) {
                           OutlawDef o = outlawFields(r, false);
                           o.index = c.outlaws.size();
                           return o;
                       }),
                  kind("fury", c.furies, [](NodeReader& r) {
                      FuryDef f;
                      f.id = r.id();
                      f.outlaw = r.string("outlaw");
                      f.at = r.number("at", Range{0, 100, true, false});
                      f.turns = moves(r);
                      return f;
                  })});
}

// Steps and spins are checked against other tables while they are read: a gift against the charms,
// each cell against the symbols. Both must be loaded first, or valid ids would be reported as
// unknown.
void readPractice(const Registry& reg, Content& c) {
    auto target = kind("target", c.targets, [](NodeReader& r) { return outlawFields(r, true); });
    auto step = kind("step", c.steps, [&c](NodeReader& r) {
        StepDef s;
        s.id = r.id();
        s.text = r.string("text");
        s.mark = r.choice("mark", MARKS);
        s.wait = r.choice("wait", WAITS);
        // Accepts "down", or "spin " or "line " followed by a number from 1 up; "spin 0" and "spin
        // 03" fail on the leading zero. allDigits refuses an empty rest, so front() has a
        // character to read. substr(0, 5) is fine on shorter text, since it just returns what is
        // there.
        auto validAt = [](std::string_view a) {
            if (a == "down") return true;
            std::string_view rest;
            if (a.substr(0, 5) == "spin ") rest = a.substr(5);
            else if (a.substr(0, 5) == "line ") rest = a.substr(5);
            else return false;
            return allDigits(rest) && rest.front() != '0';
        };
        auto at = r.pattern("at", validAt, "at= is \"spin <n>\", \"line <n>\" or \"down\"");
        if (at) {
            s.at = at->substr(0, 4);
            s.n = s.at == "down" ? 0 : std::atoi(at->c_str() + 5);
        }
        s.gift = r.optString("gift");
        r.noChildren();
        // The pairing is checked when both values were read. If either failed, a second message
        // about the pair would just repeat the first mistake.
        if (at && !s.wait.empty()) {
            bool wantsSpin = s.wait == "spin" || s.wait == "cut";
            bool wantsLine = s.wait == "line" || s.wait == "fire";
            if ((wantsSpin && s.at != "spin") || (wantsLine && s.at != "line")) {
                r.fail("wait", "wait=\"spin\" and wait=\"cut\" go with at=\"spin <n>\"; wait=\"line\" and wait=\"fire\" with at=\"line <n>\"");
            }
        }
        // Two rules share one message: a gift goes with wait="tap", and it must be the id of a
        // loaded charm.
        if (s.gift && (s.wait != "tap" || !c.charms.has(*s.gift))) {
            r.fail("gift", "gift= is a charm id, on a wait=\"tap\" step");
        }
        return s;
    });
    auto spin = kind("spin", c.spins, [&c](NodeReader& r) {
        SpinDef s;
        s.id = r.id();
        // At most eight digits, so the largest id is 99999999 and atoi can't overflow an int. A
        // leading zero is refused, which rules out 0 itself and keeps "1" and "01" from being two
        // ids for one spin.
        if (allDigits(s.id) && s.id.front() != '0' && s.id.size() < 9) {
            s.n = std::atoi(s.id.c_str());
        } else {
            r.fail("id", "a spin is numbered 1, 2, 3...");
        }
        // Read here but checked after the rows, because the check needs the number of reels and of
        // rows.
        std::string line = r.string("line");
        const auto& children = r.node().children;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const kdl::Node& row = children[i];
            std::string at = fmt::format("children.{}", i);
            if (row.name != "row") {
                expectChildName(r, i, row, "row");
                continue;
            }
            if (row.values.size() != 1 || !row.values[0].isString() || !row.properties.empty() || !row.children.empty()) {
                r.fail(at, "a row is one string of cells and nothing more, like row \"dust - six-shooter*\"");
                continue;
            }
            std::vector<ScriptCell> cells;
            for (std::string& cell : splitSpace(row.values[0].string)) {
                ScriptCell sc;
                // A trailing star marks the cell lucky and isn't part of the symbol's id:
                // "six-shooter*" becomes the kind "six-shooter" with lucky set.
                sc.lucky = !cell.empty() && cell.back() == '*';
                sc.kind = sc.lucky ? cell.substr(0, cell.size() - 1) : cell;
                cells.push_back(std::move(sc));
            }
            // The first row sets the width, and later rows are compared with it. A row of another
            // length is reported but still kept, so its cells are checked too and one pass can
            // show several mistakes.
            if (!s.rows.empty() && cells.size() != s.rows.front().size()) {
                r.fail(at, "every row needs a symbol (or -) for every reel");
            }
            for (const ScriptCell& cell : cells) {
                // "-" stands for an empty cell and needs no symbol. Every unknown id in the row is
                // reported at the row's own path.
                if (cell.kind != "-" && !c.symbols.has(cell.kind)) r.fail(at, fmt::format("no symbol \"{}\"", cell.kind));
            }
            s.rows.push_back(std::move(cells));
        }
        // Leaves early because the code below takes the first row to count the reels, and there is
        // none to take.
        if (s.rows.empty()) {
            r.fail("children", "needs a row (row \"<a cell per reel>\", top row first)");
            return s;
        }
        std::size_t reels = s.rows.front().size();
        bool good = true;
        std::vector<std::string> entries = splitSpace(line);
        // There must be one entry per reel, each a row counted from 1 and at most one away from
        // the entry before it. With three rows and three reels "1 2 3" passes, while "1 3 2" stops
        // at the 3, two rows from the 1. The loop ends at the first bad entry.
        good = entries.size() == reels;
        for (std::size_t i = 0; good && i < entries.size(); ++i) {
            // Two digits at most keeps the conversion small. Breaking here, before the push, means
            // text that isn't a number doesn't end up in the line.
            if (!allDigits(entries[i]) || entries[i].size() > 2) { good = false; break; }
            int row = std::atoi(entries[i].c_str());
            if (row < 1 || row > static_cast<int>(s.rows.size())) good = false;
            // From the second entry on, back() is the entry before this one, because it is pushed
            // at the end of each pass. The test on i keeps back() off an empty list.
            if (i > 0 && std::abs(row - s.line.back()) > 1) good = false;
            s.line.push_back(row);
        }
        // Reported when line= is there and is a string. A missing line or one of another type is
        // left to the string read further up, so it doesn't get this message as well.
        if (!good && r.node().property("line") && r.node().property("line")->isString()) {
            r.fail("line", "line= is a row (from 1) per reel, each a row up, down or level with the last");
        }
        return s;
    });
    readDocument(reg, "kdl:content/practice.kdl", {target, step, spin});
}

void readChurch(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/church.kdl", {kind("page", c.pages, [](NodeReader& r) {
        PageDef p;
        p.id = r.id();
        p.text = r.string("text");
        p.always = r.boolean("always", false);
        r.noChildren();
        return p;
    })});
}

// Takes one flat set of properties for every sort of place. Most have defaults, so a place can
// leave out those that its does= has no use for.
void readPlaces(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/places.kdl", {kind("place", c.places, [&c](NodeReader& r) {
        PlaceDef p;
        p.id = r.id();
        p.name = r.string("name");
        p.pic = r.string("pic");
        p.building = r.string("building");
        p.text = r.string("text");
        p.does = r.choice("does", DOES);
        // The position in DOES becomes the enum value. If choice() gave back something not on the
        // list, the search finds nothing and kind keeps its default instead of being cast from an
        // index past the end.
        if (auto at = std::find(std::begin(DOES), std::end(DOES), p.does); at != std::end(DOES)) {
            p.kind = static_cast<PlaceKind>(at - std::begin(DOES));
        }
        p.risk = r.string("risk", "");
        p.weight = r.number("weight", atLeast(0));
        p.amount = r.integer("amount", atLeast(0), 0);
        p.rarity = r.optString("rarity");
        p.offer = r.optInteger("offer", above(0));
        // A percent from 0 to 100, not a fraction, with even odds when left out.
        p.chance = r.number("chance", between(0, 100), 50);
        p.stake = r.integer("stake", atLeast(0), 0);
        p.curse = r.optString("curse");
        p.words = plainWords<RiskWordId, RiskWord>(r, riskWords(), "risk word", true, makeRiskWord);
        // Worked out from the words and the kind, so it has to follow both. A duel or a barter
        // counts as risky even without a risk word; any other place needs at least one.
        p.risky = !p.words.empty() || p.kind == PlaceKind::Duel || p.kind == PlaceKind::Barter;
        p.index = c.places.size();
        return p;
    })});
}

// A trophy mixes words from two tables in one list. They are read against a joined table, then
// sorted back by row number. Each word is stored twice: typed in charmWords or rigWords, and in
// `words`, which keeps the written order across both.
void readTrophies(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/trophies.kdl", {kind("trophy", c.trophies, [&c](NodeReader& r) {
        TrophyDef t;
        t.id = r.id();
        t.name = r.string("name");
        t.pic = r.string("pic");
        t.suit = r.optString("suit");
        t.pair = r.optString("pair");
        t.token = r.optString("token");
        t.unlock = r.optString("unlock");
        t.flavor = r.string("flavor", "");
        // One table: the charm words, then the rig words.
        std::vector<std::string_view> names;
        // Runs parallel to `names`: entry i holds the fewest and most arguments of word i. The
        // loops below push to both lists in one statement, so they can't drift apart.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> arity;
        for (const auto& row : charmWords()) names.push_back(row.name), arity.emplace_back(row.minArgs, row.maxArgs);
        for (const auto& row : rigWords()) names.push_back(row.name), arity.emplace_back(row.minArgs, row.maxArgs);
        for (ReadWord& w : readWords(r, names, arity, "trophy or charm word", true)) {
            TrophyWord word;
            // Charm rows come first in the joined table, so a row below their count is a charm
            // word. Any other row is a rig word once that count is taken off: with 40 charm words,
            // row 42 would be rig word 2. Changing the order of the two loops above would break
            // this.
            if (w.row < charmWords().size()) {
                CharmWord cw = makeCharmWord(charmWords()[w.row].id, w.args);
                cw.text = w.text;
                word.table = TrophyWord::Table::Charm;
                word.charm = cw.id;
                word.args = cw.args;
                word.argc = cw.argc;
                // The fields that `word` needs were copied just above; after this move cw must not
                // be read again.
                t.charmWords.push_back(std::move(cw));
            } else {
                RigWord rw = makeRigWord(rigWords()[w.row - charmWords().size()].id, w.args);
                rw.text = w.text;
                word.table = TrophyWord::Table::Rig;
                word.rig = rw.id;
                word.args = rw.args;
                word.argc = rw.argc;
                t.rigWords.push_back(std::move(rw));
            }
            // The text is moved here, last, because the typed word in either branch took a copy of
            // it first.
            word.text = std::move(w.text);
            t.words.push_back(std::move(word));
        }
        t.index = c.trophies.size();
        return t;
    })});
}

void readStampede(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/stampede.kdl",
                 {kind("herd", c.herds,
                       [](NodeReader& r) {
                           HerdDef h;
                           h.id = r.id();
                           h.title = r.string("title");
                           h.trigger = r.integer("trigger", above(0));
                           r.noChildren();
                           return h;
                       }),
                  kind("coin", c.coins, [](NodeReader& r) {
                      CoinDef k;
                      k.id = r.id();
                      k.title = r.optString("title");
                      k.value = r.number("value", atLeast(0), 0);
                      k.pays = r.integer("pays", atLeast(0), 0);
                      k.weight = r.number("weight", above(0));
                      k.paint = r.token("paint");
                      r.noChildren();
                      return k;
                  })});
    // Coins that pay nothing come first, ordered by value, followed by those that pay, ordered by
    // value and then by what they pay. A coin with value 5 and no pay therefore stands before one
    // with value 1 that pays 2. Sorting after the read leaves the document free to list them in
    // any order.
    c.coins.sortBy([](const CoinDef& a, const CoinDef& b) {
        return std::tuple(a.pays > 0, a.value, a.pays) < std::tuple(b.pays > 0, b.value, b.pays);
    });
}

void readCheers(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/cheers.kdl",
                 {kind("cheer", c.cheers,
                       [](NodeReader& r) {
                           CheerDef h;
                           h.id = r.id();
                           h.title = r.string("title");
                           h.share = r.number("share", atLeast(0));
                           h.voice = r.optString("voice");
                           h.sound = r.optString("sound");
                           h.neverRests = r.boolean("never-rests", false);
                           h.coins = r.integer("coins", atLeast(0), 0);
                           r.noChildren();
                           return h;
                       }),
                  kind("rest", c.rests, [](NodeReader& r) {
                      RestDef s;
                      s.id = r.id();
                      s.min = r.integer("min", atLeast(0));
                      s.max = r.integer("max", atLeast(0));
                      r.noChildren();
                      return s;
                  })});
    // Cheers end up from the smallest share to the largest, whatever their order in the document.
    c.cheers.sortBy([](const CheerDef& a, const CheerDef& b) { return a.share < b.share; });
}

void readTrail(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/trail.kdl", {kind("gap", c.gaps, [](NodeReader& r) {
        GapDef g;
        g.id = r.id();
        // Taken as a raw value because two types are allowed: a number for a fixed count, or a
        // string for a range. The typed readers accept one type each.
        const kdl::Value* forks = r.take("forks");
        constexpr std::string_view FORKS = "a count like 2, or a range like \"1..3\"";
        if (!forks) {
            r.fail("forks", fmt::format("missing: {}", FORKS));
        } else if (forks->isNumber()) {
            // Whole numbers from 0 to below a million pass; 2.5 and -1 fail. The upper bound also
            // keeps the cast in range, as casting a double too large for an int is undefined. A
            // plain count sets both ends, so forks=2 gives min 2 and max 2.
            if (forks->number >= 0 && forks->number == std::floor(forks->number) && forks->number < 1e6) {
                g.min = g.max = static_cast<int>(forks->number);
            } else {
                r.fail("forks", std::string(FORKS));
            }
        } else {
            auto range = forks->isString() ? splitRange(forks->string) : std::nullopt;
            // Six digits at most on each side gives the same ceiling as the plain number, 999999,
            // so atoi can't overflow. isString is tested before splitting, so values of other
            // types end up here with an empty range and get the same message.
            if (!range || !allDigits(range->first) || !allDigits(range->second) || range->first.size() > 6 ||
                range->second.size() > 6) {
                r.fail("forks", std::string(FORKS));
            } else {
                g.min = std::atoi(std::string(range->first).c_str());
                g.max = std::atoi(std::string(range->second).c_str());
                if (g.min > g.max) r.fail("forks", "a range runs low..high");
            }
        }
        // Optional: without it the list stays empty. Commas part the forks and spaces the places
        // within a fork, so "0 20, 100 100" becomes {0, 20} and {100, 100}.
        if (const kdl::Value* risky = r.take("risky")) {
            constexpr std::string_view RISKY =
                "risky= is a percent (0..100) for each place of each fork, forks split by commas, like \"0 20, 100 100\"";
            bool good = risky->isString();
            if (good) {
                std::string_view s = risky->string;
                std::size_t start = 0;
                while (good) {
                    std::size_t comma = s.find(',', start);
                    std::vector<double> fork;
                    for (const std::string& part : splitSpace(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start))) {
                        // isDecimal refuses a minus sign, so the upper limit is the one bound left
                        // to test.
                        if (!isDecimal(part) || toNumber(part) > 100) { good = false; break; }
                        fork.push_back(toNumber(part));
                    }
                    // An empty fork is an error, which catches a blank string, a trailing comma
                    // and two commas in a row.
                    if (fork.empty()) good = false;
                    g.risky.push_back(std::move(fork));
                    if (comma == std::string_view::npos) break;
                    start = comma + 1;
                }
            }
            if (!good) {
                // Forks are added as they are read, the faulty one included, so the list is
                // emptied on failure and no half-read value stays in the record.
                g.risky.clear();
                r.fail("risky", std::string(RISKY));
            }
        }
        r.noChildren();
        return g;
    })});
}

// A heat is an id and its words, nothing else; the words may carry text as well as numbers.
void readHeat(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/heat.kdl", {kind("heat", c.heats, [](NodeReader& r) {
        HeatDef h;
        h.id = r.id();
        h.words = plainWords<HeatWordId, HeatWord>(r, heatWords(), "heat word", true, makeHeatWord);
        return h;
    })});
}

// Three kinds of node share this document, each with its own table. Most of the work is in sounds,
// whose child layers are read by readLayer and then written out once per repeat.
void readSounds(const Registry& reg, Content& c) {
    auto mixer = kind("mixer", c.mixers, [](NodeReader& r) {
        MixerDef m;
        m.id = r.id();
        m.sleepMs = r.number("sleep-ms", atLeast(0));
        r.noChildren();
        return m;
    });
    auto ambience = kind("ambience", c.ambiences, [](NodeReader& r) {
        AmbienceDef a;
        a.id = r.id();
        a.bed = r.optString("bed");
        // The gains take any number, negative ones included, unlike the volumes elsewhere in this
        // document, which start at 0. The default of 0 stands for no change.
        a.bedGain = r.number("bed-gain", any(), 0);
        a.indoorHz = r.optNumber("indoor-hz", above(0));
        a.indoorGain = r.number("indoor-gain", any(), 0);
        a.wind = r.number("wind", between(0, 1), 0);
        a.hz = r.number("hz", above(0), 500);
        if (auto far = r.optString("far")) {
            std::string_view s = *far;
            std::size_t start = 0;
            while (start <= s.size() && !s.empty()) {
                std::size_t sp = s.find(' ', start);
                a.far.emplace_back(s.substr(start, sp == s.npos ? s.npos : sp - start));
                if (sp == s.npos) break;
                start = sp + 1;
            }
        }
        // Both ends may have a fraction, so "0.5..2" is valid here, whereas the range in readTrail
        // takes whole numbers.
        auto valid = [](std::string_view s) {
            auto range = splitRange(s);
            return range && isDecimal(range->first) && isDecimal(range->second);
        };
        // The default is written in the same form as the property and goes through the same split,
        // giving 8 and 20 when every= is left out. The pattern has already accepted the text, so
        // the range can be used without testing it again.
        if (auto every = r.pattern("every", valid, "a range of seconds like \"8..20\"", std::string("8..20"))) {
            auto range = splitRange(*every);
            a.everyLow = toNumber(range->first);
            a.everyHigh = toNumber(range->second);
        }
        r.noChildren();
        return a;
    });
    auto sound = kind("sound", c.sounds, [](NodeReader& r) {
        SoundDef s;
        s.id = r.id();
        s.reverb = r.number("reverb", between(0, 1), 0.15);
        s.space = r.choice("space", SPACES, "room");
        s.duck = r.number("duck", between(0, 1), 0);
        s.gain = r.number("gain", any(), 0);
        s.variants = r.integer("variants", between(1, 6), 1);
        s.key = r.optChoice("key", NOTES);
        s.note = r.optChoice("note", NOTES);
        s.quantize = r.boolean("quantize", false);
        s.muffle = r.number("muffle", atLeast(0), 0);
        s.unmuffle = r.boolean("unmuffle", false);
        s.said = r.optNumber("said", atLeast(0));
        s.stereo = r.boolean("stereo", false);
        const auto& children = r.node().children;
        // The layer readers collect their issues here, with paths that already start at the sound
        // node. They are passed to the sound's own reader after the loop; leaving that out would
        // lose them.
        std::vector<Issue> layerIssues;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const kdl::Node& child = children[i];
            if (child.name != "tone" && child.name != "noise" && child.name != "sample") {
                r.fail(fmt::format("children.{}", i),
                       fmt::format("expected a layer \"tone\", \"noise\" or \"sample\", found \"{}\"", child.name));
                continue;
            }
            int repeat = 1;
            double every = 0;
            SoundLayer layer = readLayer(r, i, child, layerIssues, repeat, every);
            // Each repeat becomes a layer of its own, so whatever plays the sound needs no notion
            // of repeating. With at=100, repeat=3 and every=50 the copies start at 100, 150 and
            // 200.
            for (int k = 0; k < repeat; ++k) {
                SoundLayer copy = layer;
                copy.at = layer.at + k * every;
                if (layer.kind == LayerKind::Sample) {
                    copy.strike = k;
                    // Spreads a sample's glide across its strikes by equal ratios: from rate 1 to
                    // 4 over three strikes gives 1, 2 and 4. The target is then cleared so that no
                    // strike glides on its own as well. A single strike keeps its rate-to, and the
                    // test for two or more also keeps the divisor above zero.
                    if (layer.rateTo && repeat >= 2) {
                        copy.rate = layer.rate * std::pow(*layer.rateTo / layer.rate, double(k) / (repeat - 1));
                        copy.rateTo.reset();
                    }
                }
                s.layers.push_back(std::move(copy));
            }
        }
        for (Issue& issue : layerIssues) r.fail(std::move(issue.path), std::move(issue.message));
        // Counts the children as written, so a sound whose children are all of the wrong kind gets
        // the messages about those and not this one.
        if (children.empty()) r.fail("children", "needs a tone, noise or sample layer");
        return s;
    });
    readDocument(reg, "kdl:content/sounds.kdl", {sound, mixer, ambience});
}

// A song is a list of tracks, and a track a list of bars given as the node's arguments. Bars are
// fully checked here but kept as text, so later code can rely on 16 valid steps in each bar of
// content that loaded.
void readMusic(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/music.kdl", {kind("song", c.songs, [](NodeReader& r) {
        SongDef s;
        s.id = r.id();
        s.bpm = r.number("bpm", above(0));
        s.swing = r.number("swing", between(0, 0.5), 0);
        s.volume = r.number("volume", between(0, 1), 0.5);
        const auto& children = r.node().children;
        std::vector<Issue> trackIssues;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const kdl::Node& child = children[i];
            std::string at = fmt::format("children.{}", i);
            if (child.name != "track") {
                expectChildName(r, i, child, "track");
                continue;
            }
            NodeReader t(child, trackIssues, at + ".props.");
            TrackDef track;
            track.sound = t.string("sound");
            track.volume = t.number("volume", between(0, 2), 1);
            // The moods the track plays in. Left out, it means two of them, title and fight.
            track.when = splitSpace(t.string("when", "title fight"));
            for (const std::string& mood : track.when) {
                if (std::find(std::begin(MOODS), std::end(MOODS), mood) == std::end(MOODS)) {
                    // Each unknown mood gets its own issue, so a line with two misspelled moods
                    // reports both.
                    t.fail(at + ".props.when", fmt::format("unknown mood \"{}\" (moods: {})", mood, MOOD_LIST));
                }
            }
            t.finish();
            if (!child.children.empty()) t.fail(at + ".children", "takes no children");
            if (child.values.empty()) t.fail(at, "needs at least one bar");
            for (std::size_t b = 0; b < child.values.size(); ++b) {
                const kdl::Value& bar = child.values[b];
                std::string barAt = fmt::format("{}.args.{}", at, b);
                if (!bar.isString()) {
                    t.fail(barAt, fmt::format("expected a bar of 16 steps, found {}", describeValue(bar)));
                    continue;
                }
                std::vector<std::string> steps = splitSpace(bar.string);
                if (steps.size() != 16) {
                    // A wrong count is reported without skipping the bar, so bad steps in it are
                    // reported in the same pass.
                    t.fail(barAt, fmt::format("a bar needs 16 steps, \"{}\" has {}", bar.string, steps.size()));
                }
                for (const std::string& step : steps) {
                    if (step == "x" || step == "-" || step == ".") continue;
                    // Anything other than the three signs must be notes joined by plus signs.
                    // "A3+C4" is cut into "A3" and "C4", and the loop stops at the first piece
                    // that noteHz doesn't know. The frequency isn't kept; whether there is one is
                    // all that counts here.
                    bool notes = !step.empty();
                    std::size_t start = 0;
                    while (notes) {
                        std::size_t plus = step.find('+', start);
                        notes = noteHz(std::string_view(step).substr(start, plus == std::string::npos ? step.npos : plus - start)).has_value();
                        if (plus == std::string::npos) break;
                        start = plus + 1;
                    }
                    if (!notes) t.fail(barAt, fmt::format("\"{}\" isn't x, -, . or a note like A2 or A3+C4", step));
                }
                track.bars.push_back(bar.string);
            }
            s.tracks.push_back(std::move(track));
        }
        for (Issue& issue : trackIssues) r.fail(std::move(issue.path), std::move(issue.message));
        if (children.empty()) r.fail("children", "needs a track");
        return s;
    })});
}

// One music file per mood. The id must be in MOODS, the same list that a track's when= draws on.
void readSoundtrack(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/soundtrack.kdl", {kind("music", c.music, [](NodeReader& r) {
        MusicDef m;
        m.id = r.id();
        idOneOf(r, MOODS);
        // More than four characters means there is a name in front of ".mp3", and it makes
        // stepping back four from the end valid. Dots are allowed inside the name, as in
        // "dusk.v2.mp3", but slashes and spaces aren't.
        auto mp3 = [](std::string_view s) {
            return s.size() > 4 && s.substr(s.size() - 4) == ".mp3" &&
                   std::all_of(s.begin(), s.end() - 4, [](unsigned char ch) { return isWordChar(ch) || ch == '.'; });
        };
        m.file = r.pattern("file", mp3, "an .mp3 in the page's audio/").value_or("");
        m.loopStart = r.optNumber("loop-start", atLeast(0));
        m.loopEnd = r.optNumber("loop-end", above(0));
        m.key = r.optChoice("key", NOTES);
        m.bpm = r.optNumber("bpm", above(0));
        m.beat = r.optNumber("beat", atLeast(0));
        // Asks whether the properties are there, not whether they were read well. A loop-end that
        // is present but invalid therefore isn't also reported as missing.
        bool start = r.node().property("loop-start"), end = r.node().property("loop-end");
        if (start != end) {
            // The issue is placed at the one that is missing, which is the one to add.
            r.fail(start ? "loop-end" : "loop-start", "give loop-start and loop-end together, or neither");
        } else if (m.loopStart && m.loopEnd && !(*m.loopEnd > *m.loopStart)) {
            // Equal times are refused as well, since a loop of no length has nothing to play.
            r.fail("loop-end", "loop-end must come after loop-start");
        }
        r.noChildren();
        return m;
    })});
}

// The text must not be empty, unlike the optional texts elsewhere, which fall back to "".
void readPlaceText(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/place-text.kdl", {kind("copy", c.copies, [](NodeReader& r) {
        CopyDef k;
        k.id = r.id();
        k.text = r.nonEmpty("text");
        r.noChildren();
        return k;
    })});
}

void readSceneArt(const Registry& reg, Content& c) {
    // Sizes that share one rule: optional, 0 when left out, and not negative. Width, piece-height
    // and plaza-y are missing from the list because each is read under a rule of its own.
    static constexpr std::string_view SIZES[] = {
        "height", "wing", "horizon-y", "sky-height", "end-height", "start-height", "foot-height", "lot-x",
        "lot-right", "lot-y", "lot-size", "plaza-x", "start-plaza-y", "plaza-radius", "ground-y", "short-crop", "fork-y",
        "door-y", "road-half", "full-height", "short-height", "lone-height", "reach-pad"};
    readDocument(reg, "kdl:content/scene-art.kdl",
                 {kind(
                     "scene", c.scenes,
                     [](NodeReader& r) {
                         SceneDef s;
                         s.id = r.id();
                         // Width and piece-height are required and above 0, while plaza-y may be
                         // negative. All three are stored both as fields and in the `sizes` map,
                         // so a lookup by name finds them along with the rest.
                         s.width = r.number("width", above(0));
                         s.pieceHeight = r.number("piece-height", above(0));
                         s.plazaY = r.number("plaza-y", any(), 0);
                         s.sizes["width"] = s.width;
                         s.sizes["piece-height"] = s.pieceHeight;
                         s.sizes["plaza-y"] = s.plazaY;
                         for (std::string_view name : SIZES) s.sizes[std::string(name)] = r.number(name, atLeast(0), 0);
                         return s;
                     },
                     true)});
}

// A section's id doubles as its heading, so the id is the text as it should be shown. The order of
// the lines is kept.
void readCredits(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/credits.kdl", {kind("section", c.sections, [](NodeReader& r) {
        SectionDef s;
        s.id = r.id();
        s.heading = s.id;
        const auto& children = r.node().children;
        std::vector<Issue> lineIssues;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const kdl::Node& child = children[i];
            std::string at = fmt::format("children.{}", i);
            if (child.name != "line") {
                expectChildName(r, i, child, "line");
                continue;
            }
            NodeReader l(child, lineIssues, at + ".props.");
            CreditLine line;
            // The node's single argument is what was done; by= and note= are properties and may be
            // left out. A faulty line is still added with an empty `what`, after its issue has
            // been recorded.
            if (child.values.size() != 1 || !child.values[0].isString() || child.values[0].string.empty()) {
                l.fail(at, "a line takes exactly one non-empty string: what was done");
            } else {
                line.what = child.values[0].string;
            }
            line.by = l.string("by", "");
            line.note = l.string("note", "");
            l.finish();
            l.noChildren();
            s.lines.push_back(std::move(line));
        }
        for (Issue& issue : lineIssues) r.fail(std::move(issue.path), std::move(issue.message));
        if (children.empty()) r.fail("children", "needs a line");
        return s;
    })});
}

void readLinks(const Registry& reg, Content& c) {
    readDocument(reg, "kdl:content/links.kdl", {kind("link", c.links, [](NodeReader& r) {
        LinkDef l;
        l.id = r.id();
        static constexpr std::string_view IDS[] = {"discord"};
        idOneOf(r, IDS);
        // Only the chat service's own invitations: the page opens this address in the player's browser.
        auto invitation = [](std::string_view url) {
            if (url.empty()) return true;
            for (std::string_view host : {"https://discord.gg/", "https://discord.com/invite/"}) {
                if (url.substr(0, host.size()) != host) continue;
                std::string_view code = url.substr(host.size());
                return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char ch) {
                    return std::isalnum(ch) || ch == '_' || ch == '-';
                });
            }
            return false;
        };
        l.url = r.pattern("url", invitation,
                          "an empty string or a Discord invitation like \"https://discord.gg/abc123\"")
                    .value_or("");
        r.noChildren();
        return l;
    })});
}

}  // namespace content
