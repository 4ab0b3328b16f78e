// The value kinds of the property table: how each is parsed from its text and interpolated.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "decl/css/css.h"
#include "decl/css/text.h"

namespace css {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// NaN never equals itself, so without this two `auto` values would compare as different.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// `auto` and words without a leading number are NaN, which the layout takes as auto.
double number(std::string_view s) {
    s = text::trim(s);
    double v = 0;
    // Text after the number is ignored, so `44px` reads as 44.
    if (s == "auto" || !text::leadingNumber(s, v)) return NaN;
    return v;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The `#` is optional. Errors quote the text as it was passed in, before trimming.
Color colour(std::string_view raw) {
    auto s = text::trim(raw);
    if (s == "none" || s == "transparent") return NO_COLOR;
    auto hex = s;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    // Digits are checked before the length, so the sums below never meet the -1 of hexDigit().
    for (char c : hex) {
        if (hexDigit(c) < 0) throw Error("bad colour: " + std::string(raw));
    }
    if (hex.size() == 3) {
        Color c = 0;
        // Times 17 doubles a hex digit, so `#f80` becomes 255, 136, 0, the same as `#ff8800`.
        for (char d : hex) c = c * 256 + hexDigit(d) * 17;
        return c;
    }
    if (hex.size() == 6) {
        Color c = 0;
        for (char d : hex) c = c * 16 + hexDigit(d);
        return c;
    }
    // Reached for any other count of digits, including an empty text.
    throw Error("bad colour: " + std::string(raw));
}

// f is not limited to 0..1, so an overshooting easing carries the result past either end.
double mix(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

// Only numbers and lengths can be auto; a NaN in another kind is not reported here.
bool Value::isAuto() const { return (kind == ValueKind::Number || kind == ValueKind::Length) && std::isnan(n[0]); }

Value Value::ofNumber(double v) {
    Value out;
    out.kind = ValueKind::Number;
    out.n[0] = v;
    return out;
}
// A percentage keeps its written number: `50%` is 50 with the flag set, not 0.5.
Value Value::ofLength(double v, bool percent) {
    Value out;
    out.kind = ValueKind::Length;
    out.n[0] = v;
    out.percent = percent;
    return out;
}
Value Value::ofColour(Color c) {
    Value out;
    out.kind = ValueKind::Colour;
    out.color = c;
    return out;
}
Value Value::ofKeyword(std::string w) {
    Value out;
    out.kind = ValueKind::Keyword;
    out.word = std::move(w);
    return out;
}
Value Value::ofBox(double top, double right, double bottom, double left) {
    Value out;
    out.kind = ValueKind::Box;
    out.n = {top, right, bottom, left};
    return out;
}
Value Value::ofPair(double x, double y) {
    Value out;
    out.kind = ValueKind::Pair;
    out.n = {x, y, 0, 0};
    return out;
}
// Takes radians; parseValue() has already converted from the degrees used in sheets.
Value Value::ofAngle(double radians) {
    Value out = ofNumber(radians);
    out.kind = ValueKind::Angle;
    return out;
}
Value Value::ofTime(double seconds) {
    Value out = ofNumber(seconds);
    out.kind = ValueKind::Time;
    return out;
}

// Compares every field whatever the kind, so a field the kind does not use must keep its default,
// as the factories above leave it.
bool operator==(const Value& a, const Value& b) {
    if (a.kind != b.kind || a.percent != b.percent || a.color != b.color || a.word != b.word) return false;
    for (std::size_t i = 0; i < a.n.size(); ++i) {
        if (!same(a.n[i], b.n[i])) return false;
    }
    return true;
}

// Only a bad colour throws. For the numeric kinds, text without a leading number becomes NaN, and
// keywords are taken as they stand, without a check against the allowed list.
Value parseValue(ValueKind kind, std::string_view raw) {
    auto s = text::trim(raw);
    switch (kind) {
        case ValueKind::Number: return Value::ofNumber(number(s));
        case ValueKind::Length:
            if (!s.empty() && s.back() == '%') return Value::ofLength(number(s.substr(0, s.size() - 1)), true);
            return Value::ofLength(number(s));
        // Passes the untrimmed text so that the error shows it as written.
        case ValueKind::Colour: return Value::ofColour(colour(raw));
        case ValueKind::Keyword: return Value::ofKeyword(std::string(s));
        case ValueKind::Box: {
            auto parts = text::spaced(s);
            // Missing sides are filled in as in the CSS shorthand: `4 8` gives top 4, right 8,
            // bottom 4, left 8, and an empty text gives four zeros.
            double top = parts.size() > 0 ? number(parts[0]) : 0;
            double right = parts.size() > 1 ? number(parts[1]) : top;
            double bottom = parts.size() > 2 ? number(parts[2]) : top;
            double left = parts.size() > 3 ? number(parts[3]) : right;
            return Value::ofBox(top, right, bottom, left);
        }
        case ValueKind::Pair: {
            auto parts = text::spaced(s);
            double x = parts.size() > 0 ? number(parts[0]) : 0;
            // One number serves for both, so a scale of `2` means 2 on each axis.
            double y = parts.size() > 1 ? number(parts[1]) : x;
            return Value::ofPair(x, y);
        }
        // Written in degrees and stored in radians: 180 becomes pi.
        case ValueKind::Angle: return Value::ofAngle(number(s) * std::numbers::pi / 180.0);
        case ValueKind::Time: {
            double v = number(s);
            // The unit has to be looked at here because number() ignores it: `250ms` is 0.25 and
            // `0.6s` is 0.6.
            bool ms = s.size() >= 2 && s.substr(s.size() - 2) == "ms";
            return Value::ofTime(ms ? v / 1000.0 : v);
        }
    }
    return Value::ofKeyword(std::string(s));
}

// Mixes two values of one kind. Where no middle exists it switches from one to the other at f =
// 0.5, the same rule PropertyDescriptor::interpolate() uses without a lerp.
Value lerpValue(const Value& from, const Value& to, double f) {
    auto sw = [&] { return f < 0.5 ? from : to; };
    if (from.kind != to.kind) return sw();
    switch (from.kind) {
        case ValueKind::Number:
        case ValueKind::Angle: {
            Value out = to;
            out.n[0] = mix(from.n[0], to.n[0], f);
            return out;
        }
        case ValueKind::Length: {
            // There is no midpoint between auto and a length, or between a percentage and a plain
            // length, so these switch.
            if (std::isnan(from.n[0]) || std::isnan(to.n[0]) || from.percent != to.percent) return sw();
            Value out = to;
            out.n[0] = mix(from.n[0], to.n[0], f);
            return out;
        }
        case ValueKind::Pair: {
            Value out = to;
            out.n[0] = mix(from.n[0], to.n[0], f);
            out.n[1] = mix(from.n[1], to.n[1], f);
            return out;
        }
        case ValueKind::Colour: {
            // A negative colour has no channels to mix, so the change is a switch instead of a
            // fade.
            if (from.color < 0 || to.color < 0) return sw();
            Color out = 0;
            // Red, green and blue are mixed one by one. From 0x000000 to 0xffffff at 0.5 each
            // channel is 127.5, rounded to 128, giving 0x808080.
            for (int shift = 16; shift >= 0; shift -= 8) {
                double a = (from.color >> shift) & 0xff, b = (to.color >> shift) & 0xff;
                // An overshooting easing may carry a channel past its ends.
                out |= static_cast<Color>(std::clamp(std::lround(mix(a, b, f)), 0L, 255L)) << shift;
            }
            return Value::ofColour(out);
        }
        // Keywords, boxes and times end up here, so they switch even where the property was
        // declared to interpolate.
        default: return sw();
    }
}

}  // namespace css
