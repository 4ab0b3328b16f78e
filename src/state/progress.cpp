// What runs teach the record kept between them: what the player has met, what a finished run counts
// for, the unlocks it drives, the wall's and the title's progress figures, and the end screen's
// comparisons with past runs.
#include <algorithm>

#include "src/state/state.h"

namespace state {

namespace {

// Asked for afresh on each call, so code that runs after a test swaps the tables works with the
// new content.
const content::Content& game() { return *rules::tables().content; }

// An exact match, found by walking the list; an empty list holds nothing.
bool has(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Adds the ids not yet in `to`, in order; whether anything was added.
bool addNew(std::vector<std::string>& to, const std::vector<std::string>& from) {
    // `to` is searched as it grows, so an id that `from` holds twice goes in once: {"lantern",
    // "spyglass", "lantern"} added to {"spyglass"} gives {"spyglass", "lantern"}.
    bool added = false;
    for (const std::string& id : from) {
        if (!has(to, id)) {
            to.push_back(id);
            added = true;
        }
    }
    return added;
}

// Filled by position, so this order must match the order of the fields of rules::MetaCounts.
// learnEnd takes the results back by name.
rules::MetaCounts countsOf(const Meta& m) { return {m.runs, m.wins, m.furthest, m.bestHit, m.heat, m.downed, m.won}; }

}  // namespace

// Gathers the ids the run shows (bag, grid, charms, trophy, offer) and adds the new ones to
// `seen`. A practice run adds to `seen` as well, but never to `downed`.
Meta noticeRun(const Meta& meta, const rules::Run& run) {
    const content::Content& c = game();
    std::vector<std::string> symbols;
    // Notes each kind once however many of it the bag and grid hold, and skips an empty kind.
    auto symbol = [&](std::string_view kind) {
        if (!kind.empty() && !has(symbols, kind)) symbols.emplace_back(kind);
    };
    if (run.bag) for (const rules::SymbolInstance& s : *run.bag) symbol(s.kind());
    if (run.grid) {
        for (const auto& cell : *run.grid) if (cell) symbol(cell->kind());
    }
    std::vector<std::string> ids;
    if (run.charms) ids = *run.charms;
    if (run.trophy) ids.push_back(*run.trophy);
    // A bare key is taken if it names a charm or a trophy. A key with a colon is split and only
    // its kind kept, if the content knows it: "gold-nugget:1" gives "gold-nugget". Other keys are
    // dropped.
    for (const std::string& key : rules::offerKeys(run)) {
        if (c.charms.has(key) || c.trophies.has(key)) {
            ids.push_back(key);
        } else if (key.find(':') != std::string::npos) {
            std::string kind = rules::splitKey(key).kind;
            if (c.symbols.has(kind)) symbol(kind);
        }
    }
    ids.insert(ids.end(), symbols.begin(), symbols.end());
    std::vector<std::string> downed;
    if (!run.practice) {
        // `beaten` counts along the content's order of outlaws, so 2 means the first two; the
        // second bound keeps a larger count inside the table.
        for (int i = 0; i < run.beaten && i < static_cast<int>(c.outlaws.size()); ++i) downed.push_back(c.outlaws[static_cast<std::size_t>(i)].id);
    }
    Meta next = meta;
    bool changed = addNew(next.seen, ids);
    // addNew stands left of the ||, since the other way round a new id in `seen` would skip adding
    // to `downed`.
    changed = addNew(next.downed, downed) || changed;
    return changed ? next : meta;
}

// Only the counted fields are replaced, so what was seen, noticed and tutored carries over from
// `meta`.
Meta learnEnd(const Meta& meta, const rules::Run& run) {
    if (run.practice) return meta;
    rules::MetaCounts counts = rules::learnRun(countsOf(meta), rules::runOutcome(run));
    Meta next = meta;
    next.runs = counts.runs;
    next.wins = counts.wins;
    next.furthest = counts.furthest;
    next.bestHit = counts.bestHit;
    next.heat = counts.heat;
    next.downed = std::move(counts.downed);
    next.won = std::move(counts.won);
    next.taught = runId(run);
    return next;
}

// Needs the record from before learnEnd: once this win is in `won`, nothing in the run is new any
// more.
std::vector<std::string> newlyStarred(const Meta& meta, const rules::Run& run) {
    return rules::newlyStarred(meta.won, rules::runOutcome(run));
}

std::vector<std::string> lockedTrophies(const Meta& meta) { return rules::lockedTrophies(meta.downed); }

std::string lockedTrophyText(const content::TrophyDef& trophy) {
    std::string who = trophy.unlock.value_or("");
    // An id that no outlaw bears stands in the text as it is.
    if (const content::OutlawDef* o = game().outlaws.find(who)) who = o->name;
    return "Bring down " + who + " in any run and the vault will offer it.";
}

Meta noticeEntries(const Meta& meta, const std::vector<std::string>& opened) {
    Meta next = meta;
    return addNew(next.noticed, opened) ? next : meta;
}

std::vector<const content::PageDef*> sermon(const Meta& meta) {
    std::vector<const content::PageDef*> pages;
    for (const content::PageDef& page : game().pages) {
        // Practice runs are not counted in `runs`, so a player with only practice behind them
        // still gets every page. The pointers lead into the content and live as long as it does.
        if (meta.runs == 0 || page.always) pages.push_back(&page);
    }
    return pages;
}

const std::vector<std::string>& collectibles() {
    // The content is read once per launch, but tests may swap the tables: keyed by the content itself.
    static const content::Content* builtFor = nullptr;
    // One list shared by all callers: a call after a swap of tables refills it in place, under
    // references handed out earlier.
    static std::vector<std::string> list;
    const content::Content& c = game();
    if (builtFor != &c) {
        list.clear();
        for (const auto& t : c.trophies) list.push_back(t.id);
        for (const auto& ch : c.charms) list.push_back(ch.id);
        // noticeRun may put tokens in `seen`, but left out here they count neither for the
        // progress figures nor for the halo.
        for (const auto& s : c.symbols) if (s.rarity != "token") list.push_back(s.id);
        builtFor = &c;
    }
    return list;
}

bool found(const Meta& meta, std::string_view id) { return has(meta.seen, id) || has(meta.won, id); }

Progress progress(const Meta& meta) {
    const content::Content& c = game();
    Progress p;
    p.outlawsOf = static_cast<int>(c.outlaws.size());
    // Walks the content and not the record, so recorded ids that the content lacks do not raise
    // the count.
    for (const auto& o : c.outlaws) p.outlaws += has(meta.downed, o.id) ? 1 : 0;
    p.foundOf = static_cast<int>(collectibles().size());
    for (const std::string& id : collectibles()) p.found += found(meta, id) ? 1 : 0;
    p.ridersOf = static_cast<int>(c.gunslingers.size());
    for (const auto& g : c.gunslingers) p.riders += has(meta.won, g.id) ? 1 : 0;
    return p;
}

bool halo(const Meta& meta) {
    for (const auto& o : game().outlaws) if (!has(meta.downed, o.id)) return false;
    // Asks for `seen` itself; unlike found(), an id that is only in `won` does not do.
    for (const std::string& id : collectibles()) if (!has(meta.seen, id)) return false;
    return true;
}

bool holy(const Meta& meta) {
    if (!halo(meta)) return false;
    const content::Content& c = game();
    for (const auto& g : c.gunslingers) if (!has(meta.won, g.id)) return false;
    for (const std::string& id : collectibles()) {
        const content::SymbolDef* s = c.symbols.find(id);
        // Trophies and charms are no symbols, so `s` is null for them and they must be won with.
        if (s && s->suit == "sin") continue;
        if (!has(meta.won, id)) return false;
    }
    return true;
}

bool wallFound(const Meta& meta, WallEntry kind, std::string_view id) {
    switch (kind) {
        case WallEntry::Gunslinger: return has(meta.won, id);
        case WallEntry::Outlaw: return has(meta.downed, id);
        case WallEntry::Collectible: return found(meta, id);
    }
    return false;
}

// `noticed` holds what earlier visits opened and `opened` what this one did; either ends an
// entry's being new. Missing applies to collectibles alone.
bool wallShows(const Meta& meta, WallEntry kind, std::string_view id, WallFilter filter, const std::vector<std::string>& opened) {
    switch (filter) {
        case WallFilter::New: return wallFound(meta, kind, id) && !has(meta.noticed, id) && !has(opened, id);
        case WallFilter::Missing: return kind == WallEntry::Collectible && !found(meta, id);
        case WallFilter::Starred: return has(meta.won, id);
    }
    return false;
}

Records records(const rules::Run& run, const std::vector<RunSummary>& summaries, bool includeLater) {
    std::string own = runId(run);
    // A run without an end counts as ended at 0, so summaries from 0 on are left out unless later
    // ones are included.
    std::int64_t ended = run.endedAt.value_or(0);
    std::vector<const RunSummary*> others;
    for (const RunSummary& s : summaries) {
        if (s.id == own) continue;
        if (!includeLater && s.endedAt >= ended) continue;
        others.push_back(&s);
    }
    std::optional<Score> mine = score(run);
    Records r;
    bool otherScored = false;
    // With no other run to compare, both start false. A tie also loses them: 8 beaten against
    // another run's 8 is not the furthest.
    bool aheadOfAll = !others.empty(), hardestOfAll = !others.empty();
    for (const RunSummary* s : others) {
        if (s->score) {
            otherScored = true;
            // The best of the other runs, never this one's own score.
            r.best = std::max(r.best, *s->score);
        }
        if (run.beaten <= s->beaten) aheadOfAll = false;
        if (run.bestHit <= s->bestHit) hardestOfAll = false;
    }
    // `mine` is empty for a run that was not won, which rules out both. A total of 2500 is a new
    // best over 900, but not over an equal 2500.
    r.firstWin = mine && !otherScored;
    r.newBest = mine && otherScored && mine->total > r.best;
    r.furthest = aheadOfAll;
    r.hardest = hardestOfAll;
    return r;
}

}  // namespace state
