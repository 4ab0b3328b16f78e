// Code points as a KDL document sees them: which ones are spaces, newlines, parts of a bare word, or not
// allowed at all. Internal to the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kdl::detail {

constexpr char32_t END_OF_TEXT = 0xFFFFFFFF;
constexpr char32_t BAD_UTF8 = 0xFFFFFFFE;

struct CodePoint {
    char32_t value;
    int size;  // bytes; 0 at the end of the text
};

enum CharClass : std::uint8_t {
    SPACE = 1,       // unicode-space: white space that does not end a line
    NEWLINE = 2,     // ends a line (CRLF counts once)
    IDENT = 4,       // may appear in a bare identifier
    DISALLOWED = 8,  // may never appear literally, not even in strings or comments
};

constexpr std::uint8_t asciiClass(unsigned c) {
    if (c == '\t' || c == ' ') return SPACE;
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return NEWLINE;
    if (c < 0x20 || c == 0x7F) return DISALLOWED;
    for (char s : std::string_view("\\/(){};[]\"#=")) {
        if (c == static_cast<unsigned char>(s)) return 0;
    }
    return IDENT;
}

struct AsciiClasses {
    std::uint8_t of[128];
    constexpr AsciiClasses() : of() {
        for (unsigned c = 0; c < 128; ++c) of[c] = asciiClass(c);
    }
    constexpr std::uint8_t operator[](unsigned c) const { return of[c]; }
};
inline constexpr AsciiClasses ASCII_CLASS;

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are BAD_UTF8 (size 1).
CodePoint decodeSlow(std::string_view text, std::size_t at);

inline CodePoint decode(std::string_view text, std::size_t at) {
    if (at >= text.size()) return {END_OF_TEXT, 0};
    auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1};
    return decodeSlow(text, at);
}

std::uint8_t classOfWide(char32_t c);

inline std::uint8_t classOf(char32_t c) {
    if (c < 0x80) return ASCII_CLASS[c];
    return classOfWide(c);
}

std::size_t newlineSizeSlow(std::string_view text, std::size_t at);

// Bytes of the newline starting at `at` (2 for CRLF), or 0 when there is none.
inline std::size_t newlineSize(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    auto b = static_cast<unsigned char>(text[at]);
    if (b == '\n') return 1;
    // Only CR, VT, FF and the lead bytes of NEL, LS and PS can start any other line break.
    if (b > '\r' && b != 0xC2 && b != 0xE2) return 0;
    return newlineSizeSlow(text, at);
}

// End of the run of identifier characters starting at `from`.
std::size_t identEnd(std::string_view text, std::size_t from);

void appendUtf8(std::string& out, char32_t c);

// How a code point reads in a message: "x" for a visible one, U+0001 otherwise.
std::string describe(char32_t c);

}  // namespace kdl::detail
