/*
 * Turns the art manifest's text into a checked Manifest. readManifest gathers the files, readLines
 * cuts each one into flat Line nodes through a Reader, and buildManifest sorts the joined nodes by
 * name into looks, pictures and the smaller tables. The Reader's cursor and line count are the
 * shared state of parsing: a method takes its piece and leaves the cursor just past it. A syntax
 * fault throws at once, while faults in what the nodes say are gathered and thrown together. Looks
 * are resolved before pictures, and a picture leaves with its own merged copy of the properties,
 * which its getters then read as text.
 */
#include "tools/art/manifest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace art {

namespace {

// Holds a view and a reference, so the text and file name must outlive it. Code that moves `at`
// past a '\n' must also raise `line`, or later errors name the wrong place.
struct Reader {
    std::string_view text;
    const std::string& file;
    size_t at = 0;
    int line = 1;

    [[noreturn]] void fail(const std::string& what) const {
        throw ManifestError(file + ":" + std::to_string(line) + ": " + what);
    }
    bool done() const { return at >= text.size(); }
    // Gives '\0' at the end of the text, so callers can compare without a bounds check of their
    // own.
    char peek() const { return done() ? '\0' : text[at]; }

    // Skips spaces, comments and escaped line ends; stops at a line end that ends a node.
    void skipSpace() {
        while (!done()) {
            char c = text[at];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
            } else if (c == '\\') {
                ++at;
                while (!done() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
                // A // comment may stand between the backslash and the line end.
                if (peek() == '/' && at + 1 < text.size() && text[at + 1] == '/') {
                    while (!done() && text[at] != '\n') ++at;
                }
                // At the end of the text peek gives '\0', so a backslash with no line after it
                // fails here too.
                if (peek() != '\n') fail("a line continuation must end its line");
                ++at;
                ++line;
            } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
                while (!done() && text[at] != '\n') ++at;
            } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
                size_t end = text.find("*/", at + 2);
                if (end == std::string_view::npos) fail("unclosed comment");
                // Line ends inside the comment are counted here but do not end the node around it.
                line += static_cast<int>(std::count(text.begin() + at, text.begin() + end, '\n'));
                at = end + 2;
            } else {
                return;
            }
        }
    }

    // The cursor must be on the opening quote and ends just past the closing one. A raw line end
    // is an error, so `line` never changes in here.
    std::string quoted() {
        ++at;  // the opening quote
        std::string out;
        while (true) {
            if (done() || peek() == '\n') fail("unclosed string");
            char c = text[at++];
            if (c == '"') return out;
            if (c == '\\') {
                if (done()) fail("unclosed string");
                char e = text[at++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    default: fail(std::string("unknown escape \\") + e);
                }
            } else {
                out += c;
            }
        }
    }

    // A bare word: an identifier, number or #keyword, up to a space, '=' or line end.
    std::string bare() {
        // A '/' does not stop the word, so `12//x` is read whole; a comment after a bare word
        // needs a space before it.
        size_t start = at;
        while (!done()) {
            char c = text[at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '"' || c == '{' ||
                c == '}' || c == ';')
                break;
            ++at;
        }
        // The cursor sits on a stop character, such as a stray '='. Failing here also keeps
        // readLines from looping without moving on.
        if (at == start) fail(std::string("unexpected '") + peek() + "'");
        return std::string(text.substr(start, at - start));
    }

    // Values are kept as text: #true becomes "true", which Picture::flag looks for. The number
    // test checks characters, not form, so 1e5 has to be quoted, and whether the digits make a
    // number is settled in Picture::number.
    std::string value() {
        if (peek() == '"') return quoted();
        std::string word = bare();
        if (word == "#true") return "true";
        if (word == "#false") return "false";
        if (word[0] == '#') fail("unknown keyword " + word);
        bool number = std::all_of(word.begin(), word.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
        });
        if (!number) fail("a value must be quoted: " + word);
        return word;
    }
};

}  // namespace

// The outer loop takes one node a turn, the inner loop its arguments and properties. `look "a" 2
// w=64` gives name look, args {a, 2} and props {w: 64}.
std::vector<Line> readLines(std::string_view text, const std::string& file) {
    Reader r{text, file};
    std::vector<Line> lines;
    while (true) {
        r.skipSpace();
        if (r.done()) break;
        // The inner loop leaves the node's end unread, so it is consumed here and a line end is
        // counted once. Empty lines take the same path.
        if (r.peek() == '\n' || r.peek() == ';') {
            if (r.peek() == '\n') ++r.line;
            ++r.at;
            continue;
        }
        if (r.peek() == '{' || r.peek() == '}') r.fail("the manifest's nodes have no children");
        Line node;
        node.file = file;
        // Taken before the name is read, so a node stretched over continuations reports the line
        // it starts on.
        node.line = r.line;
        node.name = r.peek() == '"' ? r.quoted() : r.bare();
        while (true) {
            r.skipSpace();
            if (r.done() || r.peek() == '\n' || r.peek() == ';') break;
            if (r.peek() == '{' || r.peek() == '}') r.fail("the manifest's nodes have no children");
            // A quoted word is always an argument; a property key has to be bare.
            if (r.peek() == '"') {
                node.args.push_back(r.quoted());
                continue;
            }
            std::string word = r.bare();
            // The '=' must touch the key. In `w = 64` the w is taken for a positional value and
            // refused as unquoted.
            if (r.peek() == '=') {
                ++r.at;
                if (node.props.count(word)) r.fail("property " + word + " given twice");
                node.props[word] = r.value();
            } else {
                // a bare positional value (number or keyword)
                r.at -= word.size();
                node.args.push_back(r.value());
            }
        }
        lines.push_back(std::move(node));
    }
    return lines;
}

// Points into `props`, so the result holds only while that entry stays in place; null means the
// key is absent.
const std::string* Picture::prop(const std::string& key) const {
    auto it = props.find(key);
    return it == props.end() ? nullptr : &it->second;
}

std::string Picture::get(const std::string& key, const std::string& fallback) const {
    const std::string* v = prop(key);
    return v ? *v : fallback;
}

double Picture::number(const std::string& key, double fallback) const {
    const std::string* v = prop(key);
    if (!v) return fallback;
    try {
        size_t used = 0;
        double d = std::stod(*v, &used);
        // stod stops quietly at the first character it cannot use: "12px" gives 12 with 2 of 4
        // characters used. The throw lands in the catch below, so this, text without digits and a
        // value out of range share one message.
        if (used != v->size()) throw std::invalid_argument(*v);
        return d;
    } catch (const std::exception&) {
        throw ManifestError(where + ": picture " + name + ": " + key + " must be a number, not \"" + *v + "\"");
    }
}

// An absent key is false, and so is any text but exactly "true".
bool Picture::flag(const std::string& key) const { return get(key) == "true"; }

// The pointer goes stale if `pictures` grows or moves; null means no such name.
const Picture* Manifest::find(std::string_view name) const {
    for (const Picture& p : pictures)
        if (p.name == name) return &p;
    return nullptr;
}

bool Manifest::isDrawn(std::string_view name) const {
    for (const std::string& d : drawn) {
        // A '*' counts only at the end. For "ui-map-paper-*" the first 13 characters are compared;
        // a shorter name is clamped by substr and cannot match, and a lone "*" matches every name.
        if (!d.empty() && d.back() == '*') {
            if (name.substr(0, d.size() - 1) == std::string_view(d).substr(0, d.size() - 1)) return true;
        } else if (name == d) {
            return true;
        }
    }
    return false;
}

Manifest buildManifest(const std::vector<Line>& lines) {
    Manifest m;
    std::vector<std::string> errors;
    // Records a wrong argument count and returns false, so the caller skips the node instead of
    // indexing arguments it lacks.
    auto need = [&](const Line& l, size_t n, const char* what) {
        if (l.args.size() != n) {
            errors.push_back(l.where() + ": " + l.name + " takes " + what);
            return false;
        }
        return true;
    };
    // Looks first, so a picture may come before or after its look in reading order.
    for (const Line& l : lines) {
        if (l.name != "look") continue;
        if (!need(l, 1, "one id")) continue;
        // The later look still replaces the earlier one, but with an error recorded no manifest is
        // returned.
        if (m.looks.count(l.args[0])) errors.push_back(l.where() + ": look " + l.args[0] + " defined twice");
        m.looks[l.args[0]] = Look{l.args[0], l.props};
    }
    std::set<std::string> seen;
    for (const Line& l : lines) {
        if (l.name == "look") continue;
        if (l.name == "picture") {
            if (!need(l, 1, "one name")) continue;
            Picture p;
            p.name = l.args[0];
            p.where = l.where();
            auto look = l.props.find("look");
            if (look == l.props.end()) {
                errors.push_back(l.where() + ": picture " + p.name + " has no look");
                continue;
            }
            auto lk = m.looks.find(look->second);
            if (lk == m.looks.end()) {
                errors.push_back(l.where() + ": picture " + p.name + ": no look \"" + look->second + "\"");
                continue;
            }
            p.look = look->second;
            // The look's properties go in first and the picture's own overwrite them: a look with
            // w=128 res=2 and a picture with w=96 give w=96 res=2.
            p.props = lk->second.props;
            for (const auto& [k, v] : l.props) p.props[k] = v;
            // Only pictures whose look was found reach this set, so one dropped above does not
            // make a later namesake a duplicate.
            if (!seen.insert(p.name).second) {
                errors.push_back(l.where() + ": picture " + p.name + " listed twice");
                continue;
            }
            // Runs on the merged properties, so the look may supply these keys. Only presence is
            // tested, and each missing key adds its own error.
            for (const char* key : {"template", "w", "h", "bundle", "res"}) {
                if (!p.prop(key)) errors.push_back(l.where() + ": picture " + p.name + " has no " + key);
            }
            m.pictures.push_back(std::move(p));
        } else if (l.name == "suit") {
            // A repeated id is no error for suits, shapes, palette tokens or tints: the last one
            // read wins.
            if (need(l, 1, "one id")) m.suits[l.args[0]] = l.props;
        } else if (l.name == "shape") {
            if (need(l, 1, "one id")) {
                auto d = l.props.find("d");
                if (d == l.props.end()) errors.push_back(l.where() + ": shape " + l.args[0] + " has no d");
                else m.shapes[l.args[0]] = d->second;
            }
        } else if (l.name == "palette") {
            if (need(l, 2, "a token and a colour")) m.palette[l.args[0]] = l.args[1];
        } else if (l.name == "tint") {
            if (need(l, 1, "one id")) {
                auto mx = l.props.find("matrix");
                if (mx == l.props.end()) errors.push_back(l.where() + ": tint " + l.args[0] + " has no matrix");
                else m.tints[l.args[0]] = mx->second;
            }
        } else if (l.name == "drawn") {
            if (need(l, 1, "one name")) m.drawn.push_back(l.args[0]);
        } else {
            errors.push_back(l.where() + ": unknown node " + l.name);
        }
    }
    if (!errors.empty()) {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        // Drops the final line end; `all` cannot be empty, as there is at least one error.
        all.pop_back();
        throw ManifestError(all);
    }
    return m;
}

Manifest readManifest(const std::string& artDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files{fs::path(artDir) / "manifest.kdl"};
    std::vector<fs::path> more;
    // The pictures folder may be missing, but manifest.kdl has to open. Subfolders are not
    // entered.
    if (fs::is_directory(fs::path(artDir) / "pictures")) {
        for (const auto& e : fs::directory_iterator(fs::path(artDir) / "pictures"))
            if (e.path().extension() == ".kdl") more.push_back(e.path());
    }
    // Directory order is unspecified. Sorting fixes the order of pictures, and which repeated id
    // wins, from run to run.
    std::sort(more.begin(), more.end());
    files.insert(files.end(), more.begin(), more.end());
    std::vector<Line> lines;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) throw ManifestError(f.string() + ": cannot be read");
        std::stringstream ss;
        ss << in.rdbuf();
        // Paths are taken from the art folder's parent, so with artDir proj/art an error starts
        // with art/manifest.kdl.
        std::string rel = fs::relative(f, fs::path(artDir).parent_path()).string();
        auto part = readLines(ss.str(), rel);
        lines.insert(lines.end(), part.begin(), part.end());
    }
    // Built once from all files' lines, so a picture may use a look from another file and names
    // are checked for duplicates across files.
    return buildManifest(lines);
}

}  // namespace art
