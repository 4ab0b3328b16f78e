/*
 * Collects the picture names the game asks for and reports those without art. gatherWants reads
 * the content documents and then the code folders, and passes each text to contentWants or
 * codeWants, which search it with regular expressions and tag each name with its file and line.
 * missingArt holds the result against the manifest. Files are sorted before they are read, so the
 * messages do not depend on the order in which the file system lists them.
 */
#include "tools/art/check.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace art {

namespace {

// One logical line of a KDL document (continuations joined), with the line it starts on.
struct Logical {
    std::string text;
    int line;
};

std::vector<Logical> logicalLines(const std::string& text) {
    std::vector<Logical> out;
    std::istringstream in(text);
    std::string raw, acc;
    int n = 0, start = 0;
    while (std::getline(in, raw)) {
        ++n;
        if (acc.empty()) start = n;
        size_t comment = raw.find("//");
        std::string body = comment == std::string::npos ? raw : raw.substr(0, comment);
        size_t end = body.find_last_not_of(" \t\r");
        // Tested after the comment and trailing blanks are cut, so a backslash still joins when
        // either follows it.
        if (end != std::string::npos && body[end] == '\\') {
            acc += body.substr(0, end) + " ";
            continue;
        }
        acc += body;
        out.push_back({acc, start});
        acc.clear();
    }
    // A text that ends on a backslash still gives up its pending line.
    if (!acc.empty()) out.push_back({acc, start});
    return out;
}

// Picks whichever alternative of the pattern matched. An empty quoted string counts as matched and
// comes back empty.
std::string value(const std::smatch& m, int quoted, int bare) {
    return m[quoted].matched ? m[quoted].str() : m[bare].str();
}

}  // namespace

std::vector<Wanted> contentWants(const std::string& text, const std::string& file) {
    static const std::regex node(R"re(^\s*(symbol|charm|trophy|outlaw|target|place|gunslinger|suit)\s+(?:"([^"]*)"|([A-Za-z][A-Za-z0-9_-]*)))re");
    static const std::regex prop(R"re(\b(pic|portrait|building|shape)\s*=\s*(?:"([^"]*)"|([A-Za-z][A-Za-z0-9_-]*)))re");
    std::vector<Wanted> out;
    for (const Logical& l : logicalLines(text)) {
        std::string where = file + ":" + std::to_string(l.line);
        // Filled from the whole logical line, whether or not it opens with a known kind. A
        // repeated key keeps its last value.
        std::map<std::string, std::string> props;
        for (auto it = std::sregex_iterator(l.text.begin(), l.text.end(), prop); it != std::sregex_iterator(); ++it)
            props[(*it)[1].str()] = value(*it, 2, 3);
        std::smatch m;
        std::string kind, id;
        if (std::regex_search(l.text, m, node)) {
            kind = m[1].str();
            id = value(m, 2, 3);
        }
        auto want = [&](const std::string& name) { out.push_back({name, where}); };
        if (kind == "symbol") want("symbol-" + id);
        // A pic replaces the name made from the id: charm spyglass asks for charm-spyglass, but
        // with pic ui-chip it asks for ui-chip alone.
        if (kind == "charm") want(props.count("pic") ? props["pic"] : "charm-" + id);
        if (kind == "trophy") want(props.count("pic") ? props["pic"] : "trophy-" + id);
        if (kind == "outlaw" || kind == "target") {
            want("outlaw-" + id);
            want("outlaw-" + id + "-full");
        }
        if (kind == "place" && props.count("building")) want("building-" + props["building"]);
        if (kind == "suit") {
            want("medal-" + id);
            // A suit without a shape counts as round and asks for card-ring-round; bare asks for
            // no ring.
            std::string shape = props.count("shape") ? props["shape"] : "round";
            if (shape != "bare") want("card-ring-" + shape);
        }
        // A picture key anywhere else (a place's pic, a gunslinger's portrait...).
        for (const char* key : {"pic", "portrait"}) {
            if (props.count(key) && kind != "charm" && kind != "trophy") want(props[key]);
        }
    }
    return out;
}

std::vector<Wanted> codeWants(const std::string& text, const std::string& file) {
    // Needs a string literal straight after the bracket. A call such as getPicture(name) holds no
    // name to check and is passed over.
    static const std::regex call(R"re(\b(?:getPicture|getStreak|pictureSize)\s*\(\s*"([^"]*)")re");
    std::vector<Wanted> out;
    int line = 1;
    size_t counted = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        size_t pos = static_cast<size_t>(it->position(0));
        // Counting goes on from the previous match, so the text is walked once however many calls
        // it has.
        for (; counted < pos; ++counted)
            if (text[counted] == '\n') ++line;
        out.push_back({(*it)[1].str(), file + ":" + std::to_string(line)});
    }
    return out;
}

std::vector<Wanted> gatherWants(const std::string& top) {
    namespace fs = std::filesystem;
    std::vector<Wanted> out;
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    fs::path content = fs::path(top) / "content";
    if (fs::is_directory(content)) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(content))
            if (e.path().extension() == ".kdl") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            auto w = contentWants(read(f), fs::relative(f, top).string());
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    // Files with _test. in their name are skipped below, so made-up names in tests need no art.
    static const std::set<std::string> code{".cpp", ".h", ".kdl", ".js", ".mjs"};
    for (const char* dir : {"src", "decl", "shell"}) {
        fs::path root = fs::path(top) / dir;
        if (!fs::is_directory(root)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && code.count(e.path().extension().string()) && e.path().filename().string().find("_test.") == std::string::npos)
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            auto w = codeWants(read(f), fs::relative(f, top).string());
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    return out;
}

std::vector<std::string> missingArt(const Manifest& m, const std::vector<Wanted>& wants) {
    std::vector<std::string> out;
    std::set<std::string> told;
    for (const Wanted& w : wants) {
        if (m.find(w.name) || m.isDrawn(w.name)) continue;
        // insert gives false for a name already told, so each missing picture is reported once, at
        // the first place that asks for it.
        if (!told.insert(w.name).second) continue;
        out.push_back(w.where + ": no art for picture \"" + w.name + "\"");
    }
    return out;
}

}  // namespace art
