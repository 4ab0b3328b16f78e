/*
 * Decodes and encodes UTF-8 for the KDL parser and sorts code points into spaces, newlines, word
 * characters and forbidden ones. The header's inline functions answer for ASCII and pass wider
 * input on to decodeSlow and classOfWide. The scans for newlines and identifiers combine the two,
 * first decoding and then asking for the class. No state is kept, and places in the text are byte
 * offsets.
 */
#include "src/kdl/chars.h"

#include <fmt/format.h>

namespace kdl::detail {

CodePoint decodeSlow(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) -> unsigned {
        // Past the end this gives 0, which fails the tail test, so a sequence cut short by the end
        // of the text comes out as BAD_UTF8.
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    auto tail = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    unsigned b = byte(0);
    // Leads 0xC0 and 0xC1 are left out because they could only spell values below 0x80.
    if (b >= 0xC2 && b <= 0xDF && tail(1)) return {char32_t(((b & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    if (b >= 0xE0 && b <= 0xEF && tail(1) && tail(2)) {
        char32_t c = ((b & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        // The lead alone cannot show this: E0 80 AF passes the tail tests but decodes to 0x2F.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return {BAD_UTF8, 1};
        return {c, 3};
    }
    if (b >= 0xF0 && b <= 0xF4 && tail(1) && tail(2) && tail(3)) {
        char32_t c = ((b & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF) return {BAD_UTF8, 1};
        return {c, 4};
    }
    return {BAD_UTF8, 1};
}

std::uint8_t classOfWide(char32_t c) {
    struct Range {
        char32_t from, to;
        std::uint8_t cls;
    };
    // Unicode's White_Space outside ASCII, and the direction controls and BOM that could hide what a
    // document really says.
    static constexpr Range RANGES[] = {
        {0x85, 0x85, NEWLINE},         {0xA0, 0xA0, SPACE},           {0x1680, 0x1680, SPACE},
        {0x2000, 0x200A, SPACE},       {0x200E, 0x200F, DISALLOWED},  {0x2028, 0x2029, NEWLINE},
        {0x202A, 0x202E, DISALLOWED},  {0x202F, 0x202F, SPACE},       {0x205F, 0x205F, SPACE},
        {0x2066, 0x2069, DISALLOWED},  {0x3000, 0x3000, SPACE},       {0xD800, 0xDFFF, DISALLOWED},
        {0xFEFF, 0xFEFF, DISALLOWED},  {0x110000, 0xFFFFFFFF, DISALLOWED},
    };
    // Answers for the wide stretches without the table. A range added to RANGES inside one of them
    // is never reached unless this test changes too.
    if (c < 0x85 || (c > 0x3000 && c < 0xD800) || (c > 0xDFFF && c < 0xFEFF) || (c > 0xFEFF && c < 0x110000)) {
        return IDENT;
    }
    for (const Range& r : RANGES) {
        if (c >= r.from && c <= r.to) return r.cls;
    }
    return IDENT;
}

// The caller must make sure that at lies inside the text, as newlineSize does.
std::size_t newlineSizeSlow(std::string_view text, std::size_t at) {
    auto b = static_cast<unsigned char>(text[at]);
    if (b == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (b < 0x80) return ASCII_CLASS[b] == NEWLINE ? 1 : 0;
    CodePoint cp = decode(text, at);
    return cp.value != BAD_UTF8 && classOfWide(cp.value) == NEWLINE ? std::size_t(cp.size) : 0;
}

// Returns from itself when no identifier character starts there. Broken UTF-8 ends the run.
std::size_t identEnd(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (!(ASCII_CLASS[b] & IDENT)) break;
            ++i;
            continue;
        }
        CodePoint cp = decodeSlow(text, i);
        if (cp.value == BAD_UTF8 || !(classOfWide(cp.value) & IDENT)) break;
        i += cp.size;
    }
    return i;
}

// Expects a real code point: the markers END_OF_TEXT and BAD_UTF8 would come out as meaningless
// bytes.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string describe(char32_t c) {
    // The two markers go first, since classOf would call them DISALLOWED and they would print as
    // numbers.
    if (c == END_OF_TEXT) return "the end of the document";
    if (c == BAD_UTF8) return "a byte that is not UTF-8";
    std::uint8_t cls = classOf(c);
    // Characters that would not show are given by number, with at least four digits: a tab is
    // U+0009.
    if (cls & (DISALLOWED | SPACE | NEWLINE)) return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
    std::string s;
    appendUtf8(s, c);
    return fmt::format("\"{}\"", s);
}

}  // namespace kdl::detail
