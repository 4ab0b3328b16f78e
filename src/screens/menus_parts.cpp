/*
 * Builds the descriptor trees that menus are made of, and the strings shown in them. The small
 * builders each wrap one engine component with its properties and, where it has any, its child
 * items; modal, row and helpCard are put together from those. Help text takes a longer path: a
 * symbol, charm or trophy becomes a Help, and helpCard colours its tag and text through painted
 * before making labels. Nothing is kept between calls, so results depend on the arguments, the
 * look's colour tokens and, for dates, the local time zone.
 */
#include "src/screens/menus_parts.h"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "decl/css/css.h"

namespace screens::menus {

using engine::record;
using engine::Value;

namespace {

// An empty tap becomes an empty value, not a handler with nothing to call.
Value tapValue(Tap tap) { return tap ? Value::handler(std::move(tap)) : Value(); }

// Indexed by tm_mon, which runs from 0 to 11, so the order matters.
const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Drops the milliseconds and converts to the device's time zone. localtime_r fills the caller's
// struct, so calls do not share a buffer.
std::tm localTime(std::int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

// The cast is needed because isalnum is undefined for negative chars. The apostrophe keeps a word
// such as "don't" in one piece.
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '\''; }

}  // namespace

Descriptor box(std::string key, std::string cls, Items items) {
    return engine::use("m-box", record({{"key", std::move(key)}, {"cls", std::move(cls)}}), {{"items", std::move(items)}});
}

Descriptor tapBox(std::string key, std::string cls, Tap tap, Items items) {
    return engine::use("m-tap", record({{"key", std::move(key)}, {"cls", std::move(cls)}, {"tap", tapValue(std::move(tap))}}),
                       {{"items", std::move(items)}});
}

Descriptor slideBox(std::string key, std::string cls, std::function<void(double)> slide, Items items) {
    // The handler owns the callback and passes on numbers only; other values are ignored. The
    // callback must not be empty, since calling an empty std::function throws.
    Value handler = Value::handler(engine::Handler([slide = std::move(slide)](const Value& v) {
        if (v.isNumber()) slide(v.number());
    }));
    return engine::use("m-slide", record({{"key", std::move(key)}, {"cls", std::move(cls)}, {"slide", handler}}),
                       {{"items", std::move(items)}});
}

Descriptor label(std::string key, std::string cls, std::string text) {
    return engine::use("m-text", record({{"key", std::move(key)}, {"cls", std::move(cls)}, {"text", std::move(text)}}));
}

Descriptor picture(std::string key, std::string cls, std::string name) {
    return engine::use("m-pic", record({{"key", std::move(key)}, {"cls", std::move(cls)}, {"pic", std::move(name)}}));
}

// The name doubles as the key, so two marks of one name under the same parent share a key.
Descriptor mark(std::string name) { return engine::use("m-mark", record({{"key", name}, {"name", name}})); }

Descriptor meter(std::string key, std::string cls, double value) {
    return engine::use("m-meter", record({{"key", std::move(key)}, {"cls", std::move(cls)}, {"value", value}, {"base", 0}}));
}

Descriptor button(std::string text, Tap tap, std::string state) {
    // A button with no tap looks off unless the caller chose a state. This must be tested before
    // tap is moved away below.
    if (!tap && state.empty()) state = "off";
    return engine::use("m-btn", record({{"key", text}, {"cls", std::move(state)}, {"tap", tapValue(std::move(tap))}, {"label", text}}));
}

Descriptor modal(std::string key, std::string title, std::string cls, Items body, Items footer) {
    Items inner;
    inner.push_back(label("title", "modal-title", std::move(title)));
    inner.push_back(box("body", "modal-body", std::move(body)));
    // Without footer items no footer box is made, so its styling takes up no room.
    if (!footer.empty()) inner.push_back(box("footer", "modal-footer", std::move(footer)));
    Items page;
    page.push_back(box("box", "modal-box", std::move(inner)));
    return box(std::move(key), classes({"modal-page", cls}), std::move(page));
}

Descriptor row(std::string key, std::string name, std::string value, std::string cls) {
    return box(std::move(key), classes({"modal-row", cls}),
               {label("name", "modal-row-name", std::move(name)), label("value", "modal-row-value", std::move(value))});
}

// Joins the non-empty parts with single spaces, so an optional class can be passed as is:
// "modal-row" and "" give "modal-row".
std::string classes(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out.append(p);
    }
    return out;
}

std::string grouped(long long n) {
    // The sign is taken off first, or -123 would come out as "-,123". The value must be above the
    // lowest long long, whose negation overflows.
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the digits left are a multiple of three: in 12345 that is at index
        // 2, giving "12,345". The test on i prevents a leading comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

std::string playTime(std::int64_t ms) {
    // Negative times count as zero, and part seconds are dropped.
    std::int64_t s = ms < 0 ? 0 : ms / 1000;
    // 3,725,000 ms is 3,725 s, shown as "1:02:05"; under an hour, 65,000 ms is "1:05".
    if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::string calendarDate(std::int64_t ms) {
    std::tm t = localTime(ms);
    return fmt::format("{} {}, {}", MONTHS[t.tm_mon], t.tm_mday, t.tm_year + 1900);
}

std::string shortWhen(std::int64_t ms) {
    std::tm t = localTime(ms);
    return fmt::format("{} {}, {:02}:{:02}", MONTHS[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min);
}

std::string nameCase(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Only a space or hyphen starts a new word, so "o'neil-SMITH" becomes "O'neil-Smith".
        bool first = i == 0 || out[i - 1] == ' ' || out[i - 1] == '-';
        unsigned char c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(first ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Wraps each suit or rarity name found in the text in a tag named after its colour, and leaves
// every other character as it was. Only whole words match, spelled as in the content or all in
// capitals.
std::string painted(const content::Content& content, std::string_view text) {
    struct Word {
        std::string name;
        std::string colour;
    };
    std::vector<Word> words;
    auto add = [&](const std::string& name, const std::string& token) {
        if (name.empty() || token.empty()) return;
        // The mask keeps the low 24 bits and the padding keeps six digits, so 0xff00000f gives
        // "#00000f".
        std::string colour = fmt::format("#{:06x}", css::token(token) & 0xffffff);
        words.push_back({name, colour});
        words.push_back({upper(name), colour});
    };
    // A suit's ink is used where it has one, its paint otherwise.
    for (const auto& s : content.suits) add(s.name, s.ink.value_or(s.paint));
    for (const auto& r : content.rarities)
        if (r.id != "blank" && r.id != "token") add(r.name, r.paint);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!wordChar(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && wordChar(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        const Word* hit = nullptr;
        // There is no early exit, so the last match wins: a rarity takes precedence over a suit of
        // the same name. The pointer stays valid because the list no longer grows.
        for (const Word& w : words)
            if (w.name == word) hit = &w;
        if (hit) out += fmt::format("<{0}>{1}</{0}>", hit->colour, word);
        else out.append(word);
        i = end;
    }
    return out;
}

Help symbolHelp(const content::Content& content, const content::SymbolDef& symbol) {
    return {upper(symbol.name), content.symbolTagLine(symbol), content.symbolDescription(symbol), symbol.flavor};
}

Help charmHelp(const content::Content& content, const content::CharmDef& charm) {
    const content::RarityDef* rarity = content.rarityOf(charm.rarity);
    // An unknown rarity shows its raw id. The capitals still get their colour in helpCard, since
    // painted also knows each name in upper case.
    std::string tag = upper(rarity ? rarity->name : charm.rarity) + " CHARM";
    return {upper(charm.name), tag, content.charmDescription(charm), charm.flavor};
}

Help trophyHelp(const content::Content& content, const content::TrophyDef& trophy) {
    return {upper(trophy.name), "TROPHY", content.trophyDescription(trophy), trophy.flavor};
}

// Tag and flavor are left out when empty, while the name and text labels are always made. Only tag
// and text are coloured.
Descriptor helpCard(const content::Content& content, const Help& help, std::string cls) {
    Items items;
    items.push_back(label("name", "help-name", help.name));
    if (!help.tag.empty()) items.push_back(label("tag", "help-tag", painted(content, help.tag)));
    items.push_back(label("text", "help-text", painted(content, help.text)));
    if (!help.flavor.empty()) items.push_back(label("flavor", "help-flavor", help.flavor));
    items.push_back(mark("help-card"));
    return box("help", classes({"help-card", cls}), std::move(items));
}

std::string portraitOf(const content::Content& content, std::string_view gunslinger) {
    const content::GunslingerDef* g = content.gunslingers.find(gunslinger);
    // An unknown id gives an empty picture name instead of failing.
    return g ? g->portrait : std::string();
}

std::string outlawPicture(const content::OutlawDef& outlaw) { return "outlaw-" + outlaw.id; }

std::string trophyPicture(const content::TrophyDef& trophy) {
    // A trophy's own picture comes first; without one the name is built from its id, so "x" gives
    // "trophy-x".
    return trophy.pic.empty() ? "trophy-" + trophy.id : trophy.pic;
}

}  // namespace screens::menus
