/*
 * Fills an SVG template with a picture's values and returns the finished document. compose()
 * gathers the picture's properties and its suit's in a Composer, whose run() copies the template
 * and hands the inside of each {{...}} to fill(). From there art() places drawings, defs() writes
 * the filters they refer to by id, and plain names become values. Texts come from Sources, a cache
 * behind a mutex. Names that cannot be resolved end in a ComposeError naming the picture.
 */
#include "tools/art/compose.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace art {

namespace {

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\n");
    return s.substr(a, b - a + 1);
}

std::string escapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The search resumes after the inserted text because the callers' replacement contains the
// searched text: from the same place it would find id=" again and never end.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// stod stops quietly at the first character it cannot use, so the used count must match the whole
// length: "12px" uses 2 of 4 and is refused. Its own exceptions are swallowed so that callers see
// one ComposeError with the place.
double toNumber(const std::string& s, const std::string& where) {
    try {
        size_t used = 0;
        double d = std::stod(s, &used);
        if (used == s.size()) return d;
    } catch (const std::exception&) {
    }
    throw ComposeError(where + ": \"" + s + "\" is not a number");
}

// 12.500 becomes 12.5 and 100.000 becomes 100. The point that %.3f writes stops the loop before it
// reaches the zeros of the whole part.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// One emoji or drawing placed in a slot: "name[@tint][~degrees][!]" (! mirrors it).
struct ArtSpec {
    std::string name;
    std::string tint;
    double turn = 0;
    bool mirror = false;
};

// Peels the text from its end, so the order matters: "cactus@gold~-15!" gives mirror, then turn
// -15, then tint gold, then the name cactus. Cutting at @ first would carry ~-15 into the tint.
ArtSpec parseSpec(const std::string& text, const std::string& where) {
    ArtSpec s;
    std::string rest = text;
    if (!rest.empty() && rest.back() == '!') {
        s.mirror = true;
        rest.pop_back();
    }
    size_t t = rest.find('~');
    if (t != std::string::npos) {
        s.turn = toNumber(rest.substr(t + 1), where);
        rest = rest.substr(0, t);
    }
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        s.tint = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    s.name = rest;
    return s;
}

struct Composer {
    const Manifest& m;
    const Picture& p;
    Sources& sources;
    std::map<std::string, std::string> vars;
    // Counts placed drawings and is not reset between slots, so the id prefixes l1-, l2- and so on
    // stay distinct within one document.
    int layer = 0;

    std::string where() const { return p.where + ": picture " + p.name; }

    const std::string* var(const std::string& key) const {
        auto it = vars.find(key);
        return it == vars.end() ? nullptr : &it->second;
    }

    // Only values starting with -- are looked up; "#ffcc00" comes back as it is. The palette's
    // answer is not looked up again, so a token naming another token is not followed.
    std::string colour(const std::string& value, const std::string& key) const {
        if (value.rfind("--", 0) == 0) {
            auto it = m.palette.find(value);
            if (it == m.palette.end()) throw ComposeError(where() + ": no palette token " + value + " (for " + key + ")");
            return it->second;
        }
        return value;
    }

    // One nested drawing with its own coordinate system placed in the rectangle.
    std::string placeArt(const ArtSpec& spec, double x, double y, double w, double h) {
        if (!sources.hasArt(spec.name))
            throw ComposeError(where() + ": no source for \"" + spec.name + "\" (an emoji of fluentui-emoji or src:<drawing> of art/sources)");
        const std::string& text = sources.artText(spec.name);
        // Searching from <svg skips an XML declaration in front of it, and taking the last </svg>
        // keeps nested svg elements in the body. Of the root tag only the viewBox is carried over.
        size_t open = text.find("<svg");
        size_t close = open == std::string::npos ? open : text.find('>', open);
        size_t end = text.rfind("</svg>");
        if (open == std::string::npos || close == std::string::npos || end == std::string::npos || end < close)
            throw ComposeError(where() + ": \"" + spec.name + "\" is not an SVG document");
        std::string head = text.substr(open, close - open);
        std::string viewBox = "0 0 32 32";
        size_t vb = head.find("viewBox=\"");
        if (vb != std::string::npos) {
            size_t q = head.find('"', vb + 9);
            viewBox = head.substr(vb + 9, q - vb - 9);
        }
        std::string body = text.substr(close + 1, end - close - 1);
        // Every drawing keeps its own ids: two in one picture must not see each other's gradients.
        std::string prefix = "l" + std::to_string(++layer) + "-";
        // The three replacements belong together: an id and the references to it must get the same
        // prefix, or gradients and clips no longer resolve. The last one matches xlink:href too.
        replaceAll(body, "id=\"", "id=\"" + prefix);
        replaceAll(body, "url(#", "url(#" + prefix);
        replaceAll(body, "href=\"#", "href=\"#" + prefix);
        std::string svg = "<svg x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
                          "\" viewBox=\"" + viewBox + "\" preserveAspectRatio=\"xMidYMid meet\" overflow=\"visible\">" +
                          body + "</svg>";
        std::string transform;
        double cx = x + w / 2, cy = y + h / 2;
        // Scaling by -1 flips round zero and the shift by 2 * cx brings the drawing back: with x
        // 10 and w 20, cx is 20 and 10 goes to 40 - 10 = 30. SVG applies the list from right to
        // left, so the turn comes first and is mirrored too.
        if (spec.mirror) transform += "translate(" + num(2 * cx) + " 0) scale(-1 1) ";
        if (spec.turn != 0) transform += "rotate(" + num(spec.turn) + " " + num(cx) + " " + num(cy) + ")";
        if (!transform.empty()) svg = "<g transform=\"" + transform + "\">" + svg + "</g>";
        if (!spec.tint.empty()) {
            if (!m.tints.count(spec.tint)) throw ComposeError(where() + ": no tint \"" + spec.tint + "\"");
            svg = "<g filter=\"url(#tint-" + spec.tint + ")\">" + svg + "</g>";
        }
        return svg;
    }

    // {{art [key] x y w h}}: the picture's emoji (or the drawing named by key) with its `also` layers.
    std::string art(const std::vector<std::string>& args) {
        std::string key = "emoji";
        size_t first = 1;
        // args[0] is the word art itself, so five words are four numbers and six put a key before
        // them. Other counts fail the check below.
        if (args.size() == 6) {
            key = args[1];
            first = 2;
        }
        if (args.size() - first != 4) throw ComposeError(where() + ": {{art}} takes [key] x y w h");
        // A slot's numbers may name the picture's own values ({{art 0 0 w h}}).
        auto arg = [&](const std::string& a) {
            const std::string* v = (!a.empty() && (std::isalpha(static_cast<unsigned char>(a[0])))) ? var(a) : nullptr;
            return toNumber(v ? *v : a, where());
        };
        double x = arg(args[first]), y = arg(args[first + 1]);
        double w = arg(args[first + 2]), h = arg(args[first + 3]);
        const std::string* main = var(key);
        if (!main) throw ComposeError(where() + ": its template wants " + key + " and the picture has none");
        std::string out;
        // "none" drops only the main drawing; the extra layers are still placed.
        if (*main != "none") out += placeArt(parseSpec(*main, where()), x, y, w, h);
        // Extra layers in the slot's fractions: "spec fx fy fw fh; ..."
        if (const std::string* also = var(key == "emoji" ? "also" : key + "-also")) {
            std::stringstream list(*also);
            std::string item;
            while (std::getline(list, item, ';')) {
                auto parts = words(item);
                if (parts.empty()) continue;
                if (parts.size() != 5) throw ComposeError(where() + ": also wants \"spec x y w h\" items, got \"" + trim(item) + "\"");
                double fx = toNumber(parts[1], where()), fy = toNumber(parts[2], where());
                double fw = toNumber(parts[3], where()), fh = toNumber(parts[4], where());
                // In a slot 10 20 100 50, "star 0.5 0 0.5 0.5" lands at 60 20, 50 wide and 25
                // high. Later items are painted over earlier ones.
                out += placeArt(parseSpec(parts[0], where()), x + fx * w, y + fy * h, fw * w, fh * h);
            }
        }
        // The filter goes round the whole slot, so the main drawing and its layers share one edge,
        // and a tint does not recolour that edge.
        if (p.get("sticker", "true") == "true") out = "<g filter=\"url(#sticker)\">" + out + "</g>";
        return out;
    }

    // art() and placeArt() refer to the sticker and tint ids defined here, so a template with art
    // slots needs {{defs}} as well. The ink is looked up even when the sticker is off, so the
    // palette must hold --art-ink.
    std::string defs() const {
        std::string out = "<defs>";
        // The sticker edge round every picture: the art's ink, just outside its shape.
        std::string ink = colour("--art-ink", "sticker");
        // Eight shifted copies of the shape's alpha make the edge: as round as a dilation at this size,
        // and far cheaper to draw at the large sets.
        double r = p.number("edge", 1.4);
        out += "<filter id=\"sticker\" x=\"-15%\" y=\"-15%\" width=\"130%\" height=\"130%\">";
        std::string merge = "<feMerge result=\"grow\">";
        for (int k = 0; k < 8; ++k) {
            double a = k * 3.14159265358979 / 4;
            out += "<feOffset in=\"SourceAlpha\" dx=\"" + num(r * std::cos(a)) + "\" dy=\"" + num(r * std::sin(a)) + "\" result=\"o" +
                   std::to_string(k) + "\"/>";
            merge += "<feMergeNode in=\"o" + std::to_string(k) + "\"/>";
        }
        out += merge + "</feMerge>";
        // The flood is kept only where the grown shape lies, and the original is drawn over it,
        // which leaves the ink visible round the outside.
        out += "<feFlood flood-color=\"" + ink + "\"/><feComposite in2=\"grow\" operator=\"in\" result=\"edge\"/>"
               "<feMerge><feMergeNode in=\"edge\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>";
        for (const auto& [id, matrix] : m.tints) {
            // Filters work in linear light unless told otherwise, and the matrix would then give
            // different colours.
            out += "<filter id=\"tint-" + id + "\" color-interpolation-filters=\"sRGB\"><feColorMatrix type=\"matrix\" values=\"" +
                   matrix + "\"/></filter>";
        }
        out += "</defs>";
        return out;
    }

    std::string fill(const std::string& inside) {
        auto args = words(inside);
        if (args.empty()) throw ComposeError(where() + ": empty {{}} in its template");
        const std::string& head = args[0];
        if (head == "defs") return defs();
        if (head == "art") return art(args);
        if (head == "text") {
            if (args.size() != 2) throw ComposeError(where() + ": {{text}} takes one key");
            const std::string* v = var(args[1]);
            if (!v) throw ComposeError(where() + ": its template wants " + args[1] + " and the picture has none");
            return escapeXml(*v);
        }
        if (head == "shape") {
            std::string key = args.size() > 1 ? args[1] : "shape";
            const std::string* v = var(key);
            if (!v) throw ComposeError(where() + ": its template wants a shape and the picture has none");
            auto it = m.shapes.find(*v);
            if (it == m.shapes.end()) throw ComposeError(where() + ": no shape \"" + *v + "\"");
            return it->second;
        }
        // A value, with an optional fallback and shade: {{key}}, {{key|--token}}, {{key.light}}.
        std::string name = head;
        std::string fallback;
        // The fallback is cut off before the shade is sought: {{paint.light|--gold}} splits into
        // paint, light and --gold, and the shade applies to the fallback too.
        size_t bar = name.find('|');
        if (bar != std::string::npos) {
            fallback = name.substr(bar + 1);
            name = name.substr(0, bar);
        }
        std::string tone;
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && (name.substr(dot) == ".light" || name.substr(dot) == ".dark" ||
                                         name.substr(dot) == ".deep" || name.substr(dot) == ".pale")) {
            tone = name.substr(dot + 1);
            name = name.substr(0, dot);
        }
        std::string value;
        // A name starting with -- is itself the token: the fallback is not used, and an unknown
        // one throws in colour().
        if (name.rfind("--", 0) == 0) {
            value = name;
        } else if (const std::string* v = var(name)) {
            value = *v;
        } else if (!fallback.empty()) {
            value = fallback;
        } else {
            throw ComposeError(where() + ": its template wants " + name + " and the picture has none");
        }
        value = colour(value, name);
        static const std::map<std::string, double> tones{{"light", 0.45}, {"pale", 0.75}, {"dark", -0.4}, {"deep", -0.65}};
        // Shading must follow the palette lookup, because shade() returns anything but #rrggbb
        // text unchanged, a token included.
        if (!tone.empty()) value = shade(value, tones.at(tone));
        return value;
    }

    std::string run() {
        std::string file = p.get("template");
        if (!sources.hasTemplate(file)) throw ComposeError(where() + ": no template art/templates/" + file);
        // The reference stays valid while fill() loads drawings, since adding entries to the
        // std::map in Sources does not move existing ones.
        const std::string& text = sources.templateText(file);
        std::string out;
        size_t at = 0;
        while (true) {
            size_t open = text.find("{{", at);
            if (open == std::string::npos) break;
            size_t close = text.find("}}", open);
            if (close == std::string::npos) throw ComposeError(where() + ": unclosed {{ in art/templates/" + file);
            // In "a{{x}}b" open is 1 and close 4: "a" is copied, "x" is filled and at becomes 6.
            // Filled text is not scanned again, so a {{ inside a value comes out as it stands.
            out.append(text, at, open - at);
            out += fill(text.substr(open + 2, close - open - 2));
            at = close + 2;
        }
        out.append(text, at, std::string::npos);
        return out;
    }
};

}  // namespace

Sources::Sources(std::string artDir, std::string emojiDir)
    : readFile(readWholeFile), artDir_(std::move(artDir)), emojiDir_(std::move(emojiDir)) {}

// The lock is held during the read, so threads asking for the same file cause one read, and
// readFile must not call back into Sources. Stored texts are not changed later, so the returned
// reference may be used after the lock is released.
const std::string& Sources::load(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    if (it != files_.end()) return it->second;
    std::string text;
    // A failed read is cached as well, so a file that appears later is not seen. artText() and
    // templateText() return this one zero byte, so ask hasArt() or hasTemplate() first.
    if (!readFile(path, text)) text = std::string(1, '\0');  // marks "missing"
    return files_.emplace(path, std::move(text)).first->second;
}

static std::string artPath(const std::string& artDir, const std::string& emojiDir, const std::string& name) {
    if (name.rfind("src:", 0) == 0) return artDir + "/sources/" + name.substr(4) + ".svg";
    return emojiDir + "/" + name + ".svg";
}

const std::string& Sources::templateText(const std::string& file) { return load(artDir_ + "/templates/" + file); }
const std::string& Sources::artText(const std::string& name) { return load(artPath(artDir_, emojiDir_, name)); }
bool Sources::hasArt(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
    return artText(name) != std::string(1, '\0');
}
bool Sources::hasTemplate(const std::string& file) {
    if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos) return false;
    return templateText(file) != std::string(1, '\0');
}

// Moves each channel the given share of the way to 255 or 0: "#804020" with 0.45 turns 128, 64, 32
// into 185, 150, 132, or "#b99684". Keep amount within -1 to 1, so that a channel still fits two
// hex digits.
std::string shade(const std::string& hex, double amount) {
    if (hex.size() != 7 || hex[0] != '#') return hex;
    unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
    double target = amount > 0 ? 255 : 0;
    double a = std::fabs(amount);
    char buf[8];
    int c[3];
    for (int i = 0; i < 3; ++i) {
        double ch = (v >> (16 - 8 * i)) & 0xff;
        c[i] = static_cast<int>(std::lround(ch + (target - ch) * a));
    }
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
    return buf;
}

std::string compose(const Manifest& m, const Picture& p, Sources& sources) {
    Composer c{m, p, sources, p.props};
    // A picture of a suit takes the suit's paint, tile, shape and ink unless it names its own.
    if (const std::string* suit = p.prop("suit")) {
        auto s = m.suits.find(*suit);
        if (s == m.suits.end()) throw ComposeError(p.where + ": picture " + p.name + ": no suit \"" + *suit + "\"");
        // emplace leaves an existing key alone, which is how the picture's own values win. The
        // merge goes into vars, not into p, so template, sticker and edge, read through p, are
        // unaffected.
        for (const auto& [k, v] : s->second) c.vars.emplace(k, v);
    }
    return c.run();
}

}  // namespace art
