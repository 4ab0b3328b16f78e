/*
 * Reads typed and range-checked values out of a KDL node and collects problems as issues instead
 * of stopping at the first. Each NodeReader getter notes the name it was asked for, and finish
 * then reports the properties that nobody asked for, so it has to run after all the reads. A
 * failed read still returns a value, such as a fallback, an empty string or 0, so callers must
 * look at the issues before relying on the result. readWords does the same for child nodes,
 * checking their numbers against an arity table and filling their texts through fillArguments.
 */
#include "src/content/read.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace content {

// The comparisons are negated so that NaN fails as soon as either bound is set. With no bounds
// everything passes, NaN included, which is why the number readers test for finite values
// themselves.
bool Range::contains(double n) const {
    if (lo && (loOpen ? !(n > *lo) : !(n >= *lo))) return false;
    if (hi && (hiOpen ? !(n < *hi) : !(n <= *hi))) return false;
    return true;
}

// Two closed bounds read as "from 1 to 5"; other ranges use comparison signs, joined by "and" if
// both ends are set. A range without bounds gives an empty string, which withRange relies on.
std::string Range::describe() const {
    if (lo && hi && !loOpen && !hiOpen) return fmt::format("from {} to {}", plainNumber(*lo), plainNumber(*hi));
    std::string low = lo ? fmt::format("{} {}", loOpen ? ">" : "≥", plainNumber(*lo)) : "";
    std::string high = hi ? fmt::format("{} {}", hiOpen ? "<" : "≤", plainNumber(*hi)) : "";
    if (!low.empty() && !high.empty()) return low + " and " + high;
    return low + high;
}

Range any() { return {}; }
Range atLeast(double lo) { return {lo, std::nullopt, false, false}; }
// The two flags mark the lower and the upper bound as open, meaning that the limit itself is
// excluded: above(0) refuses 0, while atLeast(0) accepts it.
Range above(double lo) { return {lo, std::nullopt, true, false}; }
Range between(double lo, double hi) { return {lo, hi, false, false}; }

// Spells a value as KDL would, for use in messages.
std::string describeValue(const kdl::Value& value) {
    switch (value.kind) {
        case kdl::Value::Kind::String: {
            // Long strings are cut to 40 bytes plus "..." to keep a message readable.
            std::string s = value.string.size() > 40 ? value.string.substr(0, 40) + "..." : value.string;
            return fmt::format("\"{}\"", s);
        }
        case kdl::Value::Kind::Number:
            if (std::isnan(value.number)) return "#nan";
            if (std::isinf(value.number)) return value.number > 0 ? "#inf" : "#-inf";
            // Integers are printed from whole, because a double cannot hold every integer beyond
            // 2^53 exactly.
            return value.integer ? std::to_string(value.whole) : plainNumber(value.number);
        case kdl::Value::Kind::Boolean:
            return value.boolean ? "#true" : "#false";
        case kdl::Value::Kind::Null:
            return "#null";
    }
    return "?";
}

namespace {

// Gives "an integer from 1 to 5", or the noun alone when the range has no bounds.
std::string withRange(std::string_view noun, const Range& range) {
    std::string r = range.describe();
    return r.empty() ? std::string(noun) : fmt::format("{} {}", noun, r);
}

// Commas between the choices and "or" before the last: "a", "b" or "c". A single choice stands
// alone.
std::string quotedList(std::span<const std::string_view> choices) {
    std::string out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i) out += i + 1 == choices.size() ? " or " : ", ";
        out += fmt::format("\"{}\"", choices[i]);
    }
    return out;
}

// Accepts integers and also decimals without a fraction, so 2.0 passes and 2.5 does not. The
// limits of plus and minus 2147483647 make the cast to int in optInteger fit.
bool isWhole(const kdl::Value& v) {
    if (!v.isNumber()) return false;
    if (v.integer) return v.whole >= -2147483647LL && v.whole <= 2147483647LL;
    return std::isfinite(v.number) && v.number == std::floor(v.number) && std::fabs(v.number) <= 2147483647.0;
}

// Needs at least one character after the two dashes. Taking each one as unsigned char matters
// because std::isalnum is undefined for negative values.
bool isPaletteToken(std::string_view s) {
    if (s.size() < 3 || s.substr(0, 2) != "--") return false;
    return std::all_of(s.begin() + 2, s.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

constexpr std::string_view PALETTE_MESSAGE = "a palette token like \"--suit-fruit\"";

}  // namespace

// Keeps references to the node and the issue list, so both must outlive the reader. A non-empty
// prefix is expected to end in a separator, which finish strips again, and loose turns off the
// check for unknown properties.
NodeReader::NodeReader(const kdl::Node& node, std::vector<Issue>& issues, std::string prefix, bool loose)
    : node_(node), issues_(issues), issuesAtStart_(issues.size()), prefix_(std::move(prefix)), loose_(loose) {}

// The node's first argument if it is a string, otherwise an empty string. No issue is recorded
// here.
std::string NodeReader::id() const {
    return !node_.values.empty() && node_.values[0].isString() ? node_.values[0].string : std::string();
}

void NodeReader::fail(std::string p, std::string message) { issues_.push_back({std::move(p), std::move(message)}); }

void NodeReader::wrong(std::string_view name, std::string_view wanted, const kdl::Value& found) {
    fail(path(name), fmt::format("expected {}, found {}", wanted, describeValue(found)));
}

void NodeReader::missing(std::string_view name, std::string_view wanted) {
    fail(path(name), fmt::format("missing: expected {}", wanted));
}

// Notes the name even when the property is absent, so finish can list it among the known ones.
// Only a view of the name is stored, so the text passed in must outlive the reader, as a string
// literal does.
const kdl::Value* NodeReader::take(std::string_view name) {
    if (std::find(known_.begin(), known_.end(), name) == known_.end()) known_.push_back(name);
    return node_.property(name);
}

// The comma expression records the issue first and then yields the empty string that is returned.
std::string NodeReader::string(std::string_view name) {
    const kdl::Value* v = take(name);
    if (!v) return missing(name, "a string"), std::string();
    if (!v->isString()) return wrong(name, "a string", *v), std::string();
    return v->string;
}

// The fallback also replaces a value of the wrong type, but that case still leaves an issue, while
// an absent property does not.
std::string NodeReader::string(std::string_view name, std::string fallback) {
    return optString(name).value_or(std::move(fallback));
}

std::optional<std::string> NodeReader::optString(std::string_view name) {
    const kdl::Value* v = take(name);
    if (!v) return std::nullopt;
    if (!v->isString()) return wrong(name, "a string", *v), std::nullopt;
    return v->string;
}

// An empty string counts as a wrong value here, not as a missing one, so the message shows what
// was found.
std::string NodeReader::nonEmpty(std::string_view name) {
    const kdl::Value* v = take(name);
    if (!v) return missing(name, "a non-empty string"), std::string();
    if (!v->isString() || v->string.empty()) return wrong(name, "a non-empty string", *v), std::string();
    return v->string;
}

std::optional<double> NodeReader::optNumber(std::string_view name, Range range) {
    const kdl::Value* v = take(name);
    if (!v) return std::nullopt;
    std::string wanted = withRange("a number", range);
    // The finite test is needed even for an unbounded range, which would let #inf and #nan
    // through.
    if (!v->isNumber() || !std::isfinite(v->number) || !range.contains(v->number)) {
        return wrong(name, wanted, *v), std::nullopt;
    }
    return v->number;
}

double NodeReader::number(std::string_view name, Range range) {
    // optNumber says nothing about an absent property, so the missing case is reported here. take
    // is still called so that finish knows the name.
    if (!node_.property(name)) return take(name), missing(name, withRange("a number", range)), 0.0;
    // A bad value has already been reported by optNumber. The 0.0 returned then may itself lie
    // outside the range.
    return optNumber(name, range).value_or(0.0);
}

double NodeReader::number(std::string_view name, Range range, double fallback) {
    return optNumber(name, range).value_or(fallback);
}

std::optional<int> NodeReader::optInteger(std::string_view name, Range range) {
    const kdl::Value* v = take(name);
    if (!v) return std::nullopt;
    std::string wanted = withRange("an integer", range);
    if (!isWhole(*v) || !range.contains(v->number)) return wrong(name, wanted, *v), std::nullopt;
    // isWhole has already limited both forms to what an int can hold. A value written as 4.0
    // arrives through the double.
    return static_cast<int>(v->integer ? v->whole : static_cast<long long>(v->number));
}

int NodeReader::integer(std::string_view name, Range range) {
    if (!node_.property(name)) return take(name), missing(name, withRange("an integer", range)), 0;
    return optInteger(name, range).value_or(0);
}

int NodeReader::integer(std::string_view name, Range range, int fallback) {
    return optInteger(name, range).value_or(fallback);
}

// Only a KDL boolean counts: 1 or "true" is reported and the fallback is used.
bool NodeReader::boolean(std::string_view name, bool fallback) {
    const kdl::Value* v = take(name);
    if (!v) return fallback;
    if (!v->isBoolean()) return wrong(name, "#true or #false", *v), fallback;
    return v->boolean;
}

// The match is exact, including case. The message lists all the choices, so they should read well
// to whoever edits the content.
std::optional<std::string> NodeReader::optChoice(std::string_view name, std::span<const std::string_view> choices) {
    const kdl::Value* v = take(name);
    if (!v) return std::nullopt;
    if (!v->isString() || std::find(choices.begin(), choices.end(), v->string) == choices.end()) {
        return wrong(name, "one of " + quotedList(choices), *v), std::nullopt;
    }
    return v->string;
}

std::string NodeReader::choice(std::string_view name, std::span<const std::string_view> choices) {
    if (!node_.property(name)) return take(name), missing(name, "one of " + quotedList(choices)), std::string();
    return optChoice(name, choices).value_or("");
}

std::string NodeReader::choice(std::string_view name, std::span<const std::string_view> choices, std::string fallback) {
    return optChoice(name, choices).value_or(std::move(fallback));
}

// Uses fail directly, so unlike the other getters its message gives the expected form without
// quoting the value found.
std::optional<std::string> NodeReader::optToken(std::string_view name) {
    const kdl::Value* v = take(name);
    if (!v) return std::nullopt;
    if (!v->isString() || !isPaletteToken(v->string)) return fail(path(name), std::string(PALETTE_MESSAGE)), std::nullopt;
    return v->string;
}

std::string NodeReader::token(std::string_view name) {
    if (!node_.property(name)) return take(name), missing(name, PALETTE_MESSAGE), std::string();
    return optToken(name).value_or("");
}

// An absent property gives the fallback, with an issue only if it is required and there is no
// fallback. A value that is present but invalid gives nothing at all, even when a fallback was
// passed, so callers must handle an empty result in both cases.
std::optional<std::string> NodeReader::pattern(std::string_view name, const std::function<bool(std::string_view)>& valid,
                                               std::string_view message, std::optional<std::string> fallback,
                                               bool required) {
    const kdl::Value* v = take(name);
    if (!v) {
        if (!fallback && required) fail(path(name), fmt::format("missing: {}", message));
        return fallback;
    }
    if (!v->isString() || !valid(v->string)) return fail(path(name), std::string(message)), std::nullopt;
    return v->string;
}

// The prefix brings its own separator, so "children" can be appended to it directly.
void NodeReader::noChildren() {
    if (!node_.children.empty()) fail(prefix_.empty() ? "children" : prefix_ + "children", "takes no children");
}

// Call this last: a property read only afterwards would be reported as unknown.
void NodeReader::finish() {
    if (loose_) return;
    for (const auto& [key, value] : node_.properties) {
        if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
        std::string names;
        for (std::string_view k : known_) names += (names.empty() ? "" : ", ") + std::string(k);
        // Drops the separator at the end of the prefix, so the issue points at the node itself.
        std::string where = prefix_.empty() ? "" : prefix_.substr(0, prefix_.size() - 1);
        fail(where, names.empty() ? fmt::format("unknown property \"{}\" (it takes none)", key)
                                  : fmt::format("unknown property \"{}\" (known: {})", key, names));
    }
}

// Replaces {0}, {1} and so on with the arguments, counting from 0. With the arguments 4 and 8,
// "{0} or {1}" becomes "4 or 8", while "{2}" stays in the text and is added to unknown if a list
// was given. Braces around anything but digits are copied as they are.
std::string fillArguments(std::string_view text, std::span<const double> args, std::vector<std::string>* unknown) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            std::size_t j = i + 1;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            if (j > i + 1 && j < text.size() && text[j] == '}') {
                std::string_view digits = text.substr(i + 1, j - i - 1);
                // Four or more digits are treated as index 1000 without being parsed, so a very
                // long number cannot make std::stoul throw. Words from readWords have at most 255
                // arguments, since their arity is held in 8 bits, so 1000 is out of range for
                // them.
                std::size_t index = digits.size() > 3 ? 1000 : std::stoul(std::string(digits));
                if (index < args.size()) {
                    out += plainNumber(args[index]);
                } else {
                    out += text.substr(i, j - i + 1);
                    if (unknown) unknown->emplace_back(text.substr(i, j - i + 1));
                }
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// names and arity are parallel: row n of arity holds the lowest and highest argument count for
// names[n], so arity must be at least as long. A word with a bad name, argument, property or child
// is reported and left out, and the loop goes on so that one pass shows the problems of all the
// words.
std::vector<ReadWord> readWords(NodeReader& reader, std::span<const std::string_view> names,
                                std::span<const std::pair<std::uint8_t, std::uint8_t>> arity, std::string_view kind,
                                bool texted) {
    std::vector<ReadWord> out;
    const auto& children = reader.node().children;
    for (std::size_t index = 0; index < children.size(); ++index) {
        const kdl::Node& child = children[index];
        std::string at = fmt::format("children.{}", index);
        bool good = true;
        std::string text;
        // Properties are checked before the name, so an unknown word gets its property issues as
        // well.
        for (const auto& [key, value] : child.properties) {
            if (texted && key == "text") {
                if (!value.isString() || value.string.empty()) {
                    reader.fail(at + ".props.text", fmt::format("expected a non-empty string, found {}", describeValue(value)));
                    good = false;
                } else {
                    text = value.string;
                }
            } else {
                reader.fail(at + ".props." + key, texted ? fmt::format("unknown property \"{}\" (a {} takes text= only)", key, kind)
                                                          : fmt::format("unknown property \"{}\" (a {} takes none)", key, kind));
                good = false;
            }
        }
        if (texted && !child.property("text")) {
            reader.fail(at + ".props.text", "missing: expected a non-empty string");
            good = false;
        }
        auto found = std::find(names.begin(), names.end(), child.name);
        if (found == names.end()) {
            std::string known;
            for (std::string_view n : names) known += (known.empty() ? "" : ", ") + std::string(n);
            reader.fail(at, fmt::format("unknown {} \"{}\" (known: {})", kind, child.name, known));
            // Without a row there is no arity to check against, so the rest of this child is
            // skipped.
            continue;
        }
        std::size_t row = static_cast<std::size_t>(found - names.begin());
        auto [lo, hi] = arity[row];
        bool numbers = std::all_of(child.values.begin(), child.values.end(), [](const kdl::Value& v) {
            return v.isNumber() && std::isfinite(v.number);
        });
        if (child.values.size() < lo || child.values.size() > hi || !numbers) {
            // Words the count by its spread: "2" when both limits are 2, "1 or 2" when they are
            // one apart, and "1 to 3" when wider, which the next line puts in place.
            std::string count = lo == hi ? std::to_string(lo) : fmt::format("{} or {}", lo, hi);
            if (hi > lo + 1) count = fmt::format("{} to {}", lo, hi);
            reader.fail(at, fmt::format("{} \"{}\": expected {} number argument(s)", kind, child.name, count));
            continue;
        }
        if (!child.children.empty()) {
            reader.fail(at + ".children", "takes no children");
            good = false;
        }
        // The word is identified by its position in names, so callers map the row back to their
        // own ids and must keep the order of names in step with them.
        ReadWord word{row, {}, {}};
        for (const kdl::Value& v : child.values) word.args.push_back(v.number);
        // text is still empty here if the property was missing or invalid, which has been reported
        // already. An unknown placeholder adds an issue but does not drop the word, whose text
        // then keeps the placeholder as written.
        if (texted && !text.empty()) {
            std::vector<std::string> unknown;
            word.text = fillArguments(text, word.args, &unknown);
            for (const std::string& u : unknown) {
                reader.fail(at + ".props.text", fmt::format("unknown argument placeholder \"{}\"", u));
            }
        }
        if (good) out.push_back(std::move(word));
    }
    return out;
}

}  // namespace content
