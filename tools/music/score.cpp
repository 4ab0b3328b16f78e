/*
 * Reads the text of a score into notes measured in beats, kept apart for intro and loop, with the
 * channel settings they play on. readScore goes over the document several times: track and phrases
 * come first, then chords, which need the bar counts, then the parts, which need both. Bass, strum
 * and arp lay a rhythm over the chords, lines are written out note by note, and drums repeat their
 * steps on a fixed grid. Problems gather in one shared list while reading goes on, and a single
 * new one means no score is returned.
 */
#include "tools/music/score.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>

namespace music {

namespace {

constexpr int DRUM_CHANNEL = 9;  // General MIDI's percussion channel
constexpr double GATE = 0.92;    // a written note sounds this share of its length, so repeats re-strike

// Runs of spaces, newlines and tabs separate words, and no empty word comes out, so callers may
// look at a word's first and last character without checking.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\n' && s[j] != '\t') ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads a whole string as a number of 0 or more, or as a fraction: "3/4" gives 0.75. Both sides of
// the slash go through the same checks, and a zero divisor gives nothing.
std::optional<double> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string text(s);
    if (auto slash = text.find('/'); slash != std::string::npos) {
        auto a = number(text.substr(0, slash)), b = number(text.substr(slash + 1));
        if (!a || !b || *b == 0) return std::nullopt;
        return *a / *b;
    }
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Trailing text is refused, and `!(v >= 0)` turns away NaN as well as negatives, which `v < 0`
    // would not.
    if (end != text.c_str() + text.size() || !(v >= 0)) return std::nullopt;
    return v;
}

// A property of the wrong type counts as missing and gives the fallback; propText does the same
// for strings.
double prop(const kdl::Node& n, std::string_view key, double fallback) {
    const kdl::Value* v = n.property(key);
    return v && v->isNumber() ? v->number : fallback;
}

std::string propText(const kdl::Node& n, std::string_view key, std::string fallback) {
    const kdl::Value* v = n.property(key);
    return v && v->isString() ? v->string : fallback;
}

// The space after each value lets words() split the result the same way whether the text was
// written as one string or several. A value that isn't a string adds nothing but its space.
std::string joinedValues(const kdl::Node& n) {
    std::string s;
    for (const kdl::Value& v : n.values) s += (v.isString() ? v.string : std::string()) + " ";
    return s;
}

// A chord as its root key (in octave 0 of `octave`) and its tones in semitones above the root.
struct Chord {
    int root = 0;
    std::vector<int> tones;
};

// The order of the tones matters, because the bass picks them by position: second for 't', third
// for 'f', fourth for 's'. On a sus4 chord 't' therefore plays 5 semitones above the root.
// std::less<> lets find take a string_view without building a string.
const std::map<std::string, std::vector<int>, std::less<>>& qualities() {
    static const std::map<std::string, std::vector<int>, std::less<>> Q = {
        {"", {0, 4, 7}},        {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}},       {"dim7", {0, 3, 6, 9}}, {"sus4", {0, 5, 7}},
        {"5", {0, 7, 12}},      {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},   {"aug", {0, 4, 8}},
    };
    return Q;
}

// "F#m7" reads as F, 5, raised to 6, and the rest, "m7", must match a quality in full. An empty
// rest is a major chord.
std::optional<Chord> chordNamed(std::string_view name) {
    static const int LETTERS[] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
    if (name.empty() || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    Chord c;
    c.root = LETTERS[name[0] - 'A'];
    std::size_t i = 1;
    // The root may leave the octave here, as Cb gives -1 and B# gives 12; rootFrom folds both
    // back.
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) c.root += name[i++] == '#' ? 1 : -1;
    auto q = qualities().find(name.substr(i));
    if (q == qualities().end()) return std::nullopt;
    c.tones = q->second;
    return c;
}

// A chord per stretch of beats: "C | F G | C" gives a bar of C, half a bar each of F and G, a bar of C.
struct Harmony {
    double beat = 0, beats = 0;
    Chord chord;
};

// What the reading functions share: the caller's error list, held by reference, the phrases by
// name, and the id that opens each message.
struct Reader {
    std::string id;
    std::vector<std::string>& errors;
    std::map<std::string, std::string, std::less<>> phrases;

    void fail(const kdl::Node& at, std::string what) { errors.push_back(fmt::format("{}: line {}: {}", id, at.line, what)); }
};

std::vector<Harmony> readChords(Reader& r, const kdl::Node& n, int meter, int bars) {
    std::vector<Harmony> out;
    // It starts with one empty bar, so bars are separated by "|" and not closed by it: four bars
    // take three signs, and one more at either end counts as an extra bar.
    std::vector<std::vector<std::string>> barChords(1);
    for (const std::string& w : words(joinedValues(n))) {
        if (w == "|") barChords.emplace_back();
        else barChords.back().push_back(w);
    }
    if (int(barChords.size()) != bars) {
        r.fail(n, fmt::format("chords for {} bars, but the section has {}", barChords.size(), bars));
        return out;
    }
    for (std::size_t b = 0; b < barChords.size(); ++b) {
        const auto& names = barChords[b];
        if (names.empty()) {
            r.fail(n, fmt::format("bar {} has no chord", b + 1));
            continue;
        }
        // A bar is shared equally among its chords. In 4 beats, "F G" gives 2 beats each, and as
        // the second bar its G starts at beat 6.
        double each = double(meter) / double(names.size());
        for (std::size_t k = 0; k < names.size(); ++k) {
            // "%" repeats the chord before it, even across a bar line. As the very first chord it
            // has nothing to repeat and is refused like an unknown name.
            std::optional<Chord> c = names[k] == "%" && !out.empty() ? std::optional<Chord>(out.back().chord) : chordNamed(names[k]);
            if (!c) {
                r.fail(n, fmt::format("\"{}\" isn't a chord like C, Am, G7, Fmaj7 or D5", names[k]));
                continue;
            }
            out.push_back({double(b) * meter + double(k) * each, each, *c});
        }
    }
    return out;
}

// Finds the chord sounding at a beat, or null where none is laid out. Both ends of the range are
// shifted by the same 1e-9, so a beat that rounding left just short of a change already belongs to
// the next chord. The pointer leads into `h` and lasts as long as that vector is unchanged.
const Chord* chordAt(const std::vector<Harmony>& h, double beat) {
    for (const Harmony& x : h) {
        if (beat >= x.beat - 1e-9 && beat < x.beat + x.beats - 1e-9) return &x.chord;
    }
    return nullptr;
}

// Written-out notes: "E5:1 G5:.5 r:.5 C5+E5:2 @answer", lengths in beats.
void readLine(Reader& r, const kdl::Node& at, std::string_view text, int channel, int velocity, double gate,
              double sectionBeats, std::vector<ScoreNote>& out, int depth = 0) {
    double beat = 0;
    // Notes wait here and join `out` after the whole line has been read and its length checked, so
    // a faulty line adds none.
    std::vector<ScoreNote> notes;
    // Walks through the words and calls itself for a phrase, which is why it is a std::function.
    // The beat is shared between the levels, so a phrase starts where the line has got to and the
    // line goes on where the phrase ends.
    std::function<bool(std::string_view, int)> walk = [&](std::string_view t, int level) {
        for (const std::string& w : words(t)) {
            if (w == "|") continue;
            if (w[0] == '@') {
                auto p = r.phrases.find(std::string_view(w).substr(1));
                // The depth limit stops a phrase that names itself, directly or through others;
                // the message is then the same as for a missing phrase.
                if (p == r.phrases.end() || level > 8) {
                    r.fail(at, fmt::format("no phrase \"{}\"", w.substr(1)));
                    return false;
                }
                if (!walk(p->second, level + 1)) return false;
                continue;
            }
            std::string word = w;
            int vel = velocity;
            // The accent mark ends the word, as in "E5:1!", and is taken off before the length is
            // read, because number() refuses trailing text. From a velocity of 95, '!' gives 113
            // and '?' gives 70.
            if (word.back() == '!') vel = std::min(127, velocity + 18), word.pop_back();
            else if (word.back() == '?') vel = std::max(1, velocity - 25), word.pop_back();
            auto colon = word.rfind(':');
            auto beats = colon == std::string::npos ? std::nullopt : number(std::string_view(word).substr(colon + 1));
            if (!beats || *beats <= 0) {
                r.fail(at, fmt::format("\"{}\" isn't a note like E5:1, C4+E4:.5 or r:2", w));
                return false;
            }
            std::string pitches = word.substr(0, colon);
            // A rest adds no note but still moves the beat on below.
            if (pitches != "r") {
                std::size_t start = 0;
                while (true) {
                    std::size_t plus = pitches.find('+', start);
                    std::string name = pitches.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                    auto key = noteKey(name);
                    if (!key) {
                        r.fail(at, fmt::format("\"{}\" isn't a note like A2 or F#4", name));
                        return false;
                    }
                    // The notes of a "C5+E5" chord share one start. The gate shortens the sound
                    // but not the time taken: with 0.92, a note of 1 beat sounds for 0.92 and the
                    // next one starts a full beat later.
                    notes.push_back({beat, *beats * gate, channel, *key, vel});
                    if (plus == std::string::npos) break;
                    start = plus + 1;
                }
            }
            beat += *beats;
        }
        return true;
    };
    if (!walk(text, depth)) return;
    // The slack allows for lengths such as 1/3, whose sum may not come out exact.
    if (std::abs(beat - sectionBeats) > 1e-6) {
        r.fail(at, fmt::format("the line lasts {} beats, but the section has {}", beat, sectionBeats));
        return;
    }
    out.insert(out.end(), notes.begin(), notes.end());
}

// A rhythm of steps laid over the chords: each hit's tone (or tones) is picked by `pick`; '-' holds the
// last hit, '.' is silent. The rhythm repeats over the section.
template <class Pick>
void readPattern(Reader& r, const kdl::Node& n, const std::vector<Harmony>& chords, int meter, double sectionBeats,
                 int channel, std::vector<ScoreNote>& out, Pick pick) {
    std::string rhythm;
    for (char ch : propText(n, "rhythm", "")) {
        if (ch != ' ') rhythm.push_back(ch);
    }
    double step = prop(n, "step", 0.25);
    int velocity = int(prop(n, "velocity", 90));
    double gate = prop(n, "gate", GATE);
    if (rhythm.empty() || step <= 0) {
        r.fail(n, "needs rhythm= (steps like \"r-f-\") and a step= above 0");
        return;
    }
    auto steps = std::size_t(std::lround(sectionBeats / step));
    // The notes of the last hit, whose length is not known until the next hit, a rest or the
    // section's end closes them.
    struct Open {
        std::vector<ScoreNote> notes;
    } open;
    auto close = [&](double at) {
        for (ScoreNote& s : open.notes) {
            // The length runs from the note's own start, so notes delayed by spread come out
            // shorter.
            s.beats = (at - s.beat) * gate;
            out.push_back(s);
        }
        open.notes.clear();
    };
    int hit = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        char c = rhythm[i % rhythm.size()];
        double beat = double(i) * step;
        // Holding leaves the notes open, so this must come before close. With steps of 0.25,
        // "x--." closes its hit at 0.75 beats, and a gate of 0.92 leaves 0.69.
        if (c == '-') continue;
        close(beat);
        if (c == '.') continue;
        const Chord* chord = chordAt(chords, beat);
        // A stretch without a chord is silent, and the hit before it has already been ended.
        if (!chord) continue;
        bool downbeat = std::fmod(beat, double(meter)) < 1e-9;
        // The first beat of a bar adds 8 and a capital letter 14, so a velocity of 90 becomes 112
        // when both apply.
        int vel = std::min(127, velocity + (downbeat ? 8 : 0) + (std::isupper(static_cast<unsigned char>(c)) ? 14 : 0));
        // `pick` gets the step in lower case and the count of hits so far. Holds and rests don't
        // advance that count, and it runs on across bar lines.
        std::vector<int> keys = pick(*chord, char(std::tolower(static_cast<unsigned char>(c))), hit++);
        // An empty list is how `pick` says it doesn't know the step. One message is enough, as the
        // rhythm repeats.
        if (keys.empty()) {
            r.fail(n, fmt::format("\"{}\" isn't a step of this part's rhythm", c));
            return;
        }
        double spread = prop(n, "spread", 0);
        for (std::size_t k = 0; k < keys.size(); ++k) open.notes.push_back({beat + spread * double(k), 0, channel, keys[k], vel});
    }
    // A hit held to the end stops with the section.
    close(sectionBeats);
}

// The chord's tones from `base` upwards, the root nearest `base` at or above it.
int rootFrom(const Chord& c, int base) {
    // C++'s % keeps the sign, hence the added 12: for A, 9, above a base of 48, -39 % 12 is -3,
    // which becomes 9 and gives key 57.
    int k = base + ((c.root - base) % 12 + 12) % 12;
    return k;
}

}  // namespace

// Takes a plain key number from 0 to 127, or a letter with an optional sharp or flat and a
// one-digit octave that may be negative.
std::optional<int> noteKey(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name[0] >= '0' && name[0] <= '9') {
        int v = std::atoi(std::string(name).c_str());
        return v >= 0 && v < 128 ? std::optional<int>(v) : std::nullopt;
    }
    static const int LETTERS[] = {9, 11, 0, 2, 4, 5, 7};
    if (name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int key = LETTERS[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) key += name[i++] == '#' ? 1 : -1;
    std::string_view octave = name.substr(i);
    bool negative = !octave.empty() && octave[0] == '-';
    if (negative) octave.remove_prefix(1);
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9') return std::nullopt;
    int o = (octave[0] - '0') * (negative ? -1 : 1);
    // Octaves count from -1, so C-1 is 0, A2 is 45 and C4 is 60. G9 reaches 127, and G#9 is
    // refused.
    int midi = (o + 1) * 12 + key;
    return midi >= 0 && midi < 128 ? std::optional<int>(midi) : std::nullopt;
}

std::optional<Score> readScore(std::string_view text, std::vector<std::string>& errors) {
    kdl::Document doc = kdl::parse(text);
    // The caller's list may already hold messages; the check at the end counts just those added
    // here.
    std::size_t before = errors.size();
    for (const kdl::SyntaxError& e : doc.errors) errors.push_back(fmt::format("score: line {}: {}", e.line, e.message));
    if (!doc.errors.empty()) return std::nullopt;
    Score s;
    Reader r{"score", errors, {}};
    const kdl::Node* track = nullptr;
    // Phrases are gathered before the parts are read, so a line can use one that is written
    // further down.
    for (const kdl::Node& n : doc.output) {
        if (n.name == "track") track = &n;
        if (n.name == "phrase" && n.values.size() >= 2 && n.values[0].isString()) {
            std::string body;
            for (std::size_t i = 1; i < n.values.size(); ++i) body += n.values[i].string + " ";
            r.phrases[n.values[0].string] = body;
        }
    }
    if (!track || track->values.empty() || !track->values[0].isString()) {
        errors.push_back("score: needs a track \"<mood>\" node first; add one with meter=, intro= and loop= bars");
        return std::nullopt;
    }
    // From here on messages carry the track's name instead of "score".
    s.id = r.id = track->values[0].string;
    s.meter = int(prop(*track, "meter", 4));
    s.introBars = int(prop(*track, "intro", 0));
    s.loopBars = int(prop(*track, "loop", 0));
    s.lead = prop(*track, "lead", 0.1);
    if (s.meter <= 0 || s.loopBars <= 0 || s.introBars < 0) r.fail(*track, "needs meter= and loop= above 0 and intro= of 0 or more");

    std::map<std::string, std::vector<Harmony>, std::less<>> chords;
    for (const kdl::Node& n : doc.output) {
        if (n.name != "chords") continue;
        std::string section = n.values.empty() ? "" : n.values[0].string;
        if (section != "intro" && section != "loop") {
            r.fail(n, "chords are for \"intro\" or \"loop\"");
            continue;
        }
        // The copy drops the section's name, leaving nothing but chords to read. The check above
        // has ruled out an empty list, so there is a first value to erase.
        kdl::Node rest = n;
        rest.values.erase(rest.values.begin());
        chords[section] = readChords(r, rest, s.meter, section == "intro" ? s.introBars : s.loopBars);
    }

    int nextChannel = 0;
    for (const kdl::Node& n : doc.output) {
        static const char* PARTS[] = {"bass", "strum", "arp", "line", "drums"};
        if (std::find(std::begin(PARTS), std::end(PARTS), n.name) == std::end(PARTS)) continue;
        Channel ch;
        if (n.name == "drums") {
            ch.channel = DRUM_CHANNEL;
        } else {
            // Pitched parts take channels in the order they are written, 0 to 8 and then 10 to 15,
            // stepping over the one that the drums share.
            if (nextChannel == DRUM_CHANNEL) ++nextChannel;
            if (nextChannel > 15) {
                r.fail(n, "more than 15 pitched parts; merge some");
                continue;
            }
            ch.channel = nextChannel++;
        }
        ch.program = int(prop(n, "program", 0));
        // Volume from 0 to 1 and pan from -1 to 1 both map to 0 to 127: the default volume of 0.8
        // gives 102 and a centred pan gives 64.
        ch.volume = int(std::lround(std::clamp(prop(n, "volume", 0.8), 0.0, 1.0) * 127));
        ch.pan = int(std::lround(std::clamp((prop(n, "pan", 0) + 1) / 2 * 127, 0.0, 127.0)));
        s.channels.push_back(ch);
        std::vector<std::string> in = words(propText(n, "in", "loop"));
        int octave = int(prop(n, "octave", 3));
        // The key of C in that octave, numbered as in noteKey: octave 3 gives 48.
        int base = (octave + 1) * 12;
        for (const std::string& section : in) {
            if (section != "intro" && section != "loop") {
                r.fail(n, fmt::format("in= names \"{}\"; sections are intro and loop", section));
                continue;
            }
            auto& out = section == "intro" ? s.intro : s.loop;
            double beats = section == "intro" ? s.introBeats() : s.loopBeats();
            // A part may name an intro that has no bars; it is passed over without an error.
            if (beats <= 0) continue;
            // A section without chords gets an empty list here, and the part stays silent in it.
            const std::vector<Harmony>& h = chords[section];
            if (n.name == "bass") {
                readPattern(r, n, h, s.meter, beats, ch.channel, out, [&](const Chord& c, char step, int) -> std::vector<int> {
                    int root = rootFrom(c, base);
                    int third = c.tones.size() > 1 ? c.tones[1] : 4, fifth = c.tones.size() > 2 ? c.tones[2] : 7;
                    switch (step) {
                        case 'r': case 'x': return {root};
                        case 'f': return {root + fifth};
                        // The fifth below the root: with a fifth of 7 it lies 5 semitones under
                        // it.
                        case 'l': return {root + fifth - 12};
                        case 't': return {root + third};
                        case 'o': return {root + 12};
                        case 's': return {root + (c.tones.size() > 3 ? c.tones[3] : 10)};
                        default: return {};
                    }
                });
            } else if (n.name == "strum") {
                readPattern(r, n, h, s.meter, beats, ch.channel, out, [&](const Chord& c, char step, int) -> std::vector<int> {
                    if (step != 'x' && step != 'u') return {};
                    std::vector<int> keys;
                    int root = rootFrom(c, base);
                    for (int t : c.tones) keys.push_back(root + t);
                    // Together with spread, which delays the notes in list order, this makes an
                    // upstroke sound its highest key first.
                    if (step == 'u') std::reverse(keys.begin(), keys.end());
                    return keys;
                });
            } else if (n.name == "arp") {
                std::vector<int> order;
                // Text that isn't a number reads as 0 and is raised to 1, so the index taken from
                // it below can't be negative.
                for (const std::string& w : words(propText(n, "order", "1 2 3 2"))) order.push_back(std::max(1, std::atoi(w.c_str())));
                readPattern(r, n, h, s.meter, beats, ch.channel, out, [&](const Chord& c, char step, int hit) -> std::vector<int> {
                    if (step != 'x') return {};
                    int d = order[std::size_t(hit) % order.size()] - 1;
                    int n2 = int(c.tones.size());
                    // Numbers beyond the chord's tones go on an octave higher: 4 on a triad is the
                    // root 12 semitones up, while on a seventh chord it is the seventh.
                    return {rootFrom(c, base) + c.tones[std::size_t(d % n2)] + 12 * (d / n2)};
                });
            }
        }
        if (n.name == "line") {
            for (const kdl::Node& part : n.children) {
                if (part.name != "intro" && part.name != "loop") {
                    r.fail(part, "a line's parts are intro and loop");
                    continue;
                }
                bool intro = part.name == "intro";
                // Reading starts again at beat 0 for each part, so two parts for the same section
                // sound together.
                readLine(r, part, joinedValues(part), ch.channel, int(prop(n, "velocity", 95)), prop(n, "gate", GATE),
                         intro ? s.introBeats() : s.loopBeats(), intro ? s.intro : s.loop);
            }
        }
        if (n.name == "drums") {
            for (const kdl::Node& hit : n.children) {
                auto key = hit.values.empty() ? std::nullopt
                           : hit.values[0].isNumber() ? std::optional<int>(int(hit.values[0].number))
                                                       : noteKey(hit.values[0].string);
                if (!key || hit.values.size() < 2) {
                    r.fail(hit, "a hit is a drum key and a rhythm, like hit 36 \"x---x---\"");
                    continue;
                }
                std::string rhythm;
                for (std::size_t i = 1; i < hit.values.size(); ++i) {
                    for (char c : hit.values[i].string) {
                        if (c != ' ') rhythm.push_back(c);
                    }
                }
                // A hit's own velocity goes before the drum part's, and `in` below follows the
                // same order.
                int velocity = int(prop(hit, "velocity", prop(n, "velocity", 100)));
                for (const std::string& section : words(propText(hit, "in", propText(n, "in", "loop")))) {
                    auto& out = section == "intro" ? s.intro : s.loop;
                    double beats = section == "intro" ? s.introBeats() : s.loopBeats();
                    auto steps = std::size_t(std::lround(beats / 0.25));
                    // The steps are a quarter of a beat, and the rhythm starts afresh with the
                    // section. The test for an empty rhythm also guards the modulo below.
                    for (std::size_t i = 0; i < steps && !rhythm.empty(); ++i) {
                        char c = rhythm[i % rhythm.size()];
                        if (c == 'x' || c == 'o' || c == 'X') {
                            // From a velocity of 100, 'X' plays at 120 and 'o' at 60.
                            int v = c == 'X' ? std::min(127, velocity + 20) : c == 'o' ? velocity * 6 / 10 : velocity;
                            out.push_back({double(i) * 0.25, 0.2, DRUM_CHANNEL, *key, v});
                        } else if (c != '-' && c != '.') {
                            r.fail(hit, fmt::format("\"{}\" isn't a drum step (x, X, o, - or .)", c));
                            break;
                        }
                    }
                }
            }
        }
    }
    if (errors.size() > before) return std::nullopt;
    return s;
}

}  // namespace music
