// The small content folder the tests start from (testdata/minimal), one document of it replaceable.
#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>

#include "src/content/content.h"

namespace content::testing {

// The minimal content, less the documents named in `without` ("sounds", ...).
inline Registry minimalContent(std::initializer_list<std::string> without = {}) {
    Registry r;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SJ_TOP) + "/src/content/testdata/minimal")) {
        if (std::find(without.begin(), without.end(), entry.path().stem().string()) != without.end()) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        r.add("kdl:content/" + entry.path().filename().string(), text.str());
    }
    return r;
}

// The message load() fails with, or "" when it passes.
inline std::string loadFailure(const Registry& r) {
    try {
        load(r);
        return "";
    } catch (const ContentError& e) {
        return e.what();
    }
}

// The minimal content with one document ("symbols") replaced by `text`.
inline Registry minimalWith(const std::string& name, const std::string& text) {
    Registry r = minimalContent();
    r.add("kdl:content/" + name + ".kdl", text);
    return r;
}

// A line of the minimal content's documents, for appending to.
inline std::string minimalText(const std::string& name) {
    std::ifstream in(std::string(SJ_TOP) + "/src/content/testdata/minimal/" + name + ".kdl");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace content::testing
