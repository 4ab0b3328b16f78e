/*
 * Builds the small pieces the map and place screens share: keyed buttons, guarded tap handlers,
 * recased names and colour-tagged text. The tap guard and the run stamp both go by which run
 * object is stored, not by what it holds, so a change counts for them only when it puts another
 * object in the store. Colour tags are worked out from the content's suits and rarities at each
 * call, with nothing cached.
 */
#include "src/screens/map_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "decl/engine/viewport.h"

namespace screens::trail {

std::string nameForm(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The cast keeps a byte above 127 from reaching toupper or tolower as a negative value,
        // which is undefined behaviour.
        unsigned char c = static_cast<unsigned char>(name[i]);
        out.push_back(static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c)));
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

engine::Descriptor button(const std::string& label, const std::string& state, engine::Value tap) {
    return button(label, label, state, std::move(tap));
}

engine::Descriptor button(const std::string& key, const std::string& label, const std::string& state, engine::Value tap) {
    return engine::use("trail-btn", engine::record({{"key", key}, {"label", label}, {"state", state}, {"tap", std::move(tap)}}));
}

engine::Value onRun(const Context& context, const state::GameState& game, std::function<void()> act) {
    // The handler keeps only the controller's address, so the controller must outlive it.
    state::Controller* controller = &context.controller;
    rules::RunPtr drawn = game.run;
    return engine::Value::handler([controller, drawn, act = std::move(act)] {
        if (controller->game().run != drawn) return;
        act();
    });
}

std::string symbolPicture(std::string_view kind) { return "symbol-" + std::string(kind); }

}  // namespace screens::trail

namespace screens::trail {
std::string runStamp(const state::GameState& game) {
    return fmt::format("{:x}", reinterpret_cast<std::uintptr_t>(game.run.get()));
}
}  // namespace screens::trail

namespace screens::trail {

std::string painted(const content::Content& content, std::string_view text) {
    std::vector<std::pair<std::string, std::string>> names;  // a word and its colour's hex
    auto add = [&](const std::string& name, const std::string& token) {
        // The mask drops the top byte of the token's value, so the tag gets exactly six hex
        // digits.
        std::string hex = fmt::format("{:06x}", static_cast<unsigned>(css::token(token)) & 0xffffffu);
        names.push_back({name, hex});
        names.push_back({upper(name), hex});
    };
    for (const content::SuitDef& suit : content.suits) add(suit.name, suit.ink.value_or(suit.paint));
    for (const content::RarityDef& rarity : content.rarities)
        if (rarity.id != "blank" && rarity.id != "token") add(rarity.name, rarity.paint);
    std::string out;
    std::size_t i = 0;
    auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    while (i < text.size()) {
        if (!letter(text[i])) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && letter(text[j])) ++j;
        std::string_view word = text.substr(i, j - i);
        // The first match wins and suits were added first, so a suit's colour beats that of a
        // rarity with the same name.
        auto found = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == word; });
        if (found == names.end()) out.append(word);
        else out += fmt::format("<#{}>{}</#{}>", found->second, word, found->second);
        i = j;
    }
    return out;
}

}  // namespace screens::trail

namespace screens::trail {
bool tallBand(const rules::Run& run) {
    // Three charms and a trophy make 4 and pass the limit, three charms alone do not; a null charm
    // list counts as 0.
    std::size_t chips = (run.charms ? run.charms->size() : 0) + (run.trophy ? 1 : 0);
    return chips > 3 && !engine::isWide(engine::currentViewport(), 600);
}
}  // namespace screens::trail
