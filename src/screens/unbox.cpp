// The prize help: over a prize box being opened, the place's head for a box a place hands out (with
// what riding in cost), and the card of the prize peeked or picked ("PREVIEW" or "SELECTED", "YOU HOLD
// <n>" for a symbol already in the bag).
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "src/screens/bag_parts.h"
#include "src/screens/map_parts.h"
#include "src/screens/place.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using engine::Descriptor;
using engine::record;
using engine::use;

bool placeBox(const std::string& unboxing) { return unboxing == "bag" || unboxing == "loot" || unboxing == "grave"; }

// A prize's subject id ("symbol:<id>:<tier>", a charm or a trophy) as its card's words; nothing for an
// id no lookup knows.
std::optional<CardFace> faceOf(const content::Content& content, const std::string& help, int& held, const rules::Run& run) {
    held = 0;
    if (help.rfind("symbol:", 0) == 0) {
        std::string rest = help.substr(7);
        std::size_t colon = rest.rfind(':');
        std::string kind = colon == std::string::npos ? rest : rest.substr(0, colon);
        int tier = colon == std::string::npos ? 0 : std::atoi(rest.c_str() + colon + 1);
        if (!content.symbols.has(kind)) return std::nullopt;
        if (run.bag)
            held = static_cast<int>(std::count_if(run.bag->begin(), run.bag->end(), [&](const rules::SymbolInstance& s) { return s.def && s.def->id == kind; }));
        return symbolFace(content, kind, tier);
    }
    if (content.charms.has(help)) return charmFace(content, help);
    if (content.trophies.has(help)) return trophyFace(content, help);
    return std::nullopt;
}

}  // namespace

std::optional<Descriptor> unboxScreen(const Context& ctx, const state::GameState& game, const state::ViewState& view) {
    if (!view.unboxing || !game.run || view.screen != state::Screen::Run) return std::nullopt;
    const rules::Run& run = *game.run;
    std::vector<Descriptor> head, help;
    if (placeBox(*view.unboxing) && run.place) {
        if (const content::PlaceDef* place = ctx.content.places.find(*run.place))
            head.push_back(use("trail-head", record({{"key", "head"}, {"pic", place->pic}, {"title", trail::upper(place->name)}, {"price", ""}, {"sub", ""}}),
                               {{"ledger", placeLedger(ctx, view, run)}}));
    }
    const std::optional<std::string>& shown = view.peek ? view.peek : view.pick;
    int held = 0;
    if (shown) {
        if (std::optional<CardFace> face = faceOf(ctx.content, *shown, held, run)) {
            std::string label = held > 0 ? fmt::format("YOU HOLD {}", held) : view.peek ? "PREVIEW" : "SELECTED";
            std::string tag = face->tag.empty() ? label : fmt::format("{} · {}", label, face->tag);
            help.push_back(use("trail-help", record({{"key", *shown}, {"name", face->name}, {"tag", tag}, {"text", face->text}, {"flavor", face->flavor}})));
        }
    }
    std::string classes = engine::isWide(engine::currentViewport(), 700) ? "wide" : "";
    return use("unbox", record({{"classes", classes}}), {{"head", std::move(head)}, {"help", std::move(help)}});
}

}  // namespace screens
