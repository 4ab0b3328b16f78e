// Text helpers the sheet compiler, the value parsers and the tuning-sheet reader share.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decl/css/css.h"

namespace css::text {

std::string_view trim(std::string_view s);
bool isSpace(char c);
// Slash-star comments removed, across lines (an unclosed comment runs to the end).
std::string removeComments(std::string_view s);

// A block: the trimmed text before an opening brace and everything up to its matching closing
// brace (braces nest). Text after the last block is ignored.
struct Block {
    std::string_view prelude;
    std::string_view body;
    std::string_view whole;  // prelude, braces and body as written
};
std::vector<Block> blocks(std::string_view s);

// A declaration list split at `;`, each piece at its first `:`, both sides trimmed; pieces without a
// colon (or with it first) are dropped.
Declarations declarations(std::string_view body);

// Split at a separator outside parentheses.
std::vector<std::string_view> splitOutside(std::string_view s, char sep);
// Words split at white space, a parenthesised call (`cubic-bezier(.3, 1.7, .5, 1)`) kept as one word.
std::vector<std::string_view> words(std::string_view s);
// Split at white space.
std::vector<std::string_view> spaced(std::string_view s);

// The leading decimal number of a text (optional sign, digits, optional fraction), or nothing.
bool leadingNumber(std::string_view s, double& out, std::size_t* used = nullptr);
// A text that is exactly a decimal number (with sign and fraction).
bool plainNumber(std::string_view s, double& out);

int editDistance(std::string_view a, std::string_view b);

}  // namespace css::text
