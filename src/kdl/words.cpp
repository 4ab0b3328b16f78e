// Bare words: identifiers (strings written without quotes), number literals and the #keywords.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "src/kdl/reader.h"

namespace kdl::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit in this radix, or -1. The 99 for other characters exceeds each radix in
// use, so one comparison turns away both letters that are not digits and digits too large, such as
// 8 in octal.
int digitValue(char c, int radix) {
    int d = isDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < radix ? d : -1;
}

// An integer that fits int64 keeps its exact value; others only their nearest double.
Value wholeNumber(std::uint64_t magnitude, bool overflow, double approximate, bool negative) {
    constexpr std::uint64_t MAX = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further than the positive: 9223372036854775808 fits only with
    // a minus sign.
    if (!overflow && (magnitude <= MAX || (negative && magnitude == MAX + 1))) {
        // Unsigned subtraction wraps, so 42 becomes 2^64 - 42, which converts to -42. An integer
        // zero loses its sign here: -0 reads as 0.
        auto whole = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
        if (negative && magnitude == MAX + 1) whole = std::numeric_limits<std::int64_t>::min();
        return Value::ofInteger(whole);
    }
    return Value::ofNumber(negative ? -approximate : approximate);
}

// 0x, 0o and 0b literals: a digit right after the prefix, then digits and underscores.
bool radixNumber(std::string_view digits, int radix, bool negative, Value& out) {
    // Checking the first character by itself rejects 0x and 0x_1, since the loop below would skip
    // a leading underscore.
    if (digits.empty() || digitValue(digits[0], radix) < 0) return false;
    std::uint64_t magnitude = 0;
    double approximate = 0;
    bool overflow = false;
    for (char c : digits) {
        if (c == '_') continue;
        int d = digitValue(c, radix);
        if (d < 0) return false;
        // Tests before multiplying whether magnitude * radix + d would pass the uint64 maximum.
        // Once set, the flag stays set: the magnitude wraps from then on and wholeNumber ignores
        // it in favour of the double.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(d)) / std::uint64_t(radix)) overflow = true;
        magnitude = magnitude * std::uint64_t(radix) + std::uint64_t(d);
        approximate = approximate * radix + d;
    }
    out = wholeNumber(magnitude, overflow, approximate, negative);
    return true;
}

// The nearest double to a decimal literal (digits only, with an optional point and exponent). Short
// literals, the usual case, are exact in one multiplication or division; the rest go to the library.
double nearestDouble(const std::string& clean, std::uint64_t mantissa, int significant, long exponent10) {
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Up to 15 digits stay below 2^53, and powers of ten up to 1e22 are exact doubles, so the
    // single operation rounds just once. Negative exponents divide because 0.1 and its like are
    // not exact: 2.5 arrives as 25 with exponent -1 and gives 25 / 10.
    if (significant <= 15 && exponent10 >= -22 && exponent10 <= 22) {
        auto m = double(mantissa);
        return exponent10 >= 0 ? m * POWERS[exponent10] : m / POWERS[-exponent10];
    }
#if defined(__cpp_lib_to_chars)
    double value = 0;
    auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    // A result out of range is an error here and leaves `value` unset, so 1e400 and 1e-400 fall
    // through to strtod, which gives infinity and 0.
    if (result.ec == std::errc()) return value;
#endif
    // Out of range (or no locale-free conversion in this library): the page always runs in the C locale.
    return std::strtod(clean.c_str(), nullptr);
}

// Digits and underscores, the first a digit; appends the digits to `clean`.
bool digitRun(std::string_view w, std::size_t& i, std::string& clean) {
    // On failure `i` and `clean` are untouched. After the first digit underscores may repeat or
    // trail: 1__0 reads as 10 and 1_ as 1.
    if (i >= w.size() || !isDigit(w[i])) return false;
    for (; i < w.size() && (isDigit(w[i]) || w[i] == '_'); ++i) {
        if (w[i] != '_') clean += w[i];
    }
    return true;
}

struct Keyword {
    std::string_view word;
    Value value;
};

// Looks a word up without its #; null when it is not a keyword. The result points into a static
// table, so it stays valid.
const Keyword* keyword(std::string_view word) {
    // Most words are plain identifiers: turn them away on their length and first letter.
    if (word.empty() || word.size() > 5 || std::string_view("tfni-").find(word[0]) == std::string_view::npos) return nullptr;
    static const Keyword KEYWORDS[] = {
        {"true", Value::ofBoolean(true)},
        {"false", Value::ofBoolean(false)},
        {"null", Value::ofNull()},
        {"inf", Value::ofNumber(std::numeric_limits<double>::infinity())},
        {"-inf", Value::ofNumber(-std::numeric_limits<double>::infinity())},
        {"nan", Value::ofNumber(std::numeric_limits<double>::quiet_NaN())},
    };
    for (const Keyword& k : KEYWORDS) {
        if (k.word == word) return &k;
    }
    return nullptr;
}

}  // namespace

// Reads the whole of `w` as a number, writing `out` only on success. The digits are gathered in
// `clean` without underscores or a plus sign, then read as an integer or, given a point or
// exponent, as a double.
bool parseNumber(std::string_view w, Value& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
    // A lone 0 has no letter after it and goes on as a decimal. Prefix letters are lower case
    // only: 0X10 also goes on, and fails at the X left over.
    if (i + 1 < w.size() && w[i] == '0') {
        struct Radix {
            char letter;
            int radix;
        };
        static constexpr Radix RADIXES[] = {{'x', 16}, {'o', 8}, {'b', 2}};
        for (const Radix& r : RADIXES) {
            if (w[i + 1] == r.letter) return radixNumber(w.substr(i + 2), r.radix, negative, out);
        }
    }
    std::string clean;
    if (negative) clean += '-';
    // Later passes start here to skip the minus sign; the conversions work on the magnitude and
    // the sign is applied last.
    std::size_t signLength = clean.size();
    if (!digitRun(w, i, clean)) return false;
    std::size_t integerEnd = clean.size();
    bool fraction = false, exponent = false;
    if (i < w.size() && w[i] == '.') {
        clean += w[i++];
        if (!digitRun(w, i, clean)) return false;
        fraction = true;
    }
    std::size_t fractionEnd = clean.size();
    long exponentValue = 0;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        clean += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) {
            negativeExponent = w[i] == '-';
            clean += w[i++];
        }
        std::size_t from = clean.size();
        if (!digitRun(w, i, clean)) return false;
        // Stopping once the value reaches 100000 keeps a long exponent from overflowing. The text
        // in `clean` still holds all its digits.
        for (std::size_t k = from; k < clean.size() && exponentValue < 100000; ++k) exponentValue = exponentValue * 10 + (clean[k] - '0');
        if (negativeExponent) exponentValue = -exponentValue;
        exponent = true;
    }
    // Anything left over makes the literal malformed, as in 12abc or 1.2.3.
    if (i != w.size()) return false;

    if (!fraction && !exponent) {
        std::uint64_t magnitude = 0;
        bool tooBig = false;
        for (std::size_t k = signLength; k < integerEnd; ++k) {
            auto d = std::uint64_t(clean[k] - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                tooBig = true;
                break;
            }
            magnitude = magnitude * 10 + d;
        }
        // The 99 digits claimed rule out the short path, so the 0 passed as mantissa is never used
        // and the text itself is converted.
        double approximate = tooBig ? nearestDouble(clean.substr(signLength), 0, 99, 0) : double(magnitude);
        out = wholeNumber(magnitude, tooBig, approximate, negative);
        return true;
    }

    // The significant digits as one integer, and the power of ten that scales them.
    std::uint64_t mantissa = 0;
    int significant = 0;
    long scale = 0;
    for (std::size_t k = signLength; k < fractionEnd; ++k) {
        char c = clean[k];
        if (c == '.') continue;
        // The point sits at integerEnd, so digits beyond it each lower the scale. This comes
        // before leading zeros are skipped, because they count too: 0.05 gives mantissa 5 and
        // scale -2, and 12.50 gives 1250 and -2.
        if (k > integerEnd) --scale;
        if (significant == 0 && c == '0') continue;
        // Nineteen decimal digits always fit in uint64; a twentieth might not.
        if (significant >= 19) {
            ++scale;  // a digit past what the mantissa holds; the slow path reads the text anyway
            ++significant;
            continue;
        }
        mantissa = mantissa * 10 + std::uint64_t(c - '0');
        ++significant;
    }
    double magnitude = nearestDouble(clean.substr(signLength), mantissa, significant, scale + exponentValue);
    out = Value::ofNumber(negative ? -magnitude : magnitude);
    return true;
}

// Reads a word as a number, or else as a string unless it is a reserved keyword. The position must
// be at the start of a word, as its first character is read unconditionally.
bool readBareWord(Reader& r, Value& out) {
    r.token();
    std::size_t start = r.pos;
    std::size_t end = identEnd(r.text, start);
    std::string_view w = r.text.substr(start, end - start);
    r.pos = end;
    std::size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
    // A digit, even after a sign, commits the word to being a number: 12abc is an error, not a
    // string, while - and -_1 remain strings.
    if (i < w.size() && isDigit(w[i])) {
        if (parseNumber(w, out)) return true;
        return r.fail(start, fmt::format("invalid number \"{}\"", w));
    }
    // Only a point directly before a digit is refused, so ..5 is still a string.
    if (i + 1 < w.size() && w[i] == '.' && isDigit(w[i + 1])) {
        return r.fail(start, fmt::format("invalid number \"{}\" (write a digit before the point, like 0.5)", w));
    }
    if (keyword(w)) {
        return r.fail(start, fmt::format("\"{0}\" is a keyword: write #{0}, or \"{0}\" in quotes for the text", w));
    }
    out = Value::ofString(std::string(w));
    return true;
}

// Expects the position at the #, which is skipped without a check. The position moves past the
// word only when the keyword is known.
bool readKeyword(Reader& r, Value& out) {
    r.token();
    std::size_t start = r.pos;
    std::size_t end = identEnd(r.text, start + 1);
    std::string_view w = r.text.substr(start + 1, end - start - 1);
    const Keyword* k = keyword(w);
    if (!k) {
        // A # with no word after it, as in "# true", is reported as an unexpected character
        // instead of an unknown keyword.
        if (w.empty()) return r.failUnexpected(start);
        return r.fail(start, fmt::format("unknown keyword \"#{}\" (known: #true, #false, #null, #inf, #-inf, #nan)", w));
    }
    r.pos = end;
    out = k->value;
    return true;
}

}  // namespace kdl::detail
