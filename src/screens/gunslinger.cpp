// The gunslinger picker: a carousel of the riders and RANDOM fanned round the chosen one, the chosen
// rider's signature bonus with its profile against the other reelhands, the heat, and the ride.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/screens/gunslinger_parts.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using engine::Value;

// Builds the gunslinger picker from the game and the view, and sends taps back to the controller,
// keeping no state of its own. The chosen id is looked up in a ring of riders that ends with
// RANDOM; the ring gives the cards their places, and the chosen rider gives the texts and the
// ride. A handler changes the controller's state, and the change shows when the screen is built
// again. The carousel and heat rules are plain functions of their arguments, so they can be tested
// without a screen.
constexpr std::string_view RANDOM = "random";

// The profile's five labels, in the radar's order, with what each means.
struct Metric {
    std::string_view key, label, help;
};
constexpr Metric METRICS[] = {
    {"volatility", "VOLATILITY",
     "How uneven rewards are on an expanded-bag 5×5: attack, defense and coins together. Higher means bigger swings."},
    {"attack", "ATTACK", "Average attack banked by one bonus. It adds damage to your next line."},
    {"defense", "DEFENSE", "Average defense banked by one bonus. It helps protect you on your next line."},
    {"coins", "COINS", "Average coins banked by one bonus. They are collected with your next line."},
    {"scalability", "SCALABILITY",
     "Reward growth from a starting-bag 3×3 to an expanded-bag 5×5. Includes attack, defense and coins."},
};

// Forms the value that the view's pick is compared with, so "attack" becomes "metric:attack". The
// tap, the picked state and the help text must all use this same form, or a tapped metric would
// not be recognised.
std::string metricKey(std::string_view key) { return fmt::format("metric:{}", key); }

// What a card of the carousel shows.
struct Rider {
    std::string id, name, portrait, title, description, bonus;
};

// Keeps the content's order and adds RANDOM last. The counter relies on this: an index plus one is
// a rider's number, and the ring's size less one is the number of riders.
std::vector<Rider> riders(const content::Content& content) {
    std::vector<Rider> out;
    for (const content::GunslingerDef& g : content.gunslingers)
        out.push_back({g.id, g.name, g.portrait, g.title, g.description, g.bonus});
    out.push_back({std::string(RANDOM), "RANDOM", "townsfolk-gunslinger-random", "?",
                   "A random rider, saddlebag, strongbox and vault. Straight to the first sin.", ""});
    return out;
}

engine::Descriptor card(const Rider& rider, int offset, state::Controller& controller) {
    // The sign of the offset gives the side and its size the depth: 0 is "selected", -2 is "left
    // depth-2" and 1 is "right depth-1".
    std::string state = offset == 0 ? "selected" : fmt::format("{} depth-{}", offset < 0 ? "left" : "right", std::abs(offset));
    // The handler needs its own copy, since the ring that holds the rider is gone once the screen
    // has been built.
    std::string id = rider.id;
    return engine::use("gs-card", engine::record({{"key", rider.id},
                                                  {"state", state},
                                                  {"name", rider.name},
                                                  {"portrait", rider.portrait},
                                                  {"title", rider.title},
                                                  {"tap", Value::handler([&controller, id] { controller.selectGunslinger(id); })}}));
}

std::vector<engine::Descriptor> metrics(const state::ViewState& view, state::Controller& controller) {
    std::vector<engine::Descriptor> out;
    for (const Metric& m : METRICS) {
        std::string key = metricKey(m.key);
        out.push_back(engine::use(
            "gs-metric", engine::record({{"key", std::string(m.key)},
                                         {"state", view.pick == key ? "picked" : ""},
                                         {"label", std::string(m.label)},
                                         {"tap", Value::handler([&controller, key] { controller.select(key); })}})));
    }
    return out;
}

// The pick may be empty or belong to something other than a metric; then no key matches and the
// prompt is shown.
std::string metricHelp(const state::ViewState& view) {
    for (const Metric& m : METRICS)
        if (view.pick == metricKey(m.key)) return std::string(m.help);
    return "Tap an attribute to learn what it means.";
}

}  // namespace

std::vector<CarouselSlot> carousel(int count, int chosen) {
    std::vector<CarouselSlot> out;
    for (int i = 0; i < count; ++i) {
        // The remainder keeps the sign of a negative number in C++, so count is added and the
        // remainder taken again. With 10 cards and 9 chosen, card 0 gives -9, then 1: one step on,
        // past the end of the ring.
        int d = ((i - chosen) % count + count) % count;
        // Turns the longer way round into the shorter one: of 10 cards, a distance of 6 becomes
        // -4. A distance of exactly 5 stays positive, so the opposite card stands on the right.
        if (d > count / 2) d -= count;
        out.push_back({i, d});
    }
    // Furthest first, so the chosen card is drawn over its neighbours.
    std::stable_sort(out.begin(), out.end(), [](const CarouselSlot& a, const CarouselSlot& b) {
        return std::abs(a.offset) > std::abs(b.offset);
    });
    return out;
}

std::string heatRules(const content::Content& content, int level) {
    if (level <= 0) return "No handicaps: the trail as it stands";
    std::string out;
    // Each level brings the ones below it along: every rule up to the chosen level, as written.
    for (int i = 0; i < level && i < static_cast<int>(content.heats.size()); ++i) {
        for (const content::HeatWord& word : content.heats[static_cast<std::size_t>(i)].words) {
            if (!out.empty()) out += " · ";
            out += word.text;
        }
    }
    return out;
}

std::optional<engine::Descriptor> gunslingerScreen(const Context& context, const state::GameState& game,
                                                   const state::ViewState& view) {
    // The run is tested for null before its phase is read, so the order of these conditions
    // matters.
    if (view.screen != state::Screen::Run || view.panel != state::Panel::None || !game.run ||
        game.run->phase != rules::Phase::Gunslinger)
        return std::nullopt;
    // The handlers capture c by reference; it names the context's controller and not a local
    // object, so that controller must outlive the descriptor.
    state::Controller& c = context.controller;
    std::vector<Rider> ring = riders(context.content);
    int n = static_cast<int>(ring.size());
    // An empty or unknown choice matches no card and leaves the first rider chosen.
    int chosen = 0;
    for (int i = 0; i < n; ++i)
        if (ring[static_cast<std::size_t>(i)].id == view.gunslingerChoice) chosen = i;
    const Rider& rider = ring[static_cast<std::size_t>(chosen)];
    bool random = rider.id == RANDOM;

    std::vector<engine::Descriptor> cards;
    for (const CarouselSlot& slot : carousel(n, chosen)) cards.push_back(card(ring[static_cast<std::size_t>(slot.index)], slot.offset, c));

    int unlocked = game.meta->heat;
    // With no choice made, the highest unlocked heat stands, and a choice above it is cut down: 3
    // with 1 unlocked gives 1. A chosen 0 is kept, as it differs from no choice.
    int level = std::min(view.heatChoice.value_or(unlocked), unlocked);
    int levels = static_cast<int>(context.content.heats.size());
    bool heat = unlocked > 0;

    const engine::ViewportInfo& vp = engine::currentViewport();
    std::string classes;
    // Joins the names whose condition holds, in this order and with single spaces, so a wide
    // window with heat open gives "wide heat-open".
    for (auto [on, name] : {std::pair{engine::isWide(vp, 1000), "wide"}, std::pair{engine::isShort(vp), "compact"},
                            std::pair{game.settings->calm, "calm"}, std::pair{heat, "heat-open"}})
        if (on) classes += classes.empty() ? name : std::string(" ") + name;
    // RANDOM is left out of the total: with ten cards, the one at index 1 reads "2 / 9".
    std::string counter = random ? "RANDOM" : fmt::format("{} / {}", chosen + 1, n - 1);
    std::string id = rider.id;
    engine::Fields f = {
        {"classes", classes},
        {"counter", counter},
        {"bonus", rider.title},
        {"description", rider.description},
        {"mode", rider.bonus},
        {"metricHelp", metricHelp(view)},
        {"heat", heat},
        {"heatLevel", level},
        {"heatMax", levels},
        {"heatRules", heatRules(context.content, level)},
        {"coolerState", level > 0 ? "" : "off"},
        {"hotterState", level < unlocked ? "" : "off"},
        {"ride", random ? std::string("RIDE AT RANDOM") : fmt::format("RIDE AS {}", rider.name)},
        {"swipe", Value::handler([&c](const Value& way) { c.browseGunslinger(way.text() == "left" ? 1 : -1, true); })},
        {"back", Value::handler([&c] { c.browseGunslinger(-1, false); })},
        {"on", Value::handler([&c] { c.browseGunslinger(1, false); })},
        {"cooler", Value::handler([&c] { c.stepHeat(-1); })},
        {"hotter", Value::handler([&c] { c.stepHeat(1); })},
        {"go", random ? Value::handler([&c] { c.rideAtRandom(); }) : Value::handler([&c, id] { c.rideAs(id); })},
    };
    return engine::use("gunslinger", engine::record(std::move(f)),
                       {{"cards", std::move(cards)}, {"metrics", metrics(view, c)}});
}

}  // namespace screens
