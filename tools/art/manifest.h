// The picture list: every picture of the game, how each is drawn (its look, template and emoji), which
// bundle carries it and at what resolution it is packed. Read from art/manifest.kdl and art/pictures/*.kdl.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace art {

// One flat node of the manifest: `name arg... key=value...`. The manifest needs no children, so the
// reader takes the one-line subset of KDL (strings, numbers, #true/#false, comments, `\` continuations).
struct Line {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> props;
    std::string file;
    int line = 0;

    std::string where() const { return file + ":" + std::to_string(line); }
};

struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a document of flat nodes; a malformed one throws ManifestError naming file and line.
std::vector<Line> readLines(std::string_view text, const std::string& file);

// How a family of pictures is drawn and packed. Every property is also a default of its pictures.
struct Look {
    std::string id;
    std::map<std::string, std::string> props;
};

struct Picture {
    std::string name;
    std::string look;
    std::string where;  // file:line, for errors
    // Look properties overlaid by the picture's own: `template`, `w`, `h`, `bundle`, `res`, `boot`,
    // `streak`, `emoji`, `also`, `label`, colours...
    std::map<std::string, std::string> props;

    const std::string* prop(const std::string& key) const;
    std::string get(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback) const;
    bool flag(const std::string& key) const;
};

struct Manifest {
    std::vector<Picture> pictures;                                // in manifest order
    std::map<std::string, Look> looks;
    std::map<std::string, std::map<std::string, std::string>> suits;  // suit id -> paint, tile, shape, ink
    std::map<std::string, std::string> shapes;                    // shape -> path data in a 100 x 100 box
    std::map<std::string, std::string> palette;                   // token ("--gold") -> "#rrggbb"
    std::map<std::string, std::string> tints;                     // tint -> colour matrix (20 numbers)
    std::vector<std::string> drawn;                               // names or prefixes ("ui-map-paper-*") drawn by code

    const Picture* find(std::string_view name) const;
    bool isDrawn(std::string_view name) const;
};

// Reads the whole manifest from the art folder. Errors (unknown look, duplicate name, a picture without
// a template) are collected and thrown together, one per line.
Manifest readManifest(const std::string& artDir);

// Builds a manifest from already read lines (for tests).
Manifest buildManifest(const std::vector<Line>& lines);

}  // namespace art
