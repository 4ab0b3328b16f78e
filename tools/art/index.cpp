#include "tools/art/index.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace art {

namespace {

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string ident(const std::string& key) {
    std::string out;
    for (char c : key) out += (c == '.') ? '_' : c;
    return out;
}

}  // namespace

void normalise(AtlasRecord& atlas) {
    std::sort(atlas.names.begin(), atlas.names.end());
    for (SetRecord& s : atlas.sets)
        std::sort(s.frames.begin(), s.frames.end(), [](const FrameRecord& a, const FrameRecord& b) { return a.name < b.name; });
    std::sort(atlas.sets.begin(), atlas.sets.end(), [](const SetRecord& a, const SetRecord& b) { return std::stod(a.key) < std::stod(b.key); });
    std::sort(atlas.title.begin(), atlas.title.end(), [](const TitleRecord& a, const TitleRecord& b) { return std::stod(a.key) < std::stod(b.key); });
}

std::string indexSource(const AtlasRecord& atlas) {
    std::ostringstream o;
    o << "// Written by the art build (sj-art) from art/; do not edit.\n"
         "#include \"src/view/art_atlas.h\"\n\n"
         "namespace view {\n\nnamespace {\n\n"
         "constexpr std::string_view NAMES[] = {\n";
    for (const std::string& n : atlas.names) o << "    " << quote(n) << ",\n";
    o << "};\n\n";
    for (const SetRecord& s : atlas.sets) {
        std::string id = ident(s.key);
        o << "constexpr AtlasPage PAGES_" << id << "[] = {\n";
        for (const PageRecord& p : s.pages)
            o << "    {" << quote(p.file) << ", " << num(p.res) << ", " << (p.boot ? "true" : "false") << ", " << quote(p.bundle)
              << ", " << p.w << ", " << p.h << ", {}},\n";
        o << "};\n\nconstexpr AtlasFrame FRAMES_" << id << "[] = {\n";
        for (const FrameRecord& f : s.frames)
            o << "    {" << quote(f.name) << ", " << f.page << ", " << f.x << ", " << f.y << ", " << f.w << ", " << f.h << "},\n";
        o << "};\n\n";
    }
    for (const TitleRecord& t : atlas.title) {
        std::string id = ident(t.key);
        o << "constexpr std::string_view TITLE_NARROW_" << id << "[] = {";
        for (const std::string& f : t.narrow) o << quote(f) << ", ";
        o << "};\nconstexpr std::string_view TITLE_WIDE_" << id << "[] = {";
        for (const std::string& f : t.wide) o << quote(f) << ", ";
        o << "};\n";
    }
    o << "\nconstexpr AtlasSet SETS[] = {\n";
    for (const SetRecord& s : atlas.sets)
        o << "    {" << quote(s.key) << ", PAGES_" << ident(s.key) << ", FRAMES_" << ident(s.key) << "},\n";
    o << "};\n\nconstexpr TitlePages TITLE[] = {\n";
    for (const TitleRecord& t : atlas.title)
        o << "    {" << quote(t.key) << ", TITLE_NARROW_" << ident(t.key) << ", TITLE_WIDE_" << ident(t.key) << "},\n";
    o << "};\n\nconstexpr ArtAtlas ATLAS{NAMES, SETS, TITLE};\n\n}  // namespace\n\n"
         "const ArtAtlas& builtAtlas() { return ATLAS; }\n\n}  // namespace view\n";
    return o.str();
}

std::string indexJson(const AtlasRecord& atlas) {
    std::ostringstream o;
    o << "{\"names\":[";
    for (size_t i = 0; i < atlas.names.size(); ++i) o << (i ? "," : "") << quote(atlas.names[i]);
    o << "],\"sets\":{";
    for (size_t i = 0; i < atlas.sets.size(); ++i) {
        const SetRecord& s = atlas.sets[i];
        o << (i ? "," : "") << "\n" << quote(s.key) << ":{\"frames\":{";
        for (size_t j = 0; j < s.frames.size(); ++j) {
            const FrameRecord& f = s.frames[j];
            o << (j ? "," : "") << quote(f.name) << ":[" << f.page << "," << f.x << "," << f.y << "," << f.w << "," << f.h << "]";
        }
        o << "},\"pages\":[";
        for (size_t j = 0; j < s.pages.size(); ++j) {
            const PageRecord& p = s.pages[j];
            o << (j ? "," : "") << "{\"file\":" << quote(p.file) << ",\"res\":" << num(p.res) << ",\"boot\":" << (p.boot ? "true" : "false")
              << ",\"bundle\":" << quote(p.bundle) << ",\"w\":" << p.w << ",\"h\":" << p.h << "}";
        }
        o << "]}";
    }
    o << "},\n\"title\":{";
    for (size_t i = 0; i < atlas.title.size(); ++i) {
        const TitleRecord& t = atlas.title[i];
        o << (i ? "," : "") << quote(t.key) << ":{\"narrow\":[";
        for (size_t j = 0; j < t.narrow.size(); ++j) o << (j ? "," : "") << quote(t.narrow[j]);
        o << "],\"wide\":[";
        for (size_t j = 0; j < t.wide.size(); ++j) o << (j ? "," : "") << quote(t.wide[j]);
        o << "]}";
    }
    o << "}}\n";
    return o.str();
}

}  // namespace art
