// The lookups the rest of the game reads the tables through, and the texts built from records.
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "src/content/content.h"

namespace content {

namespace {

// The reference points into the table, so it is good only as long as the Content that owns it. On
// a miss the error lists the known ids in table order, which shows a misspelled id beside the
// right one.
template <class T>
const T& byId(const Table<T>& table, std::string_view id, std::string_view noun) {
    if (const T* found = table.find(id)) return *found;
    std::string known;
    for (const std::string& k : table.ids()) known += (known.empty() ? "" : ", ") + k;
    throw ContentError(fmt::format("unknown {} \"{}\" (known: {})", noun, id, known));
}

// The search resumes after the inserted text, so a replacement that itself contains the
// placeholder is not expanded again. The text searched for must not be empty, since an empty one
// matches everywhere and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A suit's display name; an unknown id stands for itself.
std::string suitName(const Content& c, const std::optional<std::string>& id) {
    if (!id) return "";
    const SuitDef* suit = c.suits.find(*id);
    return suit ? suit->name : *id;
}

// Fills in each word's text and joins the results as a card. With a suit named Desert and a pair
// named Money, "{suit} and {pair}" becomes "Desert and Money". When the record has no suit or no
// pair, that placeholder is left as written.
template <class Words>
std::string describeWords(const Content& c, const Words& words, const std::optional<std::string>& suit,
                          const std::optional<std::string>& pair) {
    std::vector<std::string> parts;
    for (const auto& w : words) {
        std::string text = w.text;
        if (suit) text = replaceAll(std::move(text), "{suit}", suitName(c, suit));
        if (pair) text = replaceAll(std::move(text), "{pair}", suitName(c, pair));
        parts.push_back(std::move(text));
    }
    return joinCardText(parts);
}

}  // namespace

bool SymbolDef::has(SymbolWordId id) const { return word(id) != nullptr; }

// Gives the first word with this id, or null. The pointer leads into words and goes stale if that
// list changes.
const SymbolWord* SymbolDef::word(SymbolWordId id) const {
    for (const SymbolWord& w : words) {
        if (w.id == id) return &w;
    }
    return nullptr;
}

// A name that is not listed reads as 0, the same as a size stored as 0.
double SceneDef::size(std::string_view name) const {
    auto it = sizes.find(name);
    return it == sizes.end() ? 0 : it->second;
}

// Reads a letter A to G, an optional # or b, an optional minus and one octave digit, then counts
// semitones from A4 at 440 Hz. For Bb3, B gives 2 and the flat makes it 1; one octave down adds
// -12, so the result is 440 * 2^(-11/12), about 233.08.
std::optional<double> noteHz(std::string_view note) {
    // Semitones from the A of the same octave number. C to G are negative because octave numbers
    // change at C, which puts C4 nine semitones below A4.
    static constexpr int STEPS[] = {0, 2, -9, -7, -5, -4, -2};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return std::nullopt;
    int s = STEPS[note[0] - 'A'];
    std::size_t i = 1;
    if (note[i] == '#') ++s, ++i;
    else if (note[i] == 'b') --s, ++i;
    bool negative = i < note.size() && note[i] == '-';
    if (negative) ++i;
    // The digit must be the last character, so "A" and "A10" are both refused. The length test
    // comes first and keeps note[i] within the text.
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i]))) return std::nullopt;
    int octave = (note[i] - '0') * (negative ? -1 : 1);
    return 440.0 * std::pow(2.0, (s + 12.0 * (octave - 4)) / 12.0);
}

const SymbolDef& Content::symbolById(std::string_view id) const { return byId(symbols, id, "symbol"); }
const CharmDef& Content::charmById(std::string_view id) const { return byId(charms, id, "charm"); }
const TrophyDef& Content::trophyById(std::string_view id) const { return byId(trophies, id, "trophy"); }

// A negative index means the first practice target. An index past the end gives the last outlaw,
// so with two outlaws both 1 and 8 return the second. Either list being empty is an error.
const OutlawDef& Content::outlawAt(int index) const {
    if (index < 0) {
        if (targets.empty()) throw ContentError("outlawAt: no practice target; content/practice.kdl needs a target");
        return targets.front();
    }
    if (outlaws.empty()) throw ContentError("outlawAt: no outlaws; content/outlaws.kdl needs an outlaw");
    return outlaws[std::min(static_cast<std::size_t>(index), outlaws.size() - 1)];
}

// Null when the symbol's suit id is not in the suits table.
const SuitDef* Content::suitOf(const SymbolDef& symbol) const { return suits.find(symbol.suit); }

// Replaces each {name} in one left-to-right pass, so braces inside an inserted value are not
// expanded. A placeholder without a value is an error, while a value that the text doesn't use is
// ignored.
std::string Content::locationText(std::string_view id, const std::map<std::string, std::string, std::less<>>& values) const {
    const CopyDef* copy = copies.find(id);
    if (!copy) throw ContentError(fmt::format("unknown location text \"{}\"", id));
    const std::string& text = copy->text;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            std::size_t j = i + 1;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '-')) ++j;
            if (j > i + 1 && j < text.size() && text[j] == '}') {
                // The map's transparent std::less<> lets it be searched with a view, without
                // building a string for the key.
                auto value = values.find(std::string_view(text).substr(i + 1, j - i - 1));
                if (value == values.end()) {
                    throw ContentError(fmt::format("location text \"{}\": missing {}", id, text.substr(i, j - i + 1)));
                }
                out += value->second;
                i = j + 1;
                continue;
            }
        }
        // A brace that opens no valid placeholder is copied alone and scanning goes on at the next
        // character, so in "{ {id}" the {id} is still found.
        out += text[i++];
    }
    return out;
}

std::string Content::charmDescription(const CharmDef& charm) const {
    return describeWords(*this, charm.words, charm.suit, charm.pair);
}

std::string Content::trophyDescription(const TrophyDef& trophy) const {
    return describeWords(*this, trophy.words, trophy.suit, trophy.pair);
}

// Heats pass no suit or pair, so those placeholders would appear as written in a heat's text.
std::string Content::heatDescription(const HeatDef& heat) const {
    return describeWords(*this, heat.words, std::nullopt, std::nullopt);
}

// Puts the place's own risk text first and then its words, without the closing full stop that
// joinCardText adds. {curse} becomes the symbol's name, the raw id if the symbol is unknown, or
// nothing if the place has no curse. Empty pieces are dropped so that they leave no stray
// separator.
std::string Content::riskText(const PlaceDef& place) const {
    std::string curse;
    if (place.curse) {
        const SymbolDef* s = symbols.find(*place.curse);
        curse = s ? s->name : *place.curse;
    }
    std::vector<std::string> parts;
    if (!place.risk.empty()) parts.push_back(place.risk);
    for (const RiskWord& w : place.words) {
        std::string text = replaceAll(w.text, "{curse}", curse);
        if (!text.empty()) parts.push_back(std::move(text));
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ". ") + p;
    return out;
}

// Parts are separated by ". ", so a part before the last should come without its own closing mark.
// "Double your line" and "Spins cost 2x" become "Double your line. Spins cost 2x.", while a last
// part ending in "!" or "?" gets no extra stop.
std::string joinCardText(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ". ") + p;
    if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    return out;
}

}  // namespace content
