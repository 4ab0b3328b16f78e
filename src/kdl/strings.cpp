// Quoted strings ("...", with escapes), raw strings (#"..."#, any number of #) and their multi-line
// forms ("""...""" and #"""..."""#), whose lines lose the indentation of the closing line.
#include <vector>

#include <fmt/format.h>

#include "src/kdl/reader.h"

namespace kdl::detail {

namespace {

struct Escape {
    char letter;
    char meaning;
};
// The letter s stands for a space. The letter u is missing because its escape carries digits,
// which unicodeEscape reads.
constexpr Escape ESCAPES[] = {
    {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'\\', '\\'}, {'"', '"'}, {'b', '\b'}, {'f', '\f'}, {'s', ' '},
};

const Escape* simpleEscape(unsigned char letter) {
    for (const Escape& e : ESCAPES) {
        if (static_cast<unsigned char>(e.letter) == letter) return &e;
    }
    return nullptr;
}

// `size` is written only when the result is true. A CRLF is measured as one break of two bytes, so
// that a caller's step does not land between them.
bool isSpaceOrNewline(std::string_view text, std::size_t at, std::size_t* size) {
    CodePoint cp = decode(text, at);
    if (cp.value == END_OF_TEXT || cp.value == BAD_UTF8) return false;
    std::uint8_t cls = classOf(cp.value);
    if (!(cls & (SPACE | NEWLINE))) return false;
    *size = cls & NEWLINE ? newlineSize(text, at) : std::size_t(cp.size);
    return true;
}

// `\u{...}` at `at` (the backslash): 1 to 6 hex digits naming a scalar value. Returns the code point and
// sets `end` past the closing brace, or returns BAD_UTF8.
char32_t unicodeEscape(std::string_view text, std::size_t at, std::size_t* end) {
    std::size_t i = at + 2;
    if (i >= text.size() || text[i] != '{') return BAD_UTF8;
    ++i;
    char32_t value = 0;
    int digits = 0;
    for (; i < text.size() && text[i] != '}'; ++i, ++digits) {
        char c = text[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // A seventh digit is refused before it is added, so the value stays below 16 to the sixth
        // power and cannot overflow.
        if (d < 0 || digits == 6) return BAD_UTF8;
        value = value * 16 + char32_t(d);
    }
    if (i >= text.size() || digits == 0) return BAD_UTF8;
    // Six digits can go up to FFFFFF, past the last code point, and surrogates have no valid UTF-8
    // form.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return BAD_UTF8;
    *end = i + 1;
    return value;
}

// The escape as written, for messages: "\q", or "\u{...}" up to its brace.
std::string escapeText(std::string_view text, std::size_t at) {
    // The character after the backslash is decoded to its full size, so that the message does not
    // cut a multi-byte one in half.
    std::size_t end = at + 1 + std::size_t(decode(text, at + 1).size);
    if (text.substr(at, 3) == "\\u{") {
        std::size_t close = text.find('}', at);
        if (close != std::string_view::npos && close - at <= 12) end = close + 1;
    }
    return std::string(text.substr(at, end - at));
}

// Checks the escape at `at` (a backslash that does not start a whitespace escape) and returns its end.
bool checkEscape(Reader& r, std::size_t at, std::size_t* end) {
    auto letter = at + 1 < r.text.size() ? static_cast<unsigned char>(r.text[at + 1]) : 0;
    if (simpleEscape(letter)) {
        *end = at + 2;
        return true;
    }
    if (letter == 'u') {
        if (unicodeEscape(r.text, at, end) != BAD_UTF8) return true;
        return r.fail(at, fmt::format("invalid unicode escape \"{}\" (write \\u{{1F600}}, 1 to 6 hex digits)", escapeText(r.text, at)));
    }
    return r.fail(at, fmt::format("invalid escape \"{}\"", escapeText(r.text, at)));
}

// Appends the meaning of the already checked escape at `at`; returns its end.
std::size_t applyEscape(std::string_view text, std::size_t at, std::string& out) {
    // checkEscape must have accepted the escape before: the result of unicodeEscape goes on to
    // appendUtf8 without a test for BAD_UTF8.
    if (const Escape* e = simpleEscape(static_cast<unsigned char>(text[at + 1]))) {
        out += e->meaning;
        return at + 2;
    }
    std::size_t end = at + 2;
    appendUtf8(out, unicodeEscape(text, at, &end));
    return end;
}

// A code point that may sit in a string as it is; fails on disallowed ones.
bool checkLiteral(Reader& r, std::size_t at, CodePoint cp) {
    if (cp.value == BAD_UTF8) return r.fail(at, "invalid UTF-8");
    if (classOf(cp.value) & DISALLOWED) return r.fail(at, fmt::format("disallowed character {}", describe(cp.value)));
    return true;
}

// Takes the backslash and the whole run of spaces and line breaks behind it, over several lines if
// need be. None of it becomes part of the string.
std::size_t skipWhitespaceEscape(std::string_view text, std::size_t at) {
    std::size_t i = at + 1, size = 0;
    while (isSpaceOrNewline(text, i, &size)) i += size;
    return i;
}

// True for an empty view, so a closing line without indentation and an empty line both pass.
bool onlySpaces(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        CodePoint cp = decode(s, i);
        if (cp.value == BAD_UTF8 || classOf(cp.value) != SPACE) return false;
        i += cp.size;
    }
    return true;
}

// The body of a multi-line string, its whitespace escapes already gone and its newlines written as LF,
// split into lines (the first one, right after the opening quotes, is always empty).
struct MultiLine {
    // Starts with an LF put there by startMultiLine, so dedent() finds a break even when the
    // string has no lines.
    std::string body;
    // Grows together with the LFs in `body`, so entry i is the line after break i, counted from 0.
    // A break swallowed by a whitespace escape adds to neither.
    std::vector<std::size_t> lineStarts;  // where each line after the first starts in the document
};

// Dedents the lines by the closing line's whitespace and joins them; false with the error set.
bool dedent(Reader& r, const MultiLine& m, std::string& out) {
    // Take the lines "    a" and "      b" and a closing line indented by four spaces. The body is
    // then an LF, the two lines with an LF each, and the four spaces. Those spaces are the prefix,
    // and the result is "a", an LF and "  b".
    std::string_view body = m.body;
    std::size_t lastBreak = body.rfind('\n');
    std::string_view prefix = body.substr(lastBreak + 1);
    if (!onlySpaces(prefix)) {
        return r.fail(m.lineStarts.back(), "the closing \"\"\" of a multi-line string goes on a line of its own");
    }
    // When the closing line follows the opening one directly, lastBreak is 0, the loop does not
    // run and the string is empty.
    std::size_t lineStart = 1;  // past the newline that follows the opening quotes
    for (std::size_t line = 0; lineStart <= lastBreak; ++line) {
        std::size_t lineEnd = body.find('\n', lineStart);
        std::string_view text = body.substr(lineStart, lineEnd - lineStart);
        // The break goes in front of a line, from the second one on, so the break ahead of the
        // closing line is not part of the string.
        if (line > 0) out += '\n';
        // A line of nothing but spaces comes out empty and need not carry the indentation.
        if (!onlySpaces(text)) {
            // Compared byte for byte, so a tab does not match spaces that look equally wide.
            if (text.substr(0, prefix.size()) != prefix) {
                return r.fail(m.lineStarts[line], "this line of a multi-line string must start with the closing line's indentation");
            }
            out.append(text.substr(prefix.size()));
        }
        lineStart = lineEnd + 1;
    }
    return true;
}

bool startMultiLine(Reader& r, std::size_t start, std::size_t afterQuotes, MultiLine& m) {
    std::size_t nl = newlineSize(r.text, afterQuotes);
    if (!nl) return r.fail(start, "a multi-line string starts with a new line after its \"\"\"");
    r.pos = afterQuotes + nl;
    m.body.push_back('\n');
    m.lineStarts.push_back(r.pos);
    return true;
}

void takeNewline(Reader& r, MultiLine& m, std::size_t nl) {
    r.pos += nl;
    m.body += '\n';
    m.lineStarts.push_back(r.pos);
}

// Works in three steps: collect the body with line breaks and whitespace escapes resolved, dedent
// it, then apply the remaining escapes. With the escapes applied any earlier, a written \n would
// turn into a line that dedent() expects to be indented.
bool multiLineQuoted(Reader& r, std::string& out) {
    std::size_t start = r.pos;
    MultiLine m;
    if (!startMultiLine(r, start, start + 3, m)) return false;
    std::string_view t = r.text;
    for (;;) {
        std::size_t run = r.pos;
        while (r.pos < t.size()) {
            auto b = static_cast<unsigned char>(t[r.pos]);
            if (b == '"' || b == '\\' || b < 0x20 || b >= 0x7F) break;
            ++r.pos;
        }
        m.body.append(t.substr(run, r.pos - run));
        if (r.atEnd()) return r.fail(start, "unclosed multi-line string");
        auto b = r.byte();
        if (b == '"') {
            // One or two quotes in a row are text; the first three together close the string.
            if (r.startsWith("\"\"\"")) {
                r.pos += 3;
                break;
            }
            m.body += '"';
            ++r.pos;
            continue;
        }
        if (b == '\\') {
            std::size_t size = 0;
            if (r.pos + 1 >= t.size()) return r.fail(start, "unclosed multi-line string");
            if (isSpaceOrNewline(t, r.pos + 1, &size)) {
                r.pos = skipWhitespaceEscape(t, r.pos);
                continue;
            }
            // Other escapes stay as written until the lines are dedented, so that an escaped tab is
            // never taken for indentation.
            std::size_t end = 0;
            // Checked now, while r.pos is still the document position an error needs; the dedented
            // copy no longer has that position.
            if (!checkEscape(r, r.pos, &end)) return false;
            m.body.append(t.substr(r.pos, end - r.pos));
            r.pos = end;
            continue;
        }
        if (std::size_t nl = newlineSize(t, r.pos)) {
            takeNewline(r, m, nl);
            continue;
        }
        CodePoint cp = r.peek();
        if (!checkLiteral(r, r.pos, cp)) return false;
        m.body.append(t.substr(r.pos, cp.size));
        r.pos += cp.size;
    }
    std::string dedented;
    if (!dedent(r, m, dedented)) return false;
    out.reserve(out.size() + dedented.size());
    for (std::size_t i = 0; i < dedented.size();) {
        // A backslash here can only begin an escape that checkEscape accepted, and dedent() cuts
        // off nothing but spaces, so the escape is still whole.
        if (dedented[i] == '\\') {
            i = applyEscape(dedented, i, out);
        } else {
            out += dedented[i++];
        }
    }
    return true;
}

bool multiLineRaw(Reader& r, std::size_t start, std::size_t hashes, std::string& out) {
    MultiLine m;
    if (!startMultiLine(r, start, start + hashes + 3, m)) return false;
    // The empty string is padded with # up to the given width, so two hashes give """## as the
    // closing. Three quotes with fewer hashes behind them are text.
    std::string closing = fmt::format("\"\"\"{:#<{}}", "", hashes);
    std::string_view t = r.text;
    for (;;) {
        if (r.atEnd()) return r.fail(start, "unclosed multi-line raw string");
        if (r.byte() == '"' && r.startsWith(closing)) {
            r.pos += closing.size();
            break;
        }
        if (std::size_t nl = newlineSize(t, r.pos)) {
            takeNewline(r, m, nl);
            continue;
        }
        CodePoint cp = r.peek();
        if (!checkLiteral(r, r.pos, cp)) return false;
        m.body.append(t.substr(r.pos, cp.size));
        r.pos += cp.size;
    }
    // Raw strings have no escapes, so the dedented lines are the result as they stand and a
    // backslash stays a backslash.
    return dedent(r, m, out);
}

}  // namespace

bool readQuotedString(Reader& r, std::string& out) {
    r.token();
    // Tested first, because three quotes would otherwise read as an empty string with another
    // quote behind it.
    if (r.startsWith("\"\"\"")) return multiLineQuoted(r, out);
    std::size_t start = r.pos++;
    std::string_view t = r.text;
    for (;;) {
        std::size_t run = r.pos;
        while (r.pos < t.size()) {
            auto b = static_cast<unsigned char>(t[r.pos]);
            if (b == '"' || b == '\\' || b < 0x20 || b >= 0x7F) break;
            ++r.pos;
        }
        out.append(t.substr(run, r.pos - run));
        if (r.atEnd()) return r.fail(start, "unclosed string");
        auto b = r.byte();
        if (b == '"') {
            ++r.pos;
            return true;
        }
        if (b == '\\') {
            std::size_t size = 0;
            if (r.pos + 1 >= t.size()) return r.fail(start, "unclosed string");
            // Only through this escape can a single-line string go on past a line break; a bare
            // break fails below.
            if (isSpaceOrNewline(t, r.pos + 1, &size)) {
                r.pos = skipWhitespaceEscape(t, r.pos);
                continue;
            }
            std::size_t end = 0;
            if (!checkEscape(r, r.pos, &end)) return false;
            r.pos = applyEscape(t, r.pos, out);
            continue;
        }
        if (newlineSize(t, r.pos)) {
            return r.fail(start, "unclosed string");
        }
        CodePoint cp = r.peek();
        if (!checkLiteral(r, r.pos, cp)) return false;
        out.append(t.substr(r.pos, cp.size));
        r.pos += cp.size;
    }
}

bool readRawString(Reader& r, std::string& out) {
    r.token();
    std::size_t start = r.pos;
    std::size_t hashes = 0;
    while (r.byte(hashes) == '#') ++hashes;
    if (r.byte(hashes) != '"') return r.fail(start, "a raw string is written #\"...\"#");
    r.pos += hashes;
    if (r.startsWith("\"\"\"")) return multiLineRaw(r, start, hashes, out);
    ++r.pos;
    std::string closing = fmt::format("\"{:#<{}}", "", hashes);
    std::string_view t = r.text;
    for (;;) {
        std::size_t run = r.pos;
        while (r.pos < t.size()) {
            auto b = static_cast<unsigned char>(t[r.pos]);
            if (b == '"' || b < 0x20 || b >= 0x7F) break;
            ++r.pos;
        }
        out.append(t.substr(run, r.pos - run));
        if (r.atEnd() || newlineSize(t, r.pos)) return r.fail(start, "unclosed raw string");
        // A quote with too few hashes behind it is text: ##"a"#b"## holds a"#b. Surplus hashes
        // after the closing are left unread, so the node "a #"x"##" fails at the last one for want
        // of a space.
        if (r.byte() == '"' && r.startsWith(closing)) {
            r.pos += closing.size();
            return true;
        }
        CodePoint cp = r.peek();
        if (!checkLiteral(r, r.pos, cp)) return false;
        out.append(t.substr(r.pos, cp.size));
        r.pos += cp.size;
    }
}

}  // namespace kdl::detail
