// The parser's cursor over one document: where it is, the start of the last token it took (errors at the
// end of the document point there), and the first error. Internal to the parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "src/kdl/chars.h"
#include "src/kdl/kdl.h"

namespace kdl::detail {

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    std::size_t lastToken = 0;
    bool failed = false;
    std::size_t errorAt = 0;
    std::string message;

    bool atEnd() const { return pos >= text.size(); }
    unsigned char byte(std::size_t ahead = 0) const {
        return pos + ahead < text.size() ? static_cast<unsigned char>(text[pos + ahead]) : 0;
    }
    bool startsWith(std::string_view s) const { return text.substr(pos, s.size()) == s; }
    CodePoint peek() const { return decode(text, pos); }

    void token() { lastToken = pos; }

    // Records the first error only; always false so callers can `return fail(...)`.
    bool fail(std::size_t at, std::string what) {
        if (!failed) {
            failed = true;
            errorAt = at;
            message = std::move(what);
        }
        return false;
    }
    // The end of the document has no position of its own: the error points at the last token.
    bool failAtEnd(std::string what) { return fail(lastToken, std::move(what)); }

    // The error for a code point that no token may start with (or that may not appear at all).
    bool failUnexpected(std::size_t at) {
        CodePoint cp = decode(text, at);
        if (cp.value == END_OF_TEXT) return failAtEnd("unexpected end of the document");
        if (cp.value == BAD_UTF8) return fail(at, "invalid UTF-8");
        if (classOf(cp.value) & DISALLOWED) return fail(at, fmt::format("disallowed character {}", describe(cp.value)));
        return fail(at, fmt::format("unexpected {}", describe(cp.value)));
    }
};

// Tokens that are values, each read from the reader's position; false after an error.
bool readQuotedString(Reader& r, std::string& out);  // at '"'
bool readRawString(Reader& r, std::string& out);     // at '#' followed by '#' or '"'
bool readBareWord(Reader& r, Value& out);            // at an identifier character
bool readKeyword(Reader& r, Value& out);             // at '#' followed by anything else

// Reads a number literal written as `word` (already known to start like one); false when it is not one.
bool parseNumber(std::string_view word, Value& out);

// Line and column (from 1, columns in code points) of byte offsets, counted forward from the last one
// asked for, so that asking in document order costs one pass over the text.
class LineCounter {
public:
    explicit LineCounter(std::string_view text);
    std::pair<int, int> at(std::size_t offset);

private:
    std::string_view text_;
    std::size_t start_;
    std::size_t offset_;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace kdl::detail
