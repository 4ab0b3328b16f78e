// Documents, nodes and their entries: one pass over the text, recursive only into children blocks.
#include <fmt/format.h>

#include "src/kdl/reader.h"

namespace kdl {

namespace detail {
namespace {

// Deeper nesting than any screen or table needs; it keeps a hostile document from exhausting the stack.
constexpr int MAX_DEPTH = 256;

// Looks the key up by a linear scan, since the list has to stay in order of first appearance. For
// a=1 b=2 a=3 the third call overwrites the first pair in place, leaving a=3 b=2.
void setProperty(Node& node, std::string key, Value value) {
    for (auto& [name, old] : node.properties) {
        if (name == key) {
            old = std::move(value);
            return;
        }
    }
    node.properties.emplace_back(std::move(key), std::move(value));
}

// Recursive descent over one Reader. A parsing method starts with the cursor on its construct and
// leaves it just past what it took; false means an error is already recorded in r_, so callers
// return false at once. The cursor and the depth count are not reset, so one Parser serves one
// run().
class Parser {
public:
    explicit Parser(std::string_view text) : lines_(text) { r_.text = text; }

    Document run() {
        Document document;
        // Only a byte order mark at the very start is skipped. LineCounter leaves out the same
        // three bytes, so the first character after the mark is still at 1:1.
        if (r_.startsWith("\xEF\xBB\xBF")) r_.pos = 3;
        if (!nodes(&document.output, false)) {
            document.output.clear();
            auto [line, column] = lines_.at(r_.errorAt);
            document.errors.push_back({r_.message, line, column});
        }
        return document;
    }

private:
    Reader r_;
    LineCounter lines_;
    int depth_ = 0;

    // An opening parenthesis counts, because a value may begin with its type annotation; callers
    // that need a bare scalar rule it out themselves.
    bool startsValue() const {
        unsigned char b = r_.byte();
        if (r_.atEnd()) return false;
        if (b == '(' || b == '"' || b == '#') return true;
        if (b < 0x80) return ASCII_CLASS[b] & IDENT;
        CodePoint cp = r_.peek();
        return cp.value != BAD_UTF8 && (classOf(cp.value) & IDENT);
    }

    // --- Space and comments -------------------------------------------------------------------------

    bool checkCommentChar() {
        CodePoint cp = r_.peek();
        if (cp.value == BAD_UTF8 || (classOf(cp.value) & DISALLOWED)) return r_.failUnexpected(r_.pos);
        r_.pos += cp.size;
        return true;
    }

    bool blockComment() {
        std::size_t start = r_.pos;
        r_.pos += 2;
        for (int depth = 1; depth > 0;) {
            if (r_.atEnd()) return r_.fail(start, "unclosed comment");
            unsigned char b = r_.byte();
            if (b == '*' && r_.byte(1) == '/') {
                --depth;
                r_.pos += 2;
            } else if (b == '/' && r_.byte(1) == '*') {
                ++depth;
                r_.pos += 2;
            } else if (b < 0x80 && !(ASCII_CLASS[b] & DISALLOWED)) {
                ++r_.pos;
            } else if (!checkCommentChar()) {
                return false;
            }
        }
        return true;
    }

    // "//" to the end of the line, the line break included.
    bool lineComment() {
        r_.pos += 2;
        for (;;) {
            if (r_.atEnd()) return true;
            unsigned char b = r_.byte();
            if (b >= 0x20 && b < 0x7F) {
                ++r_.pos;
                continue;
            }
            // Tested before checkCommentChar, which would step over the line break as comment text
            // and so pull the next line into the comment.
            if (std::size_t nl = newlineSize(r_.text, r_.pos)) {
                r_.pos += nl;
                return true;
            }
            if (b != '\t' && !checkCommentChar()) return false;
            if (b == '\t') ++r_.pos;
        }
    }

    // A backslash that carries the node on to the next line.
    bool escline() {
        std::size_t start = r_.pos++;
        for (;;) {
            unsigned char b = r_.byte();
            if (b == ' ' || b == '\t') {
                ++r_.pos;
            } else if (b == '/' && r_.byte(1) == '*') {
                if (!blockComment()) return false;
            } else if (b >= 0x80 && classOf(r_.peek().value) == SPACE) {
                r_.pos += r_.peek().size;
            } else {
                break;
            }
        }
        // The end of the text serves as the line break here: "a 1 \" is the node a with the
        // argument 1.
        if (r_.atEnd()) return true;
        if (r_.startsWith("//")) return lineComment();
        if (std::size_t nl = newlineSize(r_.text, r_.pos)) {
            r_.pos += nl;
            return true;
        }
        return r_.fail(start, "a \\ outside a string continues the node on the next line: nothing may follow it but a comment");
    }

    // Space within a node: spaces, block comments and line continuations. Sets `any` when it took some.
    bool nodeSpace(bool& any) {
        for (;;) {
            unsigned char b = r_.byte();
            if (b == ' ' || b == '\t') {
                ++r_.pos;
            } else if (b == '/' && r_.byte(1) == '*') {
                if (!blockComment()) return false;
            } else if (b == '\\') {
                if (!escline()) return false;
            } else if (b >= 0x80 && classOf(r_.peek().value) == SPACE) {
                r_.pos += r_.peek().size;
            } else {
                return true;
            }
            any = true;
        }
    }

    // Space between nodes: node space, line breaks and line comments.
    bool lineSpace() {
        for (;;) {
            bool any = false;
            if (!nodeSpace(any)) return false;
            if (std::size_t nl = newlineSize(r_.text, r_.pos)) {
                r_.pos += nl;
            } else if (r_.startsWith("//")) {
                if (!lineComment()) return false;
            } else if (!any) {
                return true;
            }
        }
    }

    // --- Values -------------------------------------------------------------------------------------

    bool scalar(Value& out) {
        unsigned char b = r_.byte();
        if (b == '"') {
            out.kind = Value::Kind::String;
            return readQuotedString(r_, out.string);
        }
        if (b == '#') {
            if (r_.byte(1) != '#' && r_.byte(1) != '"') return readKeyword(r_, out);
            out.kind = Value::Kind::String;
            return readRawString(r_, out.string);
        }
        return readBareWord(r_, out);
    }

    // A string where only a string will do (a node name, a type name).
    bool stringToken(std::string& out, std::string_view what) {
        // startsValue() accepts "(", but an annotation cannot stand for the string itself, so
        // "(t)(u)a" stops at the second parenthesis.
        if (!startsValue() || r_.byte() == '(') {
            if (r_.atEnd()) return r_.failAtEnd(fmt::format("expected {}", what));
            return r_.fail(r_.pos, fmt::format("expected {}, found {}", what, describe(r_.peek().value)));
        }
        // Any scalar is read first and its kind checked afterwards, so that the message for "123
        // a" can show the source text in quotes as the way to write it.
        std::size_t at = r_.pos;
        Value v;
        if (!scalar(v)) return false;
        if (!v.isString()) {
            return r_.fail(at, fmt::format("{} must be a string; quote it: \"{}\"", what, r_.text.substr(at, r_.pos - at)));
        }
        out = std::move(v.string);
        return true;
    }

    bool typeAnnotation(std::optional<std::string>& out) {
        r_.token();
        ++r_.pos;
        bool any = false;
        std::string name;
        if (!nodeSpace(any) || !stringToken(name, "a type name")) return false;
        if (!nodeSpace(any)) return false;
        if (r_.byte() != ')') {
            if (r_.atEnd()) return r_.failAtEnd("expected \")\" to close the type annotation");
            return r_.fail(r_.pos, "expected \")\" to close the type annotation");
        }
        // Marks the ")" as the last token, so that "(t)" at the end of the document reports the
        // missing name at 1:3.
        r_.token();
        ++r_.pos;
        out = std::move(name);
        return true;
    }

    // A value with its optional type annotation.
    bool value(Value& out) {
        if (r_.byte() != '(') return scalar(out);
        std::optional<std::string> type;
        bool any = false;
        if (!typeAnnotation(type) || !nodeSpace(any)) return false;
        if (!startsValue() || r_.byte() == '(') {
            if (r_.atEnd()) return r_.failAtEnd("expected a value after the type annotation");
            return r_.fail(r_.pos, "expected a value after the type annotation");
        }
        if (!scalar(out)) return false;
        out.type = std::move(type);
        return true;
    }

    // --- Nodes --------------------------------------------------------------------------------------

    // One argument or property; added to `node` when `keep` (a slashdashed one is read and dropped).
    // An argument leaves the space after it taken, and says so in `spaceAfter`.
    bool entry(Node& node, bool keep, bool& spaceAfter) {
        // A leading word may be an argument or a property name, and only a following "=" tells. So
        // a whole value is read first, then the space after it, and only then is the case chosen.
        std::size_t at = r_.pos;
        Value v;
        if (!value(v)) return false;
        // Taken before the space is skipped, so that the message for "1 =2" quotes "1" without the
        // blank.
        std::size_t after = r_.pos;
        bool any = false;
        if (!nodeSpace(any)) return false;
        if (r_.byte() != '=') {
            // The space behind an argument was consumed in the search for "=", so the caller has
            // to be told of it; otherwise "a 1 2" would fail for want of a space before the 2.
            spaceAfter = any;
            if (keep) node.values.push_back(std::move(v));
            return true;
        }
        if (v.type) return r_.fail(at, "a type annotation goes on the property's value, as in key=(type)value");
        if (!v.isString()) {
            return r_.fail(at, fmt::format("a property name must be a string; quote it: \"{}\"", r_.text.substr(at, after - at)));
        }
        r_.token();
        ++r_.pos;
        if (!nodeSpace(any)) return false;
        spaceAfter = false;
        if (!startsValue()) {
            if (r_.atEnd()) return r_.failAtEnd("expected a value after =");
            return r_.fail(r_.pos, "expected a value after =");
        }
        Value property;
        if (!value(property)) return false;
        if (keep) setProperty(node, std::move(v.string), std::move(property));
        return true;
    }

    // With a null `out` the block is parsed in full and then dropped, so a syntax error inside a
    // slashdashed block still fails the document.
    bool children(std::vector<Node>* out) {
        std::size_t open = r_.pos;
        r_.token();
        ++r_.pos;
        // The block at depth 256 is still read; the next one fails before nodes() recurses. The
        // count is not lowered on failure, since the parse ends there.
        if (++depth_ > MAX_DEPTH) return r_.fail(open, fmt::format("children nested more than {} deep", MAX_DEPTH));
        std::vector<Node> dropped;
        if (!nodes(out ? out : &dropped, true)) return false;
        // nodes() also returns true at the end of the text, so a missing brace is noticed here. In
        // "a { b { c }" the inner block closes, and the message names the outer brace at 1:3 while
        // the error points at the last token, 1:11.
        if (r_.atEnd()) {
            auto [line, column] = lines_.at(open);
            return r_.failAtEnd(fmt::format("missing \"}}\" for the \"{{\" at {}:{}", line, column));
        }
        r_.token();
        ++r_.pos;
        --depth_;
        return true;
    }

    // Reads one node and what ends it: a line break, semicolon or line comment is consumed, while
    // a "}" is left for the enclosing block to take.
    bool node(Node& node, bool inChildren) {
        bool any = false;
        if (r_.byte() == '(' && (!typeAnnotation(node.type) || !nodeSpace(any))) return false;
        std::size_t nameAt = r_.pos;
        if (!stringToken(node.name, "a node name")) return false;
        std::tie(node.line, node.column) = lines_.at(nameAt);
        bool hasChildren = false;
        bool pastChildren = false;  // a children block, kept or slashdashed, ends the arguments
        bool space = false;
        for (;;) {
            if (!nodeSpace(space)) return false;
            if (r_.atEnd()) return true;
            std::size_t at = r_.pos;
            unsigned char b = r_.byte();
            if (std::size_t nl = newlineSize(r_.text, at)) {
                r_.pos += nl;
                return true;
            }
            if (b == ';') {
                r_.token();
                ++r_.pos;
                return true;
            }
            if (b == '}') {
                if (inChildren) return true;
                return r_.fail(at, "unexpected \"}\"");
            }
            if (b == '/' && r_.byte(1) == '/') return lineComment();
            if (b == '/' && r_.byte(1) == '-') {
                r_.token();
                r_.pos += 2;
                // Line breaks and line comments may stand between the "/-" and what it drops, so
                // an argument on the next line can be the one commented out.
                if (!lineSpace()) return false;
                if (r_.byte() == '{') {
                    if (!children(nullptr)) return false;
                    pastChildren = true;
                    space = false;
                    continue;
                }
                if (!startsValue()) {
                    if (r_.atEnd()) return r_.failAtEnd("expected an argument, a property or children after /-");
                    return r_.fail(r_.pos, "expected an argument, a property or children after /-");
                }
                if (pastChildren) return r_.fail(r_.pos, "arguments and properties go before the children block");
                space = false;
                if (!entry(node, false, space)) return false;
                continue;
            }
            if (b == '{') {
                // Only a kept block sets hasChildren, so "a /-{ b } { c }" is accepted and keeps
                // c.
                if (hasChildren) return r_.fail(at, "a node has one children block (comment out the others with /-)");
                if (!children(&node.children)) return false;
                hasChildren = pastChildren = true;
                space = false;
                continue;
            }
            // The order of these checks picks the message: the second "=" in "a k=1=2" is reported
            // as unexpected, although it lacks a space before it as well.
            if (!startsValue()) return r_.failUnexpected(at);
            if (pastChildren) return r_.fail(at, "arguments and properties go before the children block");
            if (!space) return r_.fail(at, "expected a space before this argument or property");
            space = false;
            if (!entry(node, true, space)) return false;
        }
    }

    // Nodes up to the end of the document, or up to the "}" that closes a children block.
    bool nodes(std::vector<Node>* out, bool inChildren) {
        for (;;) {
            if (!lineSpace()) return false;
            if (r_.atEnd()) return true;
            if (r_.byte() == '}') {
                if (inChildren) return true;
                return r_.fail(r_.pos, "unexpected \"}\"");
            }
            if (r_.startsWith("/-")) {
                r_.token();
                r_.pos += 2;
                if (!lineSpace()) return false;
                if (r_.atEnd()) return r_.failAtEnd("expected a node after /-");
                Node dropped;
                // A dropped node is parsed like a kept one, `inChildren` included, so that in "a {
                // /-b }" it ends at the brace. Another "/-" is no node name, so "/- /- a" fails.
                if (!node(dropped, inChildren)) return false;
                continue;
            }
            // The reference stays valid while node() runs, because the recursion grows the new
            // node's own children and not this vector.
            if (!node(out->emplace_back(), inChildren)) return false;
        }
    }
};

}  // namespace
}  // namespace detail

Document parse(std::string_view text) { return detail::Parser(text).run(); }

}  // namespace kdl
