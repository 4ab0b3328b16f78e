// Calls for the renderer's browser tests and benchmark, which draw over whatever the player sees:
// "renderer-scene" (the scene facts, as JSON), "renderer-test-scene" (a scene of every kind of
// element), "renderer-later-sprite" (a picture of the later pages) and "renderer-bench" (a frame of
// sprites and text drawn a number of times; the CPU milliseconds per frame).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/gfx/gfx.h"
#include "src/platform/platform.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

// Gives a new empty node with this label in the ui layer, after destroying those that already
// carry it, so a repeated call replaces its drawing instead of stacking a second one. References
// and pointers into the old subtree are dead afterwards. The renderer must exist; the page calls
// below test that before they get here.
gfx::Node& freshRoot(const char* label) {
    gfx::Node& ui = view::renderer()->stage().layer(gfx::Layer::ui);
    // Counts down so that destroying a child leaves the indexes still to visit unchanged. The test
    // comes before the decrement: three children give 2, 1, 0, and an empty layer skips the body,
    // so the unsigned index is not used after wrapping.
    for (std::size_t i = ui.childCount(); i-- > 0;)
        if (ui.child(i).label() == label) ui.destroyChild(ui.child(i));
    gfx::Node& root = ui.add<gfx::Node>();
    root.setLabel(label);
    return root;
}

// Returns a fresh style by value, so a caller can add a stroke, a shadow or wrapping to its copy
// without touching the other texts.
gfx::TextStyle style(float size, gfx::Rgb colour, int weight = 400, const char* family = "Barlow Semi Condensed") {
    gfx::TextStyle s;
    s.family = family;
    s.size = size;
    s.colour = colour;
    s.weight = weight;
    return s;
}

// One of every kind of element, laid out on a 390 x 844 board.
void buildTestScene() {
    view::Renderer& r = *view::renderer();
    const platform::TextMeasurer& m = r.measurer();
    gfx::Node& root = freshRoot("test-scene");

    auto& backdrop = root.add<gfx::Graphics>();
    gfx::LinearGradient sky{{0, 0}, {0, 844}, {{0, 0x2a2e5c, 1}, {1, 0xc98a2a, 1}}};
    backdrop.rect(0, 0, 390, 844).fill({sky});

    // Pictures, batched, one turned and scaled, one added.
    const char* symbols[] = {"symbol-six-shooter", "symbol-dust", "symbol-bar", "symbol-diamond"};
    for (int i = 0; i < 4; ++i) {
        auto& s = root.add<gfx::Sprite>(view::getPicture(symbols[i]));
        s.setSize(gfx::Size{64, 64});
        s.setPosition(20 + i * 90.0f, 20);
    }
    auto& turned = root.add<gfx::Sprite>(view::getPicture("ui-coin"));
    turned.setAnchor({0.5f, 0.5f});
    turned.setPosition(60, 150);
    turned.setRotation(0.5f);
    turned.setScale(0.8f);
    auto& added = root.add<gfx::Sprite>(view::getPicture("ui-coin"));
    added.setAnchor({0.5f, 0.5f});
    added.setPosition(150, 150);
    added.setScale(0.6f);
    added.setBlend(gfx::BlendMode::Add);
    added.setTint(0xff8080);

    // A nine-slice plaque stretched wide.
    auto& plaque = root.add<gfx::NineSlice>(view::getPicture("ui-hud-brass"), gfx::Insets{20, 20, 20, 20}, gfx::Size{150, 60});
    plaque.setPosition(215, 120);

    // Vector drawings: a rounded panel with a gradient and outline, a circle, a star of lines.
    auto& panel = root.add<gfx::Graphics>();
    // The gradient's end at 80 matches the panel's height. These shapes are in the drawing's own
    // coordinates, and setPosition then moves them together: the circle's centre at (220, 40)
    // lands at (240, 240).
    gfx::LinearGradient fade{{0, 0}, {0, 80}, {{0, 0x6b3a22, 1}, {1, 0x382d32, 0.8f}}};
    panel.roundRect(0, 0, 170, 80, 12).fill({fade}).stroke({3, 0xd6ac53});
    panel.circle(220, 40, 30).fill({0x3fa34d}).stroke({2, 0xffffff, 1, gfx::LineJoin::Round});
    panel.moveTo(280, 10).lineTo(340, 70).moveTo(340, 10).lineTo(280, 70).stroke({6, 0xe0b35a, 1, gfx::LineJoin::Round, gfx::LineCap::Round});
    panel.setPosition(20, 200);

    // Text: plain, stroked, coloured words, faded, with a glow, wrapped.
    auto big = style(30, 0xfff7e4, 700, "Bungee");
    big.strokeColour = 0x2b2a29;
    big.strokeWidth = 4;
    root.add<gfx::Text>(m, "SPIN 120", big).setPosition(20, 300);
    auto tagged = style(20, 0xf1e4c8);
    tagged.colourTags = true;
    tagged.markStrokeColour = 0x000000;
    tagged.markStrokeWidth = 2;
    root.add<gfx::Text>(m, "Deals <#ff5a36>fire</#ff5a36> and <#5ab0ff>ice</#5ab0ff>", tagged).setPosition(20, 350);
    auto faded = style(26, 0xffe9a8, 700, "Bungee");
    faded.fade = 0xc0602a;
    root.add<gfx::Text>(m, "BOUNTY", faded).setPosition(220, 300);
    auto glowing = style(22, 0xffffff, 700);
    glowing.shadow = gfx::TextShadow{0xffc040, 1, 6, {0, 0}};
    root.add<gfx::Text>(m, "Lucky!", glowing).setPosition(240, 350);
    auto wrapped = style(16, 0xfff7e4);
    wrapped.wrapWidth = 170;
    wrapped.align = gfx::TextAlign::Center;
    root.add<gfx::Text>(m, "A longer line of words that wraps at its width and centres each line.", wrapped).setPosition(20, 390);

    // Bitmap text from a baked face, tinted.
    auto faceStyle = style(28, 0xffffff, 700, "Bungee");
    // The stroke has to be set before the face is asked for, since the face is chosen by the whole
    // style. The fill is white so that the tint below decides its colour.
    faceStyle.strokeColour = 0x2b2a29;
    faceStyle.strokeWidth = 3;
    auto& figures = root.add<gfx::BitmapText>(r.faces().face(faceStyle), "+ 1,250 x3");
    figures.setTint(0xffd24a);
    figures.setPosition(220, 400);

    // A mask: two pictures seen through a circle.
    auto& window = root.add<gfx::Node>();
    window.setPosition(20, 480);
    window.add<gfx::Sprite>(view::getPicture("symbol-six-shooter")).setSize(gfx::Size{110, 110});
    // The mask is a child of the node it masks, so it shares that node's coordinates and lifetime.
    // Its centre (55, 55) is the middle of the 110 px picture, and the radius of 45 cuts 10 px off
    // at each side.
    auto& hole = window.add<gfx::Graphics>();
    hole.circle(55, 55, 45).fill({0xffffff});
    window.setMask(&hole);

    // Filters: blur, grey, sepia, silhouette, glow, drop shadow, ink outline.
    struct Filtered {
        gfx::Filter filter;
        float x, y;
    };
    // Columns 80 px and rows 90 px apart leave 16 and 26 px between the 64 px pictures, room for
    // the glow and the shadow to spread.
    const Filtered filtered[] = {
        {gfx::Filter::blur(4), 150, 480},
        {gfx::Filter::colourMatrix(gfx::grayscaleMatrix(1)), 230, 480},
        {gfx::Filter::colourMatrix(gfx::sepiaMatrix(1)), 310, 480},
        {gfx::Filter::colourMatrix(gfx::silhouetteMatrix(0x2b2a29)), 150, 570},
        {gfx::Filter::glow(0xffd24a, 8, 2), 230, 570},
        {gfx::Filter::dropShadow(0x000000, 0.7f, 4, {5, 5}), 310, 570},
        {gfx::Filter::inkOutline(0xffffff), 150, 660},
    };
    for (const Filtered& f : filtered) {
        auto& holder = root.add<gfx::Node>();
        holder.setPosition(f.x, f.y);
        holder.add<gfx::Sprite>(view::getPicture("symbol-dust")).setSize(gfx::Size{64, 64});
        holder.setFilters({f.filter});
    }

    // A cached group: a drawing and words drawn once into a texture.
    auto& cached = root.add<gfx::Node>();
    cached.setPosition(20, 640);
    auto& card = cached.add<gfx::Graphics>();
    card.roundRect(0, 0, 110, 150, 10).fill({0xf1e4c8}).stroke({2, 0x6b3a22});
    cached.add<gfx::Text>(m, "WANTED", style(22, 0x6b3a22, 700, "Bungee")).setPosition(8, 10);
    auto& face = cached.add<gfx::Sprite>(view::getPicture("symbol-dust"));
    face.setSize(gfx::Size{64, 64});
    // Centred across the card: 23 + 64 + 23 = 110.
    face.setPosition(23, 50);
    cached.setCached(true);
    cached.setRotation(-0.05f);
    r.input();
}

// The benchmark's frame: sprites from several pages moving every frame, and a hundred text nodes.
struct Bench {
    // Borrowed pointers: the nodes belong to the "bench" root and die when freshRoot replaces it.
    std::vector<gfx::Sprite*> sprites;
    std::vector<gfx::Text*> texts;
    // Steps since the last build. It is the motion's only clock, so two runs with the same counts
    // go through the same positions.
    int frame = 0;
};
Bench bench;

void buildBench(int sprites, int texts, bool grouped) {
    view::Renderer& r = *view::renderer();
    gfx::Node& root = freshRoot("bench");
    // The old sprites were destroyed with the old root just above; without this reset benchStep
    // would write through dangling pointers.
    bench = {};
    const char* names[] = {"symbol-six-shooter", "symbol-dust", "symbol-bar", "symbol-diamond", "ui-coin", "outlaw-sloth-full"};
    for (int i = 0; i < sprites; ++i) {
        // Grouped puts equal pictures next to each other, ungrouped changes picture at each
        // sprite, which shows what batching gains. With 12 sprites, grouped picks 0,0,1,1 up to
        // 5,5 and ungrouped 0 to 5 twice. As i stays below the count, the index never passes 5.
        auto& s = root.add<gfx::Sprite>(view::getPicture(names[grouped ? i * 6 / std::max(1, sprites) : i % 6]));
        s.setSize(gfx::Size{24, 24});
        s.setAnchor({0.5f, 0.5f});
        bench.sprites.push_back(&s);
    }
    for (int i = 0; i < texts; ++i) {
        auto& t = root.add<gfx::Text>(r.measurer(), "Coins " + std::to_string(i), style(14, 0xfff7e4));
        // Four columns; the integer division gives the row. Text 5 is in column 1, row 1, at (105,
        // 42).
        t.setPosition(10 + (i % 4) * 95.0f, 10 + (i / 4) * 32.0f);
        bench.texts.push_back(&t);
    }
}

// Moves the sprites by a fixed 0.016 s a step, not by the time that really passed, so a slow
// machine draws the same frames as a fast one. The texts stay where they were built.
void benchStep() {
    ++bench.frame;
    const float t = bench.frame * 0.016f;
    for (std::size_t i = 0; i < bench.sprites.size(); ++i) {
        float k = static_cast<float>(i);
        // Swings about (195, 422), the middle of a 390 x 844 board, with x from 25 to 365 and y
        // from 42 to 802. The offset by k spreads the sprites along the path.
        bench.sprites[i]->setPosition(195 + 170 * std::sin(t + k * 0.37f), 422 + 380 * std::cos(t * 0.7f + k * 0.11f));
        bench.sprites[i]->setRotation(t + k);
    }
}

// The lambda runs while statics are initialised, which registers the calls without anyone naming
// this code. The renderer is therefore looked up inside each handler, when the page calls it.
const bool registered = [] {
    platform::exposeToPage("renderer-scene", [](const std::string& arg) {
        if (!view::renderer()) return std::string("error: no renderer");
        json j = json::parse(arg, nullptr, false);
        // With exceptions turned off, bad JSON parses to a discarded value, which is not an object
        // either, so this one test catches both.
        if (!j.is_object()) return std::string("error: the scene facts are a JSON object");
        view::SceneFacts f;
        f.scene = j.value("scene", std::string("title"));
        f.wallOrRuns = j.value("wallOrRuns", false);
        f.fightWaiting = j.value("fightWaiting", false);
        f.batterySaver = j.value("batterySaver", false);
        view::renderer()->setScene(f);
        return std::string("ok");
    });
    platform::exposeToPage("renderer-test-scene", [](const std::string&) {
        if (!view::renderer()) return std::string("error: no renderer");
        buildTestScene();
        return std::string("ok");
    });
    // A frame that throws once, for the test that the page reports it and keeps drawing.
    platform::exposeToPage("renderer-frame-fault", [](const std::string&) {
        if (!view::renderer()) return std::string("error: no renderer");
        // Shared, so that copies of the callback see the same flag. It is set before the throw;
        // otherwise the next frame would throw again.
        auto thrown = std::make_shared<bool>(false);
        view::onFrame([thrown](double) -> bool {
            if (*thrown) return false;
            *thrown = true;
            throw std::runtime_error("a test's frame callback threw");
        });
        view::renderer()->input();
        return std::string("ok");
    });
    platform::exposeToPage("renderer-later-sprite", [](const std::string& name) {
        if (!view::renderer()) return std::string("error: no renderer");
        gfx::Node& root = freshRoot("later-sprite");
        auto& s = root.add<gfx::Sprite>(view::getPicture(name));
        s.setSize(gfx::Size{390, 422});
        view::renderer()->input();
        // Tells how the picture stands at this moment, without waiting for it. Calling again with
        // the same name replaces the sprite and asks anew.
        return std::string(s.picture().loaded() ? "loaded" : "waiting");
    });
    platform::exposeToPage("renderer-bench", [](const std::string& arg) {
        if (!view::renderer()) return std::string("error: no renderer");
        json j = json::parse(arg, nullptr, false);
        if (!j.is_object()) return std::string("error: the bench is a JSON object");
        // At least one frame, so that the median and p90 below have an element to read.
        int frames = std::clamp(j.value("frames", 300), 1, 5000);
        buildBench(std::clamp(j.value("sprites", 2000), 0, 20000), std::clamp(j.value("texts", 100), 0, 2000), j.value("grouped", false));
        view::Renderer& r = *view::renderer();
        r.drawNow();  // the first frame draws the words into their textures
        using Clock = std::chrono::steady_clock;
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            // Times the moves and the draw together; the build and the first draw stay outside the
            // figures.
            auto start = Clock::now();
            benchStep();
            r.drawNow();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        // Sorted so that a position is a percentile: of 300 frames the median is entry 150 and p90
        // entry 270; with a single frame both are entry 0.
        std::sort(ms.begin(), ms.end());
        json out{{"frames", frames}, {"medianMs", ms[ms.size() / 2]}, {"p90Ms", ms[ms.size() * 9 / 10]},
                 {"quads", r.backend().stats().quads}, {"batches", r.backend().stats().batches}, {"renderer", r.gpu().name()}};
        return out.dump();
    });
    return true;
}();

}  // namespace
