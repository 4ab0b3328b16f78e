// The palette of shared.css, the look numbers read from it, and the views' tuning sheets.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "decl/css/internal.h"
#include "decl/css/text.h"

namespace css {

namespace {

// Built on first use, which avoids any dependence on the order of static construction. It holds no
// player until setSoundPlayer assigns one.
SoundPlayer& soundPlayer() {
    static SoundPlayer player;
    return player;
}

// `var(--name)` exactly (spaces trimmed), giving the name.
std::optional<std::string_view> varName(std::string_view s) {
    s = text::trim(s);
    if (s.size() < 6 || s.substr(0, 4) != "var(" || s.back() != ')') return std::nullopt;
    // Takes off the four characters of `var(` and the closing parenthesis: `var(--x)` has 8
    // characters and leaves the 3 of `--x`.
    auto name = text::trim(s.substr(4, s.size() - 5));
    // At least one character must follow the dashes. Inner spaces or parentheses are refused, so
    // `var(--a, red)` is not a plain reference.
    if (name.size() < 3 || name.substr(0, 2) != "--" || name.find_first_of("() \t") != std::string_view::npos) return std::nullopt;
    return name;
}

// Lets callers leave out the dashes: `gold` and `--gold` both look up `--gold`.
std::string fullName(std::string_view name) {
    return name.substr(0, 2) == "--" ? std::string(name) : "--" + std::string(name);
}

// Dots are allowed, so `.a.b` passes, while spaces and colons are not, so `.a .b` and `:root`
// fail. The cast is needed because isalnum is undefined for negative char values.
bool simpleSelector(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

}  // namespace

Palette::Palette(std::string_view sheetText) {
    auto clean = text::removeComments(sheetText);
    for (const auto& block : text::blocks(clean)) {
        // Only the first :root block is read; the break below leaves any later one unread.
        if (block.prelude != ":root") continue;
        // Only declarations closed by a semicolon count.
        auto body = block.body;
        // Cuts the body after its last semicolon: `--a: 1; --b: 2` keeps only `--a: 1;`. Without a
        // semicolon nothing is left.
        auto last = body.rfind(';');
        body = last == std::string_view::npos ? std::string_view() : body.substr(0, last + 1);
        for (auto& [name, value] : text::declarations(body)) {
            // Ordinary properties are passed over, and a name declared twice keeps its later
            // value.
            if (name.substr(0, 2) == "--") tokens_[name] = value;
        }
        break;
    }
}

const Palette& Palette::shared() {
    static const Palette palette(sharedSheet());
    return palette;
}

// The view points into the palette's own string, so it must not outlive the palette.
std::optional<std::string_view> Palette::value(std::string_view name) const {
    auto it = tokens_.find(fullName(name));
    if (it == tokens_.end()) return std::nullopt;
    return std::string_view(it->second);
}

Color Palette::token(std::string_view name) const {
    auto v = value(name);
    if (!v) throw Error(fmt::format("tokens: no `{}` in shared.css :root; add it there", fullName(name)));
    return parseValue(ValueKind::Colour, *v).color;
}

// A reference goes through token() and so throws when the name is missing; other text is parsed as
// a colour itself.
Color Palette::hue(std::string_view text) const {
    if (auto name = varName(text)) return token(*name);
    return parseValue(ValueKind::Colour, text).color;
}

// Only the leading number counts, so `12px` gives 12. A missing or non-numeric token gives 0
// instead of throwing, unlike token().
double Palette::size(std::string_view name) const {
    auto v = value(name);
    double n = 0;
    if (!v || !text::leadingNumber(text::trim(*v), n)) return 0;
    return n;
}

Color token(std::string_view name) { return Palette::shared().token(name); }
Color hue(std::string_view text) { return Palette::shared().hue(text); }
double sizeToken(std::string_view name) { return Palette::shared().size(name); }

// Underscores become dashes and letters lower case: `ROW_GAP` gives `--look-row-gap`.
std::string lookToken(std::string_view name) {
    std::string out = "--look-";
    for (char c : name) out += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Expanded from the same macro list as lookFields(), so an index into one fits the other.
// operator[] and read() rely on that shared order.
const std::vector<std::string>& LookNumbers::names() {
    static const std::vector<std::string> list = {
#define SJ_LOOK_NAME(name) #name,
        SJ_LOOK_NUMBERS(SJ_LOOK_NAME)
#undef SJ_LOOK_NAME
    };
    return list;
}

namespace {

// Each look number's place in the record, in reading order.
std::vector<double LookNumbers::*> lookFields() {
    return {
#define SJ_LOOK_MEMBER(name) &LookNumbers::name,
        SJ_LOOK_NUMBERS(SJ_LOOK_MEMBER)
#undef SJ_LOOK_MEMBER
    };
}

}  // namespace

double LookNumbers::operator[](std::string_view name) const {
    const auto& all = names();
    auto it = std::find(all.begin(), all.end(), name);
    if (it == all.end()) {
        // A close match is offered as the hint; without one the message says where a new number
        // must be added.
        auto hint = suggest(name, all);
        throw Error(fmt::format("look: `{}` isn't a look number; {}", name,
                                hint.empty() ? "add it to SJ_LOOK_NUMBERS in decl/css/css.h and to shared.css :root" : hint));
    }
    static const auto fields = lookFields();
    return this->*fields[static_cast<std::size_t>(it - all.begin())];
}

// Fills the whole record or throws at the first token that is missing or malformed, so no partly
// read record is returned.
LookNumbers LookNumbers::read(const Palette& palette) {
    LookNumbers look;
    const auto fields = lookFields();
    const auto& all = names();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto token = lookToken(all[i]);
        auto value = palette.value(token);
        if (!value) throw Error(fmt::format("look: `{}` in shared.css :root is missing", token));
        auto parts = text::spaced(*value);
        double first = 0;
        bool numbers = !parts.empty();
        // Each part must be a number, but only the first is kept: `12 8` reads as 12, and `12
        // wide` is refused. An empty value fails too.
        for (std::size_t p = 0; p < parts.size() && numbers; ++p) {
            double v = 0;
            numbers = text::plainNumber(parts[p], v);
            if (p == 0) first = v;
        }
        if (!numbers) throw Error(fmt::format("look: `{}` in shared.css :root is \"{}\", not numbers", token, *value));
        look.*fields[i] = first;
    }
    return look;
}

const LookNumbers& LOOK() {
    // Read on the first call. If that throws, the static stays uninitialised and the next call
    // tries again.
    static const LookNumbers look = LookNumbers::read(Palette::shared());
    return look;
}

std::map<std::string, Variables, std::less<>> readTuningSheet(std::string_view source) {
    std::map<std::string, Variables, std::less<>> out;
    auto clean = text::removeComments(source);
    for (const auto& block : text::blocks(clean)) {
        if (!simpleSelector(block.prelude)) continue;
        Variables vars;
        for (auto& [name, value] : text::declarations(block.body)) {
            if (name.substr(0, 2) == "--") vars[name] = value;
        }
        // Assigned, not merged: a later block with the same selector replaces the earlier one's
        // variables. The key keeps its dot, and a block without variables still gets an empty
        // entry.
        out[std::string(block.prelude)] = std::move(vars);
    }
    return out;
}

void setSoundPlayer(SoundPlayer player) { soundPlayer() = std::move(player); }

// The selector must match the block's text exactly, dot included. The text is only read here, not
// kept.
TokenReader::TokenReader(std::string sheet, std::string_view text, std::string selector, SoundPlayer player)
    : sheet_(std::move(sheet)), selector_(std::move(selector)), player_(std::move(player)) {
    reload(text);
}

void TokenReader::reload(std::string_view text) {
    // Parsed in full before vars_ changes, so a throw leaves the old values in place. A missing
    // selector gives no variables, and the complaint waits until one is read. Views returned by
    // find() don't survive a reload.
    auto sheet = readTuningSheet(text);
    auto it = sheet.find(selector_);
    vars_ = it == sheet.end() ? Variables{} : std::move(it->second);
}

std::optional<std::string_view> TokenReader::find(std::string_view name) const {
    auto it = vars_.find(fullName(name));
    if (it == vars_.end()) return std::nullopt;
    return std::string_view(it->second);
}

double TokenReader::n(std::string_view name) const {
    auto v = find(name);
    std::string resolved = v ? std::string(*v) : std::string();
    if (v) {
        // A reference is followed one step, into the shared palette and not this sheet's own
        // variables. An unknown token leaves the text empty, so the number check below refuses it.
        if (auto token = varName(*v)) {
            auto tv = Palette::shared().value(*token);
            resolved = tv ? std::string(*tv) : std::string();
        }
    }
    double out = 0;
    if (!v || !text::leadingNumber(text::trim(resolved), out)) {
        throw Error(fmt::format("{}: {} in {} is not a number", sheet_, fullName(name), selector_));
    }
    return out;
}

std::string TokenReader::word(std::string_view name) const {
    auto v = find(name);
    if (!v) throw Error(fmt::format("{}: no {} in {}", sheet_, fullName(name), selector_));
    auto w = *v;
    // Strips one pair of double quotes. The length check keeps a lone quote from serving as both
    // ends.
    if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
    return std::string(w);
}

Color TokenReader::hue(std::string_view name) const {
    auto v = find(name);
    if (!v) throw Error(fmt::format("{}: no {} in {}", sheet_, fullName(name), selector_));
    return Palette::shared().hue(*v);
}

void TokenReader::sound(std::string_view name, double gain) const {
    // Checked before word(), which throws on a missing variable; an undeclared sound is meant to
    // stay silent.
    auto v = find(name);
    if (!v) return;
    auto id = word(name);
    if (id.empty() || id == "none") return;
    // The reader's own player wins. The shared one is looked up at each call, so a player set
    // later still reaches existing readers. With neither, nothing plays.
    const auto& play = player_ ? player_ : soundPlayer();
    if (play) play(id, gain);
}

}  // namespace css
