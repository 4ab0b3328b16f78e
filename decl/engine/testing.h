// A screen on a stage for the tests: fixed text measures, a small art index, a viewport of the
// test's choosing, pointer input in design px, and each frame's draw list as text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decl/engine/engine.h"
#include "src/gfx/test_support.h"

namespace engine::testing {

struct Screen {
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    gfx::RecordingBackend backend;
    ViewportInfo viewport;
    bool calm = false;
    std::vector<std::string> taps;  // sounds the taps played
    std::unique_ptr<Ui> ui;

    Screen(std::string_view documents, std::string_view sheet) {
        book.pageLoaded(0, 7);
        ui = createUi(stage.layer(gfx::Layer::ui), kdl::parse(documents), sheet, options());
    }

    Options options() {
        Options o;
        o.measurer = &measurer;
        o.viewport = [this] { return viewport; };
        o.texture = [this](std::string_view name) { return book.find(name); };
        o.reducedMotion = [this] { return calm; };
        o.onTap = [this](std::string_view sound) { taps.emplace_back(sound); };
        return o;
    }

    // Renders and runs one frame of dt seconds; returns the frame's draw list.
    const std::vector<std::string>& show(const Descriptor& d, double dt = 0) {
        ui->render(d);
        return frame(dt);
    }
    const std::vector<std::string>& frame(double dt = 0) {
        ui->tick(dt);
        stage.render(backend);
        return backend.lines();
    }
    // The lines whose node label is `label` (before the colon).
    std::vector<std::string> linesOf(std::string_view label) const {
        std::vector<std::string> out;
        std::string prefix = std::string(label) + ": ";
        for (const auto& l : backend.lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }
    std::string lineOf(std::string_view label) const {
        auto lines = linesOf(label);
        return lines.empty() ? std::string() : lines.front();
    }
    // The scene-graph node drawn under that label in the last frame.
    const gfx::Node* nodeOf(std::string_view label) const {
        for (const auto& c : stage.commands())
            if (c.node && c.node->label() == label) return c.node;
        return nullptr;
    }

    gfx::PointerInput at(float x, float y, gfx::PointerType type = gfx::PointerType::Touch) const {
        gfx::PointerInput in;
        in.at = {x * stage.scale() + stage.offset().x, y * stage.scale() + stage.offset().y};
        in.type = type;
        return in;
    }
    void down(float x, float y, gfx::PointerType type = gfx::PointerType::Touch) { stage.pointerDown(at(x, y, type)); }
    void move(float x, float y, gfx::PointerType type = gfx::PointerType::Touch) { stage.pointerMove(at(x, y, type)); }
    void up(float x, float y, gfx::PointerType type = gfx::PointerType::Touch) { stage.pointerUp(at(x, y, type)); }
};

// A handler that counts its calls and keeps the last thing it was given.
struct Spy {
    int calls = 0;
    Value last;
    Value handler() {
        return Value::handler(Handler([this](const Value& v) {
            ++calls;
            last = v;
        }));
    }
};

}  // namespace engine::testing
