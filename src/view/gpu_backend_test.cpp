#include "src/view/gpu_backend.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "src/gfx/gfx.h"
#include "src/view/pictures.h"
#include "src/view/test_gpu.h"

namespace view {
namespace {

using testing::TestGpu;

constexpr AtlasPage PAGES[] = {{"atlas-boot-a.webp", 2, true, "chrome", 64, 64, {}}};
// On the 64 px wide page ui-b starts at x 16 and is 32 wide, which gives the u range 16/64 to
// 48/64 tested below.
constexpr AtlasFrame FRAMES[] = {{"ui-a", 0, 0, 0, 16, 16}, {"ui-b", 0, 16, 0, 32, 16}};
const AtlasSet SET{"1", PAGES, FRAMES};

// The device is declared before the backend because the backend keeps a reference to it: it has to
// be built first and destroyed last.
struct Backend : ::testing::Test {
    TestGpu gpu;
    GpuBackend backend{gpu};
    AtlasPictures source{SET};
    gfx::PictureBook book{source};
    gfx::Stage stage;
    std::unique_ptr<platform::TextMeasurer> measurer = platform::openTextMeasurer();

    Backend() {
        platform::GpuTexture page = gpu.createTexture();
        gpu.beginTarget(page, 64, 64);  // gives the page its size
        book.pageLoaded(0, page);
        backend.setScreen(2, 0);
    }
    // Clearing the record first leaves out the fixture's page setup and earlier frames, so the
    // result holds one render's calls.
    std::vector<std::string> frame() {
        gpu.calls.clear();
        stage.render(backend);
        return gpu.calls;
    }
    // Matches at position 0 alone, so counting "target" doesn't also count "untarget".
    long count(const std::vector<std::string>& calls, const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
};

// Fifty sprites plus the nine quads of one plaque make the 59 quads expected in a single batch.
TEST_F(Backend, SpritesAndPlaquesOfOnePageAreOneBatchInScreenPixels) {
    auto& ui = stage.layer(gfx::Layer::ui);
    for (int i = 0; i < 50; ++i) ui.add<gfx::Sprite>(book.get(i % 2 ? "ui-a" : "ui-b")).setPosition(i * 4.0f, 10);
    ui.add<gfx::NineSlice>(book.get("ui-b"), gfx::Insets{2, 2, 2, 2}, gfx::Size{40, 20});
    auto calls = frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "quads 1 x59", "end"}));
    EXPECT_EQ(backend.stats().batches, 1);
    // The first sprite: ui-b (16 x 8 design px at res 2) at 0,10, drawn at resolution 2.
    const platform::GpuQuad& q = gpu.lastQuads.front();
    // The left edge is 0 * 2 and the top 10 * 2 = 20; the far corner is 16 * 2 = 32 across and (10
    // + 8) * 2 = 36 down.
    EXPECT_FLOAT_EQ(q.x[0], 0);
    EXPECT_FLOAT_EQ(q.y[0], 20);
    EXPECT_FLOAT_EQ(q.x[2], 32);
    EXPECT_FLOAT_EQ(q.y[2], 36);
    EXPECT_FLOAT_EQ(q.u0, 16.0f / 64);
    EXPECT_FLOAT_EQ(q.u1, 48.0f / 64);
}

TEST_F(Backend, APictureWhosePageIsOutDrawsNothingUntilItIsIn) {
    auto& s = stage.layer(gfx::Layer::ui).add<gfx::Sprite>(book.get("ui-a"));
    book.pageUnloaded(0);
    EXPECT_EQ(count(frame(), "quads"), 0);
    platform::GpuTexture page = gpu.createTexture();
    gpu.beginTarget(page, 64, 64);
    book.pageLoaded(0, page);
    EXPECT_EQ(count(frame(), "quads"), 1);
    EXPECT_EQ(s.picture()->texture(), page);
}

TEST_F(Backend, TextAndDrawingsAreDrawnOnceUntilTheyChange) {
    auto& ui = stage.layer(gfx::Layer::ui);
    auto& label = ui.add<gfx::Text>(*measurer, "SPIN");
    auto& g = ui.add<gfx::Graphics>();
    g.roundRect(0, 0, 100, 40, 8).fill({0x2a2e5c}).stroke({2, 0xc98a2a});
    auto first = frame();
    EXPECT_EQ(count(first, "text"), 1);
    EXPECT_EQ(count(first, "path"), 1);
    auto again = frame();
    EXPECT_EQ(count(again, "text"), 0);
    EXPECT_EQ(count(again, "path"), 0);
    label.setText("FIRE");
    g.clear().circle(10, 10, 10).fill({0xffffff});
    auto changed = frame();
    EXPECT_EQ(count(changed, "text"), 1);
    EXPECT_EQ(count(changed, "path"), 1);
    // After a lost context they are drawn again.
    backend.forgetDrawings();
    auto restored = frame();
    EXPECT_EQ(count(restored, "text"), 1);
    EXPECT_EQ(count(restored, "path"), 1);
}

TEST_F(Backend, ADrawingMadeWhereADestroyedOneLayIsDrawnAfresh) {
    // A panel's background goes and a button's comes in the same pass; the allocator hands the
    // button's drawing the panel's memory, and the backend keeps its textures by node.
    auto& ui = stage.layer(gfx::Layer::ui);
    auto* panel = &ui.add<gfx::Graphics>();
    panel->roundRect(0, 0, 200, 120, 8).fill({0x2a2e5c});
    EXPECT_EQ(count(frame(), "path"), 1);
    const void* was = panel;
    ui.destroyChild(*panel);
    auto& button = ui.add<gfx::Graphics>();
    button.roundRect(0, 0, 80, 30, 4).fill({0xc98a2a});
    auto calls = frame();
    EXPECT_EQ(count(calls, "path"), 1) << (was == &button ? "at the panel's address" : "elsewhere");
    // Drawn at its own size (resolution 2, a pixel's margin), not the panel's.
    EXPECT_EQ(gpu.lastQuads.size(), 1u);
    EXPECT_FLOAT_EQ(gpu.lastQuads.front().x[2] - gpu.lastQuads.front().x[0], 164);
    // Drawn again just as it was (a restyle that changed nothing it shows): not drawn anew.
    button.clear().roundRect(0, 0, 80, 30, 4).fill({0xc98a2a});
    EXPECT_EQ(count(frame(), "path"), 0);
}

TEST_F(Backend, CachedBranchesDrawIntoATargetOnceThenAsOneQuad) {
    auto& panel = stage.layer(gfx::Layer::ui).add<gfx::Node>();
    panel.add<gfx::Sprite>(book.get("ui-a"));
    panel.add<gfx::Sprite>(book.get("ui-b")).setPosition(10, 0);
    panel.setCached(true);
    auto first = frame();
    EXPECT_EQ(count(first, "target"), 1);
    EXPECT_EQ(backend.stats().cachesDrawn, 1);
    panel.setPosition(30, 30);  // moving the cached node redraws nothing inside
    auto moved = frame();
    EXPECT_EQ(count(moved, "target"), 0);
    EXPECT_EQ(count(moved, "quads"), 1);
    // A change inside the cached branch, unlike moving its root, has to bring the target back.
    panel.child(0).setAlpha(0.5f);
    EXPECT_EQ(count(frame(), "target"), 1);
}

TEST_F(Backend, MasksAndFiltersGoThroughTargetsInOrder) {
    auto& holder = stage.layer(gfx::Layer::ui).add<gfx::Node>();
    holder.add<gfx::Sprite>(book.get("ui-b"));
    auto& shape = holder.add<gfx::Graphics>();
    shape.rect(0, 0, 8, 8).fill({0xffffff});
    holder.setMask(&shape);
    holder.setFilters({gfx::Filter::blur(4), gfx::Filter::colourMatrix(gfx::grayscaleMatrix(1))});
    auto calls = frame();
    std::vector<std::string> kinds;
    for (const auto& c : calls) kinds.push_back(c.substr(0, c.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"frame", "target", "target", "path", "quads", "untarget", "target", "quads",
                                               "untarget", "mask", "quads", "untarget", "filter", "filter", "quads", "end"}));
    // The blur's reach is in target pixels: 4 design px at resolution 2.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "filter 0 8"), calls.end());

    // An inverted mask goes the same way and tells the device to keep what the mask leaves out.
    holder.setMask(&shape, true);
    holder.setFilters({});
    auto inverted = frame();
    auto masked = std::find_if(inverted.begin(), inverted.end(), [](const std::string& c) { return c.rfind("mask ", 0) == 0; });
    ASSERT_NE(masked, inverted.end());
    EXPECT_NE(masked->find(" inverted"), std::string::npos) << *masked;
}

}  // namespace
}  // namespace view
