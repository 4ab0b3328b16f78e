// check-content [DIR]: reads the content documents exactly as the game does at start-up, either the
// ones compiled in or the DIR/<name>.kdl files of a folder, and reports every error or the counts.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "src/content/content.h"
#include "tools/sim/command.h"

namespace {

namespace fs = std::filesystem;

// Registers every .kdl file of `dir` under the key the compiled-in copy would have.
bool registerFolder(const fs::path& dir, content::Registry& registry, std::ostream& err) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << fmt::format("check-content: \"{}\" is not a folder; give the folder holding symbols.kdl and the others\n",
                           dir.string());
        return false;
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kdl") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            err << fmt::format("check-content: cannot read \"{}\"\n", entry.path().string());
            return false;
        }
        registry.add("kdl:content/" + entry.path().filename().string(), text.str());
    }
    if (ec) {
        err << fmt::format("check-content: cannot list \"{}\": {}\n", dir.string(), ec.message());
        return false;
    }
    return true;
}

int runCheckContent(const sim::Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() > 1) {
        err << "usage: scorvane-sim check-content [DIR]\n";
        return 2;
    }
    content::Registry folder;
    if (!args.empty() && !registerFolder(args[0], folder, err)) return 2;
    const content::Registry& from = args.empty() ? content::registry() : folder;
    try {
        auto loaded = content::load(from);
        out << "content ok\n";
        out << content::countsReport(content::countsByKind(*loaded));
        return 0;
    } catch (const content::ContentError& e) {
        err << e.what() << "\n";
        return 1;
    }
}

const sim::Command checkContent{"check-content", "[DIR]",
                                "read the content documents (compiled in, or DIR/*.kdl) as the game does; list every error",
                                runCheckContent};

}  // namespace
