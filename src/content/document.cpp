/*
 * Reads one document by handing each top-level node to the reader of its kind. A syntax error
 * stops the read before any node is looked at; later problems are gathered and thrown together.
 * Readers may store records as they go, so tables can already hold some when the ContentError is
 * thrown.
 */
#include "src/content/document.h"

#include <set>

#include <fmt/format.h>

namespace content {

void readDocument(const Registry& registry, std::string_view key, const std::vector<KindReader>& kinds) {
    std::string kindList;
    std::string expected;
    // Kinds "herd" and "coin" give herd/coin for syntax errors and "herd" or "coin" for unexpected
    // nodes.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kindList += (i ? "/" : "") + std::string(kinds[i].name);
        expected += (i ? " or " : "") + fmt::format("\"{}\"", kinds[i].name);
    }
    const kdl::Document& doc = registry.document(key);
    if (!doc.errors.empty()) {
        const kdl::SyntaxError& e = doc.errors.front();
        throw ContentError(fmt::format("{}: KDL syntax error at {}:{}: {}", kindList,
                                       e.line > 0 ? std::to_string(e.line) : "?",
                                       e.column > 0 ? std::to_string(e.column) : "?",
                                       e.message.empty() ? "parse failed" : e.message));
    }
    // Ids are shared by all kinds of the document, so two nodes of different kinds can't have the
    // same one.
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> problems;
    for (const kdl::Node& node : doc.output) {
        const KindReader* reader = nullptr;
        for (const KindReader& k : kinds) {
            if (k.name == node.name) reader = &k;
        }
        if (!reader) {
            problems.push_back(fmt::format("expected node {}, found \"{}\"", expected, node.name));
            continue;
        }
        if (node.values.empty() || !node.values[0].isString()) {
            problems.push_back(fmt::format("{}: missing string id", node.name));
            continue;
        }
        const std::string& id = node.values[0].string;
        // The id is taken before the node is read, so a repeat is refused even when the first node
        // has issues.
        if (!seen.insert(id).second) {
            problems.push_back(fmt::format("{} \"{}\": duplicate id", node.name, id));
            continue;
        }
        std::vector<Issue> issues;
        NodeReader r(node, issues, "", reader->loose);
        reader->read(r);
        for (const Issue& issue : issues) {
            problems.push_back(issue.path.empty() ? fmt::format("{} \"{}\": {}", node.name, id, issue.message)
                                                  : fmt::format("{} \"{}\": {}: {}", node.name, id, issue.path, issue.message));
        }
    }
    if (!problems.empty()) {
        std::string all;
        for (const std::string& p : problems) all += (all.empty() ? "" : "\n") + p;
        throw ContentError(all);
    }
}

}  // namespace content
