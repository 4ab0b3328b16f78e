// The scene changer on a renderer with a recording device: a change readies its new scene while the
// screen is covered and opens only once that is done, a retargeted change waits for its newest scene,
// the music comes in as the church opens, an instant change readies and shows at once, and the cover
// sits under the place's cards on the way to the map.
#include "src/view/scenes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/view/renderer.h"
#include "src/view/test_gpu.h"

namespace view {
namespace {

struct RecordedMusic final : SceneMusic {
    std::vector<std::string> calls;
    void takeOut(double seconds) override { calls.push_back(fmt::format("out {:g}", seconds)); }
    void bringIn(double seconds) override { calls.push_back(fmt::format("in {:g}", seconds)); }
};

struct Changer {
    Renderer renderer{std::make_unique<testing::TestGpu>(), RendererOptions{}, nullptr};
    RecordedMusic music;
    // Each prepare asked for, with its answer still to give.
    std::vector<std::pair<std::string, std::function<void(bool)>>> prepares;
    std::vector<std::string> shown;
    std::unique_ptr<SceneDirector> director;

    explicit Changer(std::string first) {
        SceneDirectorParts parts{renderer, SceneChangeSheet::shipped(), &music, {}, {}, {}};
        parts.prepare = [this](const std::string& scene, std::function<void(bool)> done) {
            prepares.emplace_back(scene, std::move(done));
        };
        parts.shown = [this](const std::string& scene) { shown.push_back(scene); };
        director = std::make_unique<SceneDirector>(std::move(parts), std::move(first));
    }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) renderer.clock().frame(0.02);
    }
    ChangePhase phase() const { return director->phase(); }
    // Asks for a change and plays it into its hold, where the new scene is being readied.
    void heldReadying(const std::string& to) {
        director->sceneIs(to, false);
        frames(0.7);
        ASSERT_EQ(prepares.size(), 1u);
        EXPECT_EQ(prepares[0].first, to);
        EXPECT_EQ(phase(), ChangePhase::hold);
    }
};

TEST(SceneDirector, AChangeOpensOnlyOnceItsNewSceneIsReadied) {
    Changer c("map");
    c.director->sceneIs("fight", false);
    c.frames(0.1);
    EXPECT_EQ(c.phase(), ChangePhase::out) << "the iris shuts on the duel first";
    EXPECT_TRUE(c.prepares.empty()) << "nothing of the fight is readied while the map still shows";

    // Covered, the fight's art and screens are readied; the hold lasts as long as that takes.
    c.frames(0.6);
    ASSERT_EQ(c.prepares.size(), 1u);
    EXPECT_EQ(c.prepares[0].first, "fight");
    EXPECT_EQ(c.renderer.scene().scene, "fight") << "the renderer loads the fight's art";
    c.frames(5);
    EXPECT_EQ(c.phase(), ChangePhase::hold);
    EXPECT_TRUE(c.director->isCovered());

    // A failed prepare is tried again; the next one that works lets the change go on.
    c.prepares[0].second(false);
    c.frames(0.1);
    ASSERT_EQ(c.prepares.size(), 2u);
    EXPECT_EQ(c.phase(), ChangePhase::hold);
    c.prepares[1].second(true);
    c.frames(0.25);
    EXPECT_EQ(c.phase(), ChangePhase::in);
    EXPECT_TRUE(c.shown.empty());
    c.frames(0.6);
    EXPECT_EQ(c.phase(), ChangePhase::none);
    EXPECT_EQ(c.shown, std::vector<std::string>{"fight"});
    EXPECT_EQ(c.director->changesEnded(), 1);
}

TEST(SceneDirector, ARetargetedChangeWaitsForItsNewestScene) {
    Changer c("gunslinger");
    c.heldReadying("church");

    // Still covered, the run moves on: the church's late answer no longer opens the change.
    c.director->sceneIs("map", false);
    c.frames(0.05);
    c.prepares[0].second(true);
    c.frames(1);
    EXPECT_EQ(c.phase(), ChangePhase::hold);
    ASSERT_EQ(c.prepares.size(), 2u);
    EXPECT_EQ(c.prepares[1].first, "map");
    c.prepares[1].second(true);
    c.frames(3);
    EXPECT_EQ(c.phase(), ChangePhase::none);
    EXPECT_EQ(c.director->current(), "map");
    EXPECT_EQ(c.shown, std::vector<std::string>{"map"});
    EXPECT_EQ(c.director->changesInterrupted(), 0);
}

TEST(SceneDirector, TheChurchsMusicComesInAsItsSceneOpens) {
    Changer c("gunslinger");
    c.heldReadying("church");
    c.prepares[0].second(true);
    c.frames(0.15);
    ASSERT_EQ(c.phase(), ChangePhase::in);
    EXPECT_EQ(c.music.calls, (std::vector<std::string>{"out 0.45", "in 0"}));
    c.frames(1);
    EXPECT_EQ(c.phase(), ChangePhase::none);
    EXPECT_EQ(c.music.calls.size(), 2u) << "brought in once";
    EXPECT_EQ(c.shown, std::vector<std::string>{"church"});
}

TEST(SceneDirector, AnInstantChangeReadiesAndShowsTheSceneAtOnce) {
    Changer c("church");
    c.director->sceneIs("prizes", false);
    c.frames(0.02);
    EXPECT_EQ(c.phase(), ChangePhase::none);
    ASSERT_EQ(c.prepares.size(), 1u);
    EXPECT_EQ(c.prepares[0].first, "prizes");
    EXPECT_EQ(c.shown, std::vector<std::string>{"prizes"});
    EXPECT_EQ(c.renderer.scene().scene, "prizes");
}

TEST(SceneDirector, TheIrisIntoTheMapSitsUnderThePlacesCards) {
    Changer c("place");
    gfx::Stage& stage = c.renderer.stage();
    auto coverIn = [&](gfx::Layer layer) {
        for (const auto& child : stage.layer(layer).children())
            if (child->label() == "scene-change") return true;
        return false;
    };
    c.director->sceneIs("map", false);
    c.frames(0.02);
    ASSERT_EQ(c.phase(), ChangePhase::hold);
    EXPECT_TRUE(coverIn(gfx::Layer::ui));
    EXPECT_FALSE(coverIn(gfx::Layer::cover));
    c.prepares.at(0).second(true);
    c.frames(1);
    ASSERT_EQ(c.phase(), ChangePhase::none);

    // Any other change covers everything again.
    c.director->sceneIs("fight", false);
    c.frames(0.02);
    EXPECT_TRUE(coverIn(gfx::Layer::cover));
    EXPECT_FALSE(coverIn(gfx::Layer::ui));
}

}  // namespace
}  // namespace view
