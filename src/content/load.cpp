/*
 * Builds one Content from the parsed KDL documents and tallies how many records of each kind it
 * holds. load runs the readers in a fixed order over a single Content, attaches furies right after
 * the outlaws are read, cross-checks the tables, and only then reads place texts, scene art,
 * credits and links. Cross-check problems are gathered into one ContentError. The two music
 * documents may be absent from the registry, in which case their readers are skipped and the
 * cross-check is told which keys are missing. The count functions work on a finished Content and
 * turn it into plain text.
 */
#include <fmt/format.h>

#include "src/content/document.h"

namespace content {

namespace {

// The newline goes between problems, so the joined text has no trailing newline and an empty list
// gives an empty string.
std::string lines(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += (all.empty() ? "" : "\n") + p;
    return all;
}

// Each outlaw takes the first fury that names it.
void attachFuries(Content& c) {
    // Copies are collected in a second table and moved in after the loop, because c.outlaws is
    // still being iterated until then. A fury that names no listed outlaw is passed over here and
    // stays in c.furies.
    Table<OutlawDef> roster;
    for (const OutlawDef& o : c.outlaws) {
        OutlawDef copy = o;
        for (const FuryDef& f : c.furies) {
            if (f.outlaw == o.id) {
                copy.fury = f;
                break;
            }
        }
        roster.add(std::move(copy));
    }
    c.outlaws = std::move(roster);
}

}  // namespace

// The kinds listed here are the same names, in the same order, as those in countsByKind, so a new
// kind has to be entered in both.
const std::vector<DocumentKinds>& contentDocuments() {
    static const std::vector<DocumentKinds> DOCUMENTS = {
        {"kdl:content/gunslingers.kdl", {"gunslinger"}},
        {"kdl:content/bonus-metrics.kdl", {"bonusmetric"}},
        {"kdl:content/suits.kdl", {"suit", "rarity"}},
        {"kdl:content/symbols.kdl", {"symbol"}},
        {"kdl:content/charms.kdl", {"charm"}},
        {"kdl:content/outlaws.kdl", {"outlaw", "fury"}},
        {"kdl:content/practice.kdl", {"target", "step", "spin"}},
        {"kdl:content/church.kdl", {"page"}},
        {"kdl:content/places.kdl", {"place"}},
        {"kdl:content/trophies.kdl", {"trophy"}},
        {"kdl:content/stampede.kdl", {"herd", "coin"}},
        {"kdl:content/cheers.kdl", {"cheer", "rest"}},
        {"kdl:content/trail.kdl", {"gap"}},
        {"kdl:content/heat.kdl", {"heat"}},
        {"kdl:content/sounds.kdl", {"sound", "mixer", "ambience"}},
        {"kdl:content/music.kdl", {"song"}},
        {"kdl:content/soundtrack.kdl", {"music"}},
        {"kdl:content/place-text.kdl", {"copy"}},
        {"kdl:content/scene-art.kdl", {"scene"}},
        {"kdl:content/credits.kdl", {"section"}},
        {"kdl:content/links.kdl", {"link"}},
    };
    return DOCUMENTS;
}

// Keys that load accepts as absent. Each is spelled again as a step key in load, and the two
// spellings must match for the skip to work.
const std::vector<std::string>& lateDocuments() {
    static const std::vector<std::string> LATE = {"kdl:content/music.kdl", "kdl:content/soundtrack.kdl"};
    return LATE;
}

std::shared_ptr<const Content> load(const Registry& from) {
    auto c = std::make_shared<Content>();
    // The music tables are written together with the music; until a build has them they are left empty,
    // and so are the checks that lean on them.
    Present present;
    for (const std::string& key : lateDocuments()) {
        if (!from.has(key)) present.missing.push_back(key);
    }
    using Reader = void (*)(const Registry&, Content&);
    // A null key marks a step that runs unconditionally; a step with a key is skipped when that
    // document is not present.
    struct Step {
        Reader read;
        const char* key;
    };
    // The practice script names charms and symbols, so those are read before it.
    const Step FIRST[] = {{readGunslingers, nullptr}, {readBonusMetrics, nullptr}, {readSuits, nullptr},
                          {readSymbols, nullptr},     {readCharms, nullptr},       {readOutlaws, nullptr},
                          {readPractice, nullptr},    {readChurch, nullptr},       {readPlaces, nullptr},
                          {readTrophies, nullptr},    {readStampede, nullptr},     {readCheers, nullptr},
                          {readTrail, nullptr},       {readHeat, nullptr},         {readSounds, nullptr},
                          {readMusic, "kdl:content/music.kdl"}, {readSoundtrack, "kdl:content/soundtrack.kdl"}};
    for (const Step& step : FIRST) {
        if (step.key && !present.has(step.key)) continue;
        step.read(from, *c);
        // attachFuries needs both the outlaws and the furies in place. Doing it here means the
        // later readers and crossCheck already see each outlaw with its fury.
        if (step.read == readOutlaws) attachFuries(*c);
    }
    // Throwing here keeps the remaining readers from running on tables that failed the check.
    if (auto problems = crossCheck(*c, present); !problems.empty()) throw ContentError(lines(problems));
    // These run after crossCheck, so nothing they read is covered by it.
    const Step LAST[] = {{readPlaceText, nullptr}, {readSceneArt, nullptr}, {readCredits, nullptr},
                         {readLinks, nullptr}};
    for (const Step& step : LAST) {
        if (step.key && !present.has(step.key)) continue;
        step.read(from, *c);
    }
    return c;
}

// An empty table is still listed, with 0: song and music show this way when the music documents
// are absent.
std::vector<std::pair<std::string, std::size_t>> countsByKind(const Content& c) {
    return {
        {"gunslinger", c.gunslingers.size()}, {"bonusmetric", c.bonusMetrics.size()}, {"suit", c.suits.size()},
        {"rarity", c.rarities.size()},       {"symbol", c.symbols.size()},           {"charm", c.charms.size()},
        {"outlaw", c.outlaws.size()},        {"fury", c.furies.size()},              {"target", c.targets.size()},
        {"step", c.steps.size()},            {"spin", c.spins.size()},               {"page", c.pages.size()},
        {"place", c.places.size()},          {"trophy", c.trophies.size()},          {"herd", c.herds.size()},
        {"coin", c.coins.size()},            {"cheer", c.cheers.size()},             {"rest", c.rests.size()},
        {"gap", c.gaps.size()},              {"heat", c.heats.size()},               {"sound", c.sounds.size()},
        {"mixer", c.mixers.size()},          {"ambience", c.ambiences.size()},       {"song", c.songs.size()},
        {"music", c.music.size()},           {"copy", c.copies.size()},              {"scene", c.scenes.size()},
        {"section", c.sections.size()},      {"link", c.links.size()},
    };
}

// Loads the whole content again on each call, and throws ContentError if that fails. The temporary
// Content lives until the counts have been taken.
std::vector<std::pair<std::string, std::size_t>> shippedCounts() { return countsByKind(*load(registry())); }

}  // namespace content

namespace content {

// One line per kind, each ending in a newline: a pair of "suit" and 6 becomes "suit 6".
std::string countsReport(const std::vector<std::pair<std::string, std::size_t>>& counts) {
    std::string out;
    for (const auto& [kind, count] : counts) out += fmt::format("{} {}\n", kind, count);
    return out;
}

}  // namespace content
