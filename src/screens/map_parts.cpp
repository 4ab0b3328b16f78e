#include "src/screens/map_parts.h"

#include <cctype>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

namespace screens::trail {

std::string nameForm(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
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
    return engine::use("trail-btn", engine::record({{"key", label}, {"label", label}, {"state", state}, {"tap", std::move(tap)}}));
}

engine::Value onRun(const Context& context, const state::GameState& game, std::function<void()> act) {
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
