// Setting text in lines: colour tags into runs, runs into words, words into lines no wider than the
// wrap width, lines placed by alignment. Shared by ordinary text nodes and the screen engine's
// measuring of text for layout.
#include <algorithm>
#include <cctype>

#include "src/gfx/text.h"

namespace gfx {

namespace {

// Takes exactly six hex digits in either case, four bits each, so "FF5FA8" gives 0xff5fa8. out is
// written only on success.
bool hexColour(std::string_view s, Rgb& out) {
    if (s.size() != 6) return false;
    Rgb v = 0;
    for (char c : s) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0) return false;
        v = (v << 4) | static_cast<Rgb>(d);
    }
    out = v;
    return true;
}

// Text that matches the last run in colour and tagged flag joins it, so
// "<#111111>a</><#111111>b</>" gives one run "ab". Empty text is dropped, so tags side by side
// leave no empty runs.
void appendRun(std::vector<TextRun>& runs, std::string_view text, Rgb colour, bool tagged) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().colour == colour && runs.back().tagged == tagged) {
        runs.back().text.append(text);
        return;
    }
    TextRun run;
    run.text = std::string(text);
    run.colour = colour;
    run.tagged = tagged;
    runs.push_back(std::move(run));
}

// A piece of a line: text of one run, and whether a line may break before it (after a space).
struct Piece {
    // A view into the run's string: the runs must stay alive and unchanged while pieces exist.
    std::string_view text;
    const TextRun* run;
    bool space;
};

struct LineBuilder {
    const platform::TextMeasurer& measurer;
    const platform::FontSpec& font;

    // An advance covers the letter gaps inside its piece, so only the gaps between pieces are
    // added here: three pieces of 10 with spacing 1 make 32.
    float width(const std::vector<Piece>& pieces) const {
        float w = 0;
        int parts = 0;
        for (const auto& p : pieces) {
            if (p.text.empty()) continue;
            w += measurer.advance(font, p.text);
            ++parts;
        }
        return parts > 1 ? w + font.letterSpacing * static_cast<float>(parts - 1) : w;
    }

    // Widths are the sums of the pieces' own advances, the same sums the line breaking compared, so
    // text laid out at exactly its measured width never wraps.
    TextLine finish(const std::vector<Piece>& pieces) const {
        TextLine line;
        float x = 0;
        bool first = true;
        for (const auto& p : pieces) {
            if (p.text.empty()) continue;
            float w = measurer.advance(font, p.text);
            float gap = first ? 0 : font.letterSpacing;
            first = false;
            // Neighbours alike in colour and flag become one run again, and the gap between them
            // then counts in its width.
            if (!line.runs.empty() && line.runs.back().colour == p.run->colour && line.runs.back().tagged == p.run->tagged) {
                line.runs.back().text.append(p.text);
                line.runs.back().width += gap + w;
            } else {
                TextRun run;
                run.text = std::string(p.text);
                run.colour = p.run->colour;
                run.tagged = p.run->tagged;
                run.x = x + gap;
                run.width = w;
                line.runs.push_back(std::move(run));
            }
            x += gap + w;
        }
        line.width = x;
        return line;
    }
};

// Only blanks at the end go. Leading ones stay, so an indent after a line feed keeps its width.
void trimTrailingSpaces(std::vector<Piece>& pieces) {
    while (!pieces.empty() && pieces.back().space) pieces.pop_back();
}

}  // namespace

// Knows "<#rrggbb>", "</>" and "</#rrggbb>"; any other "<" stays as text. The open colours form a
// stack whose top colours the text, and base applies when it is empty.
std::vector<TextRun> parseColourTags(std::string_view text, Rgb base) {
    std::vector<TextRun> runs;
    std::vector<Rgb> open;
    // start marks the first character not yet put in a run, i the place searched. A rejected "<"
    // moves only i, so it stays in the pending text.
    std::size_t start = 0, i = 0;
    auto colour = [&] { return open.empty() ? base : open.back(); };
    while ((i = text.find('<', i)) != std::string_view::npos) {
        Rgb c = 0;
        std::size_t length = 0;
        bool opening = false;
        // The length test must come before text[i + 8], which it keeps in bounds.
        if (text.substr(i, 2) == "<#" && i + 9 <= text.size() && text[i + 8] == '>' && hexColour(text.substr(i + 2, 6), c)) {
            opening = true;
            length = 9;
        } else if (text.substr(i, 3) == "</>" && !open.empty()) {
            c = open.back();
            length = 3;
        } else if (text.substr(i, 3) == "</#" && i + 10 <= text.size() && text[i + 9] == '>' &&
                   hexColour(text.substr(i + 3, 6), c) && std::find(open.begin(), open.end(), c) != open.end()) {
            length = 10;
        }
        if (length == 0) {
            ++i;
            continue;
        }
        // The text before the tag goes out before the stack changes, since it still has the old
        // colour.
        appendRun(runs, text.substr(start, i - start), colour(), !open.empty());
        if (opening) {
            open.push_back(c);
        } else {
            // Closing a span also closes any opened inside it and left open.
            auto it = std::find(open.rbegin(), open.rend(), c);
            // base() points one past the match, so prev steps back onto it. With A, B, C open,
            // closing B leaves only A.
            open.erase(std::prev(it.base()), open.end());
        }
        i += length;
        start = i;
    }
    appendRun(runs, text.substr(start), colour(), !open.empty());
    return runs;
}

// Letters gather in word and blanks in spaces; placeWord moves both to line, and endLine turns
// line into a finished TextLine. Positions come last, because alignment needs the widest line.
// Empty text returns with metrics and line height but no lines.
TextLayout layoutText(const platform::TextMeasurer& measurer, const TextStyle& style, std::string_view text) {
    TextLayout out;
    const platform::FontSpec font = style.font();
    out.metrics = measurer.metrics(font);
    float stroke = std::max(0.0f, style.strokeWidth);
    // Without a positive line height the font's own is used plus the stroke: 10 and a stroke of 4
    // give 14.
    out.lineHeight = style.lineHeight > 0 ? style.lineHeight : out.metrics.lineHeight + stroke;
    if (text.empty()) return out;

    std::vector<TextRun> runs;
    if (style.colourTags) runs = parseColourTags(text, style.colour);
    else appendRun(runs, text, style.colour, false);

    LineBuilder builder{measurer, font};
    const bool wrap = style.wrapWidth > 0;
    std::vector<Piece> line, word, spaces;
    // Running width of line, so placing a word measures only what is new. It must change whenever
    // line does.
    float lineWidth = 0;

    // Pushes a line even when it is empty, which keeps blank lines in place. Trailing blanks go
    // first so they count neither in the width nor in the alignment.
    auto endLine = [&] {
        trimTrailingSpaces(line);
        out.lines.push_back(builder.finish(line));
        line.clear();
        lineWidth = 0;
    };
    auto placeWord = [&] {
        if (word.empty() && spaces.empty()) return;
        std::vector<Piece> tail = spaces;
        tail.insert(tail.end(), word.begin(), word.end());
        float tailWidth = builder.width(tail);
        float w = line.empty() ? tailWidth : lineWidth + font.letterSpacing + tailWidth;
        // An exact fit stays, and a word too long for any line stands alone instead of leaving an
        // empty line before it. With letters 5 wide and a wrap of 40, "HIT THE" is 35 and "
        // OUTLAW" makes it 70, so the line breaks.
        if (wrap && !word.empty() && !line.empty() && w > style.wrapWidth) {
            endLine();
            // The blanks waiting before the word are dropped at the break.
            line = word;
            lineWidth = builder.width(word);
        } else {
            line.insert(line.end(), tail.begin(), tail.end());
            lineWidth = w;
        }
        word.clear();
        spaces.clear();
    };

    // The end of a run does not end a word, so a word in two colours wraps as a whole.
    for (const auto& run : runs) {
        std::string_view s = run.text;
        std::size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '\n') {
                placeWord();
                endLine();
                ++i;
            } else if (c == '\r') {
                ++i;
            } else if (c == ' ' || c == '\t') {
                std::size_t j = i;
                while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
                // Spaces end a word: the word takes its place, the spaces wait for the next one.
                if (!word.empty()) placeWord();
                spaces.push_back({s.substr(i, j - i), &run, true});
                i = j;
            } else {
                std::size_t j = i;
                while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r') ++j;
                word.push_back({s.substr(i, j - i), &run, false});
                i = j;
            }
        }
    }
    // The last line has no feed to end it. Text that ends in a feed therefore gets an empty line
    // more: "A\n" makes two.
    placeWord();
    endLine();

    float widest = 0;
    for (const auto& l : out.lines) widest = std::max(widest, l.width);
    // The share of a line's spare room put on its left. The room is measured against the widest
    // line, not the wrap width.
    const float alignShare = style.align == TextAlign::Left ? 0.0f : style.align == TextAlign::Center ? 0.5f : 1.0f;
    const float glyphBox = out.metrics.ascent + out.metrics.descent;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        auto& l = out.lines[i];
        l.x = stroke / 2 + (widest - l.width) * alignShare;
        // The letters sit in the middle of their line box, as CSS's half-leading does.
        l.baseline = static_cast<float>(i) * out.lineHeight + (out.lineHeight - glyphBox) / 2 + out.metrics.ascent;
    }
    out.width = widest + stroke;
    out.height = static_cast<float>(out.lines.size()) * out.lineHeight;
    return out;
}

// Accepts any bytes: one that starts no complete sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three.
        // Others, stray continuation bytes included, give -1.
        int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        bool ok = extra > 0 && i + static_cast<std::size_t>(extra) < s.size();
        // The mask keeps the lead's payload: 0x1f, 0x0f or 0x07 for one, two or three more bytes.
        // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xe9.
        char32_t cp = ok ? (c & (0x3f >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xc0) != 0x80) ok = false;
            else cp = (cp << 6) | (n & 0x3f);
        }
        if (ok) {
            out.push_back(cp);
            i += extra + 1;
        } else {
            // Only one byte is skipped, so a good character right after a broken sequence is still
            // read.
            out.push_back(0xfffd);
            ++i;
        }
    }
    return out;
}

}  // namespace gfx
