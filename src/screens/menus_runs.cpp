// The past runs: the archive's finished runs under a filter and an order, 30 at a time; a row opens
// that run's end card.
#include <algorithm>

#include <fmt/format.h>

#include "src/screens/menus_parts.h"
#include "src/screens/menus_runs.h"

namespace screens {

using namespace menus;
using state::RunSummary;

// "won" and "abandoned" are matched exactly and everything else falls through to BUSTED, so "lost"
// needs no line of its own.
std::string outcomeWord(const std::string& outcome) {
    if (outcome == "won") return "WON";
    if (outcome == "abandoned") return "GAVE UP";
    return "BUSTED";
}

// The result points into `runs` and copies nothing, so the caller must keep that vector alive and
// unchanged while it uses the pointers.
std::vector<const RunSummary*> pastRunsShown(const std::vector<RunSummary>& runs, const std::optional<std::string>& filter,
                                             const std::optional<std::string>& sort) {
    std::vector<const RunSummary*> out;
    for (const RunSummary& r : runs)
        if (!filter || r.outcome == *filter) out.push_back(&r);
    // Strictly later, never equal: the sort needs a strict order, and being stable it leaves runs
    // that ended at the same moment in archive order.
    auto newest = [](const RunSummary* a, const RunSummary* b) { return a->endedAt > b->endedAt; };
    // An absent order compares unequal to "score", so it takes the newest-first branch, as would
    // any other word.
    if (sort == "score")
        std::stable_sort(out.begin(), out.end(), [&](const RunSummary* a, const RunSummary* b) {
            // One scored and one unscored: the scored run goes first. Past this line both have a
            // score or neither has, which is why the next line may read `*b->score` after testing
            // only `a`.
            if (a->score.has_value() != b->score.has_value()) return a->score.has_value();
            if (a->score && *a->score != *b->score) return *a->score > *b->score;
            return newest(a, b);
        });
    else
        std::stable_sort(out.begin(), out.end(), newest);
    return out;
}

namespace {

// Builds one row from left to right: ribbon, portrait, words, and a side figure. `best` comes from
// the caller because a single summary can't tell how it ranks among the others.
Descriptor runRow(const Context& c, const RunSummary& r, bool best) {
    state::Controller& ctl = c.controller;
    const content::OutlawDef& outlaw = c.content.outlawAt(r.outlaw);
    bool won = r.outcome == "won";
    // A gunslinger the content doesn't know gives null here, and the row then shows the stored id
    // in capitals.
    const content::GunslingerDef* g = c.content.gunslingers.find(r.gunslinger);
    std::string rider = g ? g->name : upper(r.gunslinger);
    Items cameo{picture("pic", "run-cameo-pic", outlawPicture(outlaw))};
    if (won) cameo.push_back(box("strike", "run-strike", {}));
    Items portrait{picture("portrait", "run-portrait", portraitOf(c.content, r.gunslinger)),
                   box("cameo", classes({"run-cameo", won ? "struck" : ""}), std::move(cameo))};
    // The parts are added only when they say something: a won run with heat 2 and 61,000 ms reads
    // as the rider's name, then " · HEAT 2 · TIME 1:01". Only a run that wasn't won names its
    // outlaw.
    std::string detail = rider;
    if (!won) detail += " VS " + outlaw.name;
    if (r.heat > 0) detail += fmt::format(" · HEAT {}", r.heat);
    if (r.playedMs > 0) detail += " · TIME " + playTime(r.playedMs);
    Items result{label("result", "run-result", outcomeWord(r.outcome))};
    // A text draws no plate: the stamp's gold is a box under it.
    if (best) result.push_back(box("best", "run-best-box", {label("best", "run-best", "BEST")}));
    Items words{box("result", "run-result-row", std::move(result)), label("detail", "run-detail", detail),
                label("when", "run-when", shortWhen(r.endedAt))};
    Items kit;
    int shown = 0;
    std::vector<std::string> ordered;
    // Two passes over the kit put the trophies first while both groups keep their own order, so
    // the cut at six drops charms before trophies.
    for (const std::string& id : r.kit)
        if (c.content.trophies.has(id)) ordered.push_back(id);
    for (const std::string& id : r.kit)
        if (!c.content.trophies.has(id)) ordered.push_back(id);
    for (const std::string& id : ordered) {
        if (shown == 6) break;
        std::string pic;
        if (const auto* t = c.content.trophies.find(id)) pic = trophyPicture(*t);
        else if (const auto* ch = c.content.charms.find(id)) pic = ch->picture;
        else continue;
        // `shown` goes up only when a picture is added, so an id found in neither table uses up no
        // key and no place.
        kit.push_back(picture(fmt::format("kit-{}", shown++), "run-kit-pic", pic));
    }
    if (static_cast<int>(ordered.size()) > 6) kit.push_back(label("more", "run-kit-more", fmt::format("+{}", ordered.size() - 6)));
    if (!kit.empty()) words.push_back(box("kit", "run-kit", std::move(kit)));
    // A won run shows its score, or "0" if none was stored; the others show outlaws beaten out of
    // all, such as "2/8".
    Items figure = won ? Items{label("n", "run-figure", r.score ? grouped(*r.score) : "0"), label("unit", "run-unit", "SCORE")}
                       : Items{label("n", "run-figure", fmt::format("{}/{}", r.beaten, c.content.outlaws.size())),
                               label("unit", "run-unit", "DOWN")};
    Items side{box("figure", "run-figure-box", std::move(figure))};
    if (r.score) {
        Items badges;
        // All three badges are drawn and the first `r.badges` are earned: with 2, badge-0 and
        // badge-1 get the class.
        for (int b = 0; b < 3; ++b) badges.push_back(box(fmt::format("badge-{}", b), classes({"run-badge", b < r.badges ? "earned" : ""}), {}));
        side.push_back(box("badges", "run-badges", std::move(badges)));
    }
    // The tap can run after the summaries are gone, so it holds its own copy of the id.
    std::string id = r.id;
    return tapBox("run-" + r.id, classes({"run-row", r.outcome, kit.empty() && ordered.empty() ? "bare" : ""}),
                  [&ctl, id] { ctl.replayRun(id); },
                  {box("ribbon", "run-ribbon", {}), box("portrait", "run-portrait-box", std::move(portrait)),
                   box("words", "run-words", std::move(words)), box("side", "run-side", std::move(side))});
}

}  // namespace

// Draws only while the runs panel is open and `view.past` is unset. The whole list is rebuilt from
// the view on each call; the taps change nothing here and go through the controller.
std::optional<engine::Descriptor> runsScreen(const Context& c, const state::GameState&, const state::ViewState& view) {
    if (view.panel != state::Panel::Runs || view.past) return std::nullopt;
    state::Controller& ctl = c.controller;
    // Stands in while the archive loads, so the chips can count to 0. It is a named local because
    // `runs` refers to it for the rest of the function.
    const std::vector<RunSummary> none;
    const std::vector<RunSummary>& runs = view.pastRuns ? *view.pastRuns : none;
    // Counts over the whole archive, not the filtered list, so the chips' numbers stay the same
    // whichever one is lit.
    auto count = [&](const char* outcome) {
        return static_cast<int>(std::count_if(runs.begin(), runs.end(), [&](const RunSummary& r) { return r.outcome == outcome; }));
    };
    // No filter equals no filter, which is what lights ALL. A count of 0 only fades the chip; its
    // tap still works.
    auto chip = [&](std::string word, std::optional<std::string> filter, int n) {
        bool lit = view.pastFilter == filter;
        return tapBox("chip-" + word, classes({"chip", lit ? "lit" : "", n == 0 ? "faded" : ""}),
                      [&ctl, filter] { ctl.filterRuns(filter); }, {label("label", "chip-label", fmt::format("{} {}", word, n))});
    };
    Items chips{chip("ALL", std::nullopt, static_cast<int>(runs.size())), chip("WON", "won", count("won")),
                chip("BUSTED", "lost", count("lost")), chip("GAVE UP", "abandoned", count("abandoned"))};
    auto sortChip = [&](std::string word, std::optional<std::string> sort) {
        return tapBox("sort-" + word, classes({"chip", view.pastSort == sort ? "lit" : ""}), [&ctl, sort] { ctl.sortRuns(sort); },
                      {label("label", "chip-label", word)});
    };
    Items sortBar{label("label", "sort-label", "SORT"), sortChip("NEWEST", std::nullopt), sortChip("BEST SCORE", "score")};

    Items body;
    std::vector<const RunSummary*> shown = pastRunsShown(runs, view.pastFilter, view.pastSort);
    if (!view.pastRuns) {
        body.push_back(label("loading", "runs-empty", "Loading…"));
    } else if (shown.empty()) {
        body.push_back(label("empty", "runs-empty", view.pastFilter ? "None of these yet." : "No finished runs yet. Ride out and come back."));
    } else {
        // The best is sought among all runs, so a filter can't crown a lesser one. On equal scores
        // the first in archive order keeps the mark.
        const RunSummary* best = nullptr;
        for (const RunSummary& r : runs)
            if (r.score && (!best || *r.score > *best->score)) best = &r;
        int n = 0;
        for (const RunSummary* r : shown) {
            // With 31 runs and `pastShown` at 30, the loop stops on reaching the 31st.
            if (n++ == view.pastShown) break;
            body.push_back(runRow(c, *r, r == best));
        }
    }
    Items footer;
    // Compares the filtered count, so MORE goes away once every matching run is listed.
    if (static_cast<int>(shown.size()) > view.pastShown) footer.push_back(button("MORE", [&ctl] { ctl.showMoreRuns(); }));
    footer.push_back(button("BACK", [&ctl] { ctl.backToWall(); }, "primary"));
    // The list is keyed by its filter and order, so changing either starts a new list at the top.
    std::string listKey = fmt::format("list-{}-{}", view.pastFilter.value_or("all"), view.pastSort.value_or("newest"));
    Items inner{label("title", "modal-title", "PAST RUNS"), box("chips", "runs-chips", std::move(chips)),
                box("sort", "runs-sort", std::move(sortBar)), box(listKey, "modal-body runs-list", std::move(body)),
                box("footer", "modal-footer", std::move(footer))};
    return box("runs-page", "modal-page runs-page swap", {box("box", "modal-box runs-box", std::move(inner))});
}

}  // namespace screens
