// The screen host: every screen's document and sheet compile together, each screen is drawn by the
// controller's drawing pass, and a scene change holds the screens still.
#include "src/screens/screens.h"

#include <gtest/gtest.h>

#include "src/gfx/test_support.h"
#include "src/screens/elements.h"
#include "src/state/controller_testing.h"

namespace screens {
namespace {

struct HostFixture {
    state::testing::Harness h;
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    std::unique_ptr<ScreenHost> host;

    HostFixture() {
        book.pageLoaded(0, 7);
        engine::Options o;
        o.measurer = &measurer;
        o.texture = [this](std::string_view name) { return book.find(name); };
        host = std::make_unique<ScreenHost>(stage, Context{*rules::tables().content, h.controller}, o);
    }
};

TEST(Screens, EveryScreenHasItsFilesAndTheyCompile) {
    for (const ScreenSpec& spec : screenList()) {
        std::string kdl = std::string(spec.document) + ".kdl", css = std::string(spec.document) + ".css";
        EXPECT_TRUE(embeddedFile(kdl)) << kdl;
        EXPECT_TRUE(embeddedFile(css)) << css;
        EXPECT_TRUE(spec.build) << spec.document;
        if (!spec.family.empty()) EXPECT_TRUE(embeddedFile(std::string(spec.family) + ".css")) << spec.family;
    }
    EXPECT_TRUE(embeddedFile("shared.css"));
    EXPECT_FALSE(embeddedFile("nowhere.kdl"));
    // The shared sheet comes first, so a screen's own rules win ties.
    std::string sheet = screenSheet("hud");
    EXPECT_EQ(sheet.find(std::string(*embeddedFile("shared.css"))), 0u);
    EXPECT_NE(sheet.find(std::string(*embeddedFile("hud.css"))), std::string::npos);

    HostFixture f;  // compiles every document with its sheet
    EXPECT_TRUE(f.h.controller.drawIfDue());
    EXPECT_FALSE(f.h.controller.drawIfDue()) << "nothing changed, so no second pass";
    for (const ScreenSpec& spec : screenList()) EXPECT_NE(f.host->view(spec.id), nullptr);
}

TEST(Screens, TheDrawingPassFollowsTheStores) {
    HostFixture f;
    f.h.controller.drawIfDue();
    f.host->tick(0.016);
    f.h.tutor();
    f.h.call("newGame");
    EXPECT_TRUE(f.h.controller.drawDue()) << "a store change asks for a pass";
    EXPECT_TRUE(f.h.controller.drawIfDue());
    f.h.controller.sceneChanging(true);
    f.h.call("openSettings");
    EXPECT_FALSE(f.h.controller.drawIfDue()) << "a scene change under way holds the pass";
    EXPECT_TRUE(f.h.controller.drawDue());
    f.h.controller.sceneChanging(false);
    EXPECT_FALSE(f.h.controller.drawDue()) << "the held pass runs as the change ends";
}

}  // namespace
}  // namespace screens
