// The coach: which practice step shows at each moment of the practice fight, the card's words and
// its taps, where the card stands against what the step points at on windows of several sizes, and
// the guide drawn over the fight (the dim round the target, the finger on the line to swipe).
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "decl/engine/testing.h"
#include "src/gfx/test_support.h"
#include "src/rules/bot.h"
#include "src/screens/church_testing.h"

namespace screens::testing {
namespace {

using rules::Phase;

// Plays the practice fight through the controller and checks what coachScreen builds from the
// store and the view after each move. Practice holds the harness and the moves; StagedPractice
// adds a stage, a screen host and a recording backend, so placed boxes and drawn lines can be read
// as well. The view's coach field holds an index into the content's steps, so the helpers turn ids
// into indexes and back. A spin comes before a line and a line before firing, and on the stage a
// frame must follow a change before marks or drawings are read.
const content::Content& practiceContent() { return *rules::tables().content; }

// The linear search gives the first match. An unknown id records a failure but does not stop the
// test, so the caller still receives -1.
int stepIndex(std::string_view id) {
    const auto& steps = practiceContent().steps;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].id == id) return static_cast<int>(i);
    ADD_FAILURE() << "no step " << id;
    return -1;
}

// The practice fight of a player who has not been through it, played by the controller's operations.
struct Practice {
    state::testing::Harness h;
    // Built from the controller inside h, so h must stay declared above it: members are
    // initialised in the order they are declared.
    Context context{practiceContent(), h.controller};

    Practice() { h.controller.newGame(); }

    std::optional<engine::Descriptor> draw() const { return coachScreen(context, h.store.get(), h.view.get()); }
    // The id of the step the coach shows; empty when it shows nothing.
    std::string shown() const {
        auto d = draw();
        if (!d) return "";
        std::string key = text(*d, "step");
        // Parses the number after the first colon, so a key ending in ":7" gives step 7. With no
        // colon, npos + 1 wraps to 0 and the whole key is parsed; std::stoi throws if that is no
        // number.
        int index = std::stoi(key.substr(key.find(':') + 1));
        return practiceContent().steps[static_cast<std::size_t>(index)].id;
    }
    void view(const std::function<void(state::ViewState&)>& change) { h.view.update(change); }
    // Writes the index straight into the view without playing up to that moment. What then shows
    // is still decided from the run, so shown() may give a later step or nothing.
    void coachAt(std::string_view id) {
        int i = stepIndex(id);
        view([i](state::ViewState& v) { v.coach = i; });
    }
    // The player taps through every "tap" step the coach shows now.
    void tapThrough() {
        // The bound ends the loop if a step never gives way. Normally it stops earlier, at a step
        // that waits on a spin, a line or a shot, or when no step shows.
        for (int i = 0; i < 40; ++i) {
            auto step = state::coachStep(context.content, h.store.get(), h.v());
            if (!step) return;
            const content::StepDef& def = context.content.steps[static_cast<std::size_t>(*step)];
            // A tap does not stand in for a cut: a dust symbol is buried instead, and the next
            // pass asks afresh which step shows.
            if (def.wait == "cut") {
                cutDust();
                continue;
            }
            if (def.wait != "tap") return;
            h.controller.coachNext(*step);
            // The strongbox the clown hands over is opened at once.
            if (def.gift) h.controller.takePracticeGift(*def.gift);
        }
    }
    // Settling after the spin matters, because the coach shows nothing while the reveal is still
    // running.
    void spin() {
        tapThrough();
        h.controller.spinView();
        h.settle();
    }
    // Finds the script entry for the number of spins taken and turns its rows, counted from 1,
    // into cell indexes that run reel by reel. With 3 rows, a line of 2, 2, 2 becomes 0+2-1,
    // 3+2-1, 6+2-1, which is 1, 4, 7. A spin without an entry gives an empty path.
    rules::Path scripted() const {
        const rules::Run& run = h.run();
        for (const content::SpinDef& s : context.content.spins) {
            if (s.n != run.spins) continue;
            rules::Path path;
            for (int reel = 0; reel < run.reels; ++reel) path.push_back(reel * run.rows + s.line[static_cast<std::size_t>(reel)] - 1);
            return path;
        }
        return {};
    }
    // The line the script asks for, or the greedy one once the script has run out.
    rules::Path line() const {
        rules::Path path = scripted();
        if (!path.empty()) return path;
        // Past the script any playable line will do to keep the fight going; the last fallback
        // relies on at least one legal line existing.
        if (auto greedy = rules::greedyLine(h.run())) return *greedy;
        return rules::legalLines(h.run()).front();
    }
    // Taps are cleared both before and after the line is set, since a tap step may stand at either
    // moment, and the shot is settled so the next move starts from a finished one.
    void fire() {
        tapThrough();
        h.controller.setLine(line());
        tapThrough();
        h.controller.fireView();
        h.settle();
    }
    void takeKnife() { h.controller.takePracticeGift("bowie-knife"); }
    void cutDust() {
        const rules::Bag& bag = *h.run().bag;
        auto dust = std::find_if(bag.begin(), bag.end(), [](const rules::SymbolInstance& s) { return s.kind() == "dust"; });
        // The assertion guards the dereference below. It leaves this helper only, so the calling
        // test carries on after the failure.
        ASSERT_NE(dust, bag.end());
        h.controller.bury(dust->uid, false);
    }
};

TEST(Coach, EachMomentOfThePracticeShowsItsStep) {
    struct Case {
        const char* name;
        std::function<void(Practice&)> play;
        std::string step;  // empty: nothing shows
    };
    const Case cases[] = {
        {"the practice opens on the welcome", [](Practice&) {}, "welcome"},
        {"past the tap steps, the lever", [](Practice& p) { p.coachAt("spin"); }, "spin"},
        {"after the first spin, the swipe", [](Practice& p) { p.spin(); }, "swipe"},
        {"a line half drawn is still the swipe", [](Practice& p) {
             // One cell is not yet a legal line, so the coach must not move on to FIRE.
             p.spin();
             p.h.controller.setLine({p.scripted().front()});
         }, "swipe"},
        {"once the line is legal the swipe is passed over for FIRE", [](Practice& p) {
             p.spin();
             p.h.controller.setLine(p.scripted());
         }, "fire"},
        {"a step left at an earlier moment is passed over", [](Practice& p) {
             // The shot has already been fired when the index is put back to the fire step, so the
             // coach has to look forward to the first step that fits the present moment.
             p.spin();
             p.fire();
             p.coachAt("fire");
         }, "ricochet"},
        {"a step of a later moment shows nothing yet", [](Practice& p) { p.coachAt("ricochet"); }, ""},
        {"nothing while the spin is revealed", [](Practice& p) {
             // Spinning without settling leaves the reveal unfinished, which is the state this
             // case needs.
             p.tapThrough();
             p.h.controller.spinView();
         }, ""},
        {"nothing while a panel is up", [](Practice& p) { p.view([](state::ViewState& v) { v.panel = state::Panel::Bag; }); }, ""},
        {"nothing while a prize is opened", [](Practice& p) { p.view([](state::ViewState& v) { v.unboxing = "gift"; }); }, ""},
        {"the cut is passed over while no removals are left", [](Practice& p) {
             for (int i = 0; i < 3; ++i) {
                 p.spin();
                 p.fire();
             }
             p.coachAt("cut");
         }, "cut-done"},
        {"with the knife's two cuts the cut step holds", [](Practice& p) {
             for (int i = 0; i < 3; ++i) {
                 p.spin();
                 p.fire();
             }
             p.coachAt("knife");
             // The gift supplies the removals that the case above lacks; with them the same index
             // stays on the cut instead of moving to cut-done.
             p.takeKnife();
             p.coachAt("cut");
         }, "cut"},
        {"the cans fallen: the church step", [](Practice& p) {
             // Plays until the enemy has no health left. The cap of 12 rounds keeps a fight that
             // cannot be won from looping for ever, and the step check then fails.
             for (int i = 0; i < 12 && p.h.run().fight->hp > 0; ++i) {
                 p.spin();
                 p.fire();
             }
         }, "church"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new practice for each case keeps one case's spins and view changes out of the next.
        Practice p;
        c.play(p);
        EXPECT_EQ(p.shown(), c.step);
    }
}

TEST(Coach, ARealRunHasNoCoach) {
    Opening o;
    o.h.call("rideAs", {"cowboy"});
    EXPECT_FALSE(coachScreen(o.context, o.h.store.get(), o.h.v()));
}

TEST(Coach, TheCardTypesThenGoesOnAndSkipsThePractice) {
    Practice p;
    auto d = p.draw();
    ASSERT_TRUE(d);
    EXPECT_EQ(text(*d, "classes"), "mark-center");
    EXPECT_EQ(text(*d, "target"), "");
    EXPECT_TRUE(d->bindings.find("dim")->truthy());
    EXPECT_TRUE(d->bindings.find("catches")->truthy());
    const engine::Descriptor* card = all(*d, "coach-speech").at(0);
    EXPECT_EQ(text(*card, "speaker"), "RODEO CLOWN");
    EXPECT_EQ(text(*card, "portrait"), "townsfolk-rodeo-clown");
    EXPECT_EQ(text(*card, "shown"), "") << "nothing typed yet";
    EXPECT_EQ(text(*card, "guidance"), "TAP TO SKIP");
    EXPECT_FALSE(card->bindings.find("actionable")->truthy());

    // A tap while it types shows it whole; the next goes on to the next step.
    press(d, "advance");
    d = p.draw();
    card = all(*d, "coach-speech").at(0);
    EXPECT_EQ(text(*card, "shown"), text(*card, "text"));
    EXPECT_EQ(text(*card, "guidance"), "");
    EXPECT_EQ(text(*card, "hint"), "GO ON");
    EXPECT_TRUE(card->bindings.find("actionable")->truthy());
    EXPECT_EQ(p.shown(), "welcome");
    press(card, "next");
    EXPECT_EQ(p.shown(), "coins");
    d = p.draw();
    EXPECT_EQ(text(*d, "target"), "coach-coins");

    // The lever waits on the game: no catcher, no dim, no button.
    p.coachAt("spin");
    d = p.draw();
    EXPECT_EQ(text(*d, "target"), "coach-spin");
    EXPECT_FALSE(d->bindings.find("catches")->truthy());
    EXPECT_FALSE(d->bindings.find("dim")->truthy());
    p.view([&](state::ViewState& v) { v.speech = state::SpeechView{text(*d, "step"), 1000}; });
    card = all(*p.draw(), "coach-speech").at(0);
    EXPECT_FALSE(card->bindings.find("actionable")->truthy());

    // Skipping must both end the practice in the run and set the tutored flag in the meta; after
    // that no card is built at all.
    press(p.draw(), "skip");
    EXPECT_FALSE(p.h.run().practice);
    EXPECT_TRUE(p.h.store.get().meta->tutored);
    EXPECT_FALSE(p.draw());
}

TEST(Coach, TheLineStepTracesTheScriptedLineThroughTheSlots) {
    Practice p;
    p.spin();
    // Where the scene placed the cabinet: a 3 by 3 machine at (20, 200), 350 wide.
    p.view([](state::ViewState& v) { v.machineAt = std::array<double, 4>{20, 200, 350, 350}; });
    auto d = p.draw();
    ASSERT_TRUE(d);
    EXPECT_EQ(p.shown(), "swipe");
    EXPECT_EQ(text(*d, "target"), "machine");
    EXPECT_EQ(text(*d, "classes"), "mark-reels");
    // The first spin's line is the middle row: three points at one height, left to right.
    std::string path = text(*d, "path");
    float x[3], y[3];
    // All six numbers must be read before the arrays are used, as they start uninitialised; a path
    // with fewer than three points stops the test here.
    ASSERT_EQ(std::sscanf(path.c_str(), "%f,%f %f,%f %f,%f", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2]), 6) << path;
    EXPECT_FLOAT_EQ(y[0], y[1]);
    EXPECT_FLOAT_EQ(y[1], y[2]);
    // The cabinet starts at x 20 and is 350 wide, so its centre is 20 + 175 = 195; in the same way
    // the middle row lies at 200 + 175 = 375.
    EXPECT_NEAR(x[1], 20 + 175, 0.1) << "the middle reel's centre is the cabinet's";
    EXPECT_NEAR(y[1], 200 + 175, 0.1) << "the middle row of a square cabinet is its centre";
    EXPECT_LT(x[0], x[1]);
    EXPECT_LT(x[1], x[2]);
    // Without the cabinet on screen there is nothing to trace.
    p.view([](state::ViewState& v) { v.machineAt.reset(); });
    EXPECT_EQ(text(*p.draw(), "path"), "");
}

// ---- On a stage with the fight's screens ----

struct StagedPractice : Practice {
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    gfx::RecordingBackend backend;
    // Declared last so that it is destroyed first, while the stage, the book and the measurer it
    // was given still exist.
    std::unique_ptr<ScreenHost> host;

    StagedPractice(float width, float height) {
        engine::resize(stage, width, height);
        art.entries.emplace("ui-finger", gfx::PictureEntry{{96, 96}, 0, {0, 0, 192, 192}, 2});
        book.pageLoaded(0, 7);
        engine::Options o;
        o.measurer = &measurer;
        // The lambda holds this object's address, so the object must stay where it was built for
        // as long as the host lives.
        o.texture = [this](std::string_view name) { return book.find(name); };
        host = std::make_unique<ScreenHost>(stage, context, o);
        frame();
    }
    // The viewport is shared by the whole program, so the size is put back for the tests that run
    // afterwards.
    ~StagedPractice() { engine::resize(stage, 390, 844); }
    void frame() {
        // Three rounds, 0.15 seconds in all, let what one tick changes be drawn by a later one
        // before the single render is recorded.
        for (int i = 0; i < 3; ++i) {
            h.controller.drawIfDue();
            host->tick(0.05);
        }
        stage.render(backend);
    }
    std::vector<std::string> drawn(std::string_view label) const {
        std::vector<std::string> out;
        // The colon and space belong to the prefix, so a label does not also match a longer one
        // that begins with it.
        std::string prefix = std::string(label) + ": ";
        for (const auto& l : backend.lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

bool overlaps(const engine::MarkBox& a, const engine::MarkBox& b) {
    // The comparisons are strict, so boxes that merely touch do not overlap: one ending at x 10
    // and another starting at 10 give false.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(Coach, TheCardStandsClearOfWhatTheStepPointsAt) {
    struct Size {
        float w, h;
    };
    for (Size size : {Size{390, 844}, Size{1280, 720}, Size{360, 640}, Size{844, 390}}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.w, size.h));
        StagedPractice s(size.w, size.h);
        std::vector<std::string> seen;
        // Walks the practice step by step, measuring the card before making the move that step
        // waits for. The turn limit ends the walk if a step stays put.
        for (int turn = 0; turn < 60 && s.h.run().practice && s.h.run().spins < 4; ++turn) {
            s.frame();
            auto index = state::coachStep(s.context.content, s.h.store.get(), s.h.v());
            if (!index) break;
            const content::StepDef& step = s.context.content.steps[static_cast<std::size_t>(*index)];
            seen.push_back(step.id);
            SCOPED_TRACE(step.id);
            std::optional<engine::MarkBox> card = engine::findMark("coach-card");
            ASSERT_TRUE(card);
            engine::MarkBox screen{0, 0, engine::currentViewport().width, engine::currentViewport().height};
            EXPECT_GE(card->y, screen.y);
            EXPECT_LE(card->y + card->h, screen.h) << "the card fits the window";
            std::string target = text(*s.draw(), "target");
            if (!target.empty()) {
                std::optional<engine::MarkBox> box = engine::findMark(target);
                ASSERT_TRUE(box) << target;
                EXPECT_FALSE(overlaps(*card, *box)) << "the card covers " << target;
            }
            if (step.mark == "reels") {
                EXPECT_LT(card->y, 8 + 44) << "over the reels the card sits at the top, over SKIP PRACTICE";
            }
            // Each kind of wait gets its own move; a kind not listed here ends the walk for this
            // window.
            if (step.wait == "tap") s.h.controller.coachNext(*index);
            else if (step.wait == "spin") s.spin();
            else if (step.wait == "line") s.h.controller.setLine(s.scripted());
            else if (step.wait == "fire") s.fire();
            else break;
        }
        // Without this count, a walk that broke off at the first step would pass with hardly
        // anything measured.
        EXPECT_GE(seen.size(), 20u) << "the walk reached the later steps";
    }
}

TEST(Coach, TheGuideDimsRoundTheTargetAndTheFingerRunsTheLine) {
    StagedPractice s(390, 844);
    // A tap step pointing at the purse: the dim with its cut-out and the ring; no finger.
    s.coachAt("coins");
    s.frame();
    EXPECT_EQ(s.drawn("coach-dim").size(), 1u);

    EXPECT_EQ(s.drawn("coach-ring").size(), 1u);
    EXPECT_TRUE(s.drawn("coach-finger").empty());
    // The catcher takes a tap anywhere: the first completes the words, the next goes on.
    auto catcher = [&] {
        const engine::ViewportInfo& screen = engine::currentViewport();
        // Looks among the host's current targets for a coach target that covers the whole window,
        // and returns a copy. It is searched anew at each use because a frame may replace the
        // targets.
        for (engine::Target& t : s.host->targets())
            if (t.id.rfind("panel:coach", 0) == 0 && t.box.w >= screen.width && t.box.h >= screen.height)
                return std::optional<engine::Target>(t);
        return std::optional<engine::Target>();
    };
    ASSERT_TRUE(catcher());
    catcher()->tap();
    EXPECT_EQ(s.shown(), "coins");
    s.frame();
    catcher()->tap();
    EXPECT_EQ(s.shown(), "poster");

    // The swipe: no dim, no catcher (the reels take the swipe), and the finger on the line.
    s.spin();
    s.view([](state::ViewState& v) { v.machineAt = std::array<double, 4>{20, 200, 350, 350}; });
    s.frame();
    EXPECT_EQ(s.shown(), "swipe");
    EXPECT_TRUE(s.drawn("coach-dim").empty());
    EXPECT_FALSE(catcher());
    ASSERT_EQ(s.drawn("coach-finger").size(), 1u);
    std::string first = s.drawn("coach-finger")[0];
    // Only time passes between the two renders, so a changed finger line can come only from its
    // own motion.
    s.host->tick(0.3);
    s.stage.render(s.backend);
    ASSERT_EQ(s.drawn("coach-finger").size(), 1u);
    EXPECT_NE(s.drawn("coach-finger")[0], first) << "the finger moves along the line";
}

}  // namespace
}  // namespace screens::testing
