// `scorvane-sim kdl FILE`: what the game's parser makes of a KDL document, as JSON, or its first
// syntax error as LINE:COLUMN: message.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "src/kdl/kdl.h"
#include "tools/sim/command.h"

namespace {

using Json = nlohmann::ordered_json;

// Each value becomes an object with its type beside it, so the string "1" and the number 1 stay
// distinct in the output.
Json valueJson(const kdl::Value& v) {
    Json out = Json::object();
    switch (v.kind) {
        case kdl::Value::Kind::String:
            out["type"] = "string";
            out["value"] = v.string;
            break;
        case kdl::Value::Kind::Number:
            out["type"] = "number";
            // JSON has no infinities or NaN; they travel as the words KDL spells them with.
            if (v.integer) {
                out["value"] = v.whole;
            } else if (std::isnan(v.number)) {
                out["value"] = "nan";
            } else if (std::isinf(v.number)) {
                out["value"] = v.number > 0 ? "inf" : "-inf";
            } else {
                out["value"] = v.number;
            }
            break;
        case kdl::Value::Kind::Boolean:
            out["type"] = "boolean";
            out["value"] = v.boolean;
            break;
        case kdl::Value::Kind::Null:
            out["type"] = "null";
            out["value"] = nullptr;
            break;
    }
    if (v.type) out["annotation"] = *v.type;
    return out;
}

// Declared ahead because nodeJson and nodesJson call each other, one level of children at a time.
Json nodesJson(const std::vector<kdl::Node>& nodes);

Json nodeJson(const kdl::Node& node) {
    Json out = Json::object();
    out["name"] = node.name;
    if (node.type) out["annotation"] = *node.type;
    // Starting from an explicit array makes a node without values print [] rather than null.
    Json values = Json::array();
    for (const kdl::Value& v : node.values) values.push_back(valueJson(v));
    out["values"] = std::move(values);
    Json properties = Json::object();
    for (const auto& [key, v] : node.properties) properties[key] = valueJson(v);
    out["properties"] = std::move(properties);
    out["children"] = nodesJson(node.children);
    return out;
}

Json nodesJson(const std::vector<kdl::Node>& nodes) {
    Json out = Json::array();
    for (const kdl::Node& n : nodes) out.push_back(nodeJson(n));
    return out;
}

// Returns 0 for a parsed document, 1 for a syntax error and 2 for wrong usage or an unreadable
// file.
int runKdl(const sim::Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: scorvane-sim kdl FILE\n";
        return 2;
    }
    const std::string& path = args[0];
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out first.
    // With the error code a missing path doesn't throw here; it goes on to fail at the open below.
    if (std::filesystem::is_directory(path, ec)) {
        err << "scorvane-sim kdl: cannot read " << path << ": it is a directory\n";
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // An empty file sets the fail bit on `text`, not on `in`, so it still reaches the parser as an
    // empty document.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        err << "scorvane-sim kdl: cannot read " << path << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    kdl::Document document = kdl::parse(text.str());
    if (!document.errors.empty()) {
        // Only the first error is printed, and to `out`, since it is the command's result rather
        // than a failure to run.
        const kdl::SyntaxError& e = document.errors.front();
        out << e.line << ":" << e.column << ": " << e.message << "\n";
        return 1;
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would
    // throw; other non-ASCII text is printed unescaped.
    out << nodesJson(document.output).dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

// Constructing this object is what registers the command, so nothing else here needs to refer to
// it.
sim::Command kdlCommand{"kdl", "FILE", "print a KDL document as JSON, or its first syntax error as LINE:COLUMN: message", runKdl};

}  // namespace
