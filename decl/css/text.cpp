/*
 * Cuts sheet text into blocks, declarations, words and numbers, and finds the closest known name
 * for a misspelt one. The block and word splitters return views into the caller's text, which must
 * outlive them, while comment removal and declarations return their own strings. Neither blocks()
 * nor declarations() skips comments, so removeComments() has to run before them, or a brace or
 * semicolon inside a comment counts as real.
 */
#include "decl/css/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace css {

namespace text {

// A fixed set of characters instead of std::isspace, so neither the locale nor a negative char
// matters.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string removeComments(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            auto end = s.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 2;
            continue;
        }
        out.push_back(s[i++]);
    }
    return out;
}

// Returns top-level blocks only; nested ones stay inside the body. `a { b { c } } d { e }` gives
// two blocks, with preludes `a` and `d`.
std::vector<Block> blocks(std::string_view s) {
    std::vector<Block> out;
    std::size_t start = 0;
    while (start < s.size()) {
        auto open = s.find('{', start);
        if (open == std::string_view::npos) break;
        int depth = 1;
        std::size_t i = open + 1;
        // The step runs once more after the matching brace, so the brace is at i - 1 when the
        // depth reaches 0.
        for (; i < s.size() && depth > 0; ++i) {
            if (s[i] == '{') ++depth;
            else if (s[i] == '}') --depth;
        }
        // An unclosed block runs to the end of the text.
        std::size_t close = depth == 0 ? i - 1 : s.size();
        Block b;
        b.prelude = trim(s.substr(start, open - start));
        b.body = s.substr(open + 1, close - open - 1);
        // Always finds something, since the opening brace itself lies at or after start.
        auto from = s.find_first_not_of(" \t\r\n\f\v", start);
        // For an unclosed block close is already the text's size, so close + 1 has to be held back
        // to it.
        b.whole = s.substr(from, std::min(s.size(), close + 1) - from);
        out.push_back(b);
        start = std::min(s.size(), close + 1);
    }
    return out;
}

// Keeps the written order and any repeated names. `a: b:c; d` gives one entry, `a` with `b:c`, as
// only the first colon splits and `d` has none. The last declaration needs no semicolon.
Declarations declarations(std::string_view body) {
    Declarations out;
    std::size_t start = 0;
    // After a final `;` start equals the size; that last pass sees an empty piece and ends the
    // loop.
    while (start <= body.size()) {
        auto end = body.find(';', start);
        auto piece = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        auto colon = piece.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            auto name = trim(piece.substr(0, colon));
            if (!name.empty()) out.emplace_back(std::string(name), std::string(trim(piece.substr(colon + 1))));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Empty pieces are kept: `a,,b` gives three and an empty text gives one. A stray `)` cannot take
// the depth below zero, so later separators still split.
std::vector<std::string_view> splitOutside(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        else if (s[i] == ')') depth = std::max(0, depth - 1);
        else if (s[i] == sep && depth == 0) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(s.substr(start));
    return out;
}

// `fade cubic-bezier(.3, 1) 2s` gives three words. An unclosed parenthesis runs its word to the
// end of the text.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) break;
        std::size_t start = i;
        int depth = 0;
        while (i < s.size() && (depth > 0 || !isSpace(s[i]))) {
            if (s[i] == '(') ++depth;
            else if (s[i] == ')') depth = std::max(0, depth - 1);
            ++i;
        }
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Unlike words(), this also breaks inside parentheses.
std::vector<std::string_view> spaced(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// On failure neither output is written. `12px` gives 12 with two characters used, `.5` is
// accepted, and `1.` gives 1 with the dot left over, because a dot counts only with a digit after
// it.
bool leadingNumber(std::string_view s, double& out, std::size_t* used) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1, frac = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++frac;
        if (frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0) return false;
    // Cutting the copy at the scanned part keeps strtod from reading on into an exponent: `1e3`
    // gives 1.
    std::string copy(s.substr(0, i));
    out = std::strtod(copy.c_str(), nullptr);
    if (used) *used = i;
    return true;
}

// Nothing is trimmed, so a space on either side makes this false.
bool plainNumber(std::string_view s, double& out) {
    std::size_t used = 0;
    return leadingNumber(s, out, &used) && used == s.size();
}

// Counts the single-character insertions, deletions and replacements between two texts, keeping
// one row of the table: `golden` to `gold` is 2.
int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value one column back, which the update below would otherwise
        // have overwritten.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace text

std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
    // Allows a third of the word's length but at least 2 edits: 2 for a four-letter word, 4 for a
    // twelve-letter one.
    int limit = std::max(2, static_cast<int>(word.size()) / 3);
    int best = limit + 1;
    const std::string* pick = nullptr;
    for (const auto& c : candidates) {
        // The distance is at least the difference in length: a long stray word is never measured
        // against every short name (which made a hostile sheet's errors cost seconds each).
        int lengths = static_cast<int>(word.size() > c.size() ? word.size() - c.size() : c.size() - word.size());
        // best starts one past the limit, so this also drops names that are too far off. On a tie
        // the earlier candidate stays.
        if (lengths >= best) continue;
        int d = text::editDistance(word, c);
        if (d < best) {
            best = d;
            pick = &c;
        }
    }
    return pick ? *pick : std::string();
}

// Empty when no name is near enough, so a caller can leave the hint out.
std::string suggest(std::string_view word, const std::vector<std::string>& candidates) {
    auto pick = nearest(word, candidates);
    return pick.empty() ? std::string() : "did you mean `" + pick + "`?";
}

}  // namespace css
