// The slot cabinet of the fight: its reels at rest, spinning and landing, the line picked by the
// pointer with the badges of what each symbol would do, and a fired line played out beat by beat.
// It reads the stores and the frame clock and reports back through controller operations only.
//
//   MachineScene machine({renderer, controller, sounds, mark});
//   machine.storesChanged();   // on every store change
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/gfx/gfx.h"
#include "src/state/controller.h"
#include "src/view/machine_fx.h"
#include "src/view/machine_reels.h"
#include "src/view/machine_timeline.h"
#include "src/view/renderer.h"

namespace view {

struct MachineParts {
    Renderer& renderer;
    state::Controller& controller;
    state::Sounds& sounds;
    // A mark's box in design px, when it is shown ("machine").
    std::function<std::optional<gfx::Rect>(std::string_view)> mark;
};

class MachineScene {
public:
    explicit MachineScene(MachineParts parts);
    ~MachineScene();
    MachineScene(const MachineScene&) = delete;
    MachineScene& operator=(const MachineScene&) = delete;

    void storesChanged();
    // What the page's test calls read: the cells' centres in screen px, the reveal under way.
    nlohmann::json facts() const;

private:
    struct Tile;
    struct Float;
    struct Swipe;
    enum class TabDoes : std::uint8_t { Hold, Nudge, Reroll };
    struct TabLook {
        std::string label;
        bool live = false, held = false;
        TabDoes does = TabDoes::Hold;
    };

    bool frame(double step);
    void rebuild();
    void place();
    void startReveal();
    void runBeat(const Beat& beat);
    void endReveal();
    void land(int reel);
    void drawReels();
    void drawTile(Tile& tile, const std::string& id, float blur, float lit, float drain);
    void drawLine();
    void drawGuide();
    void drawBadges();
    void drawDim(double step);
    void drawTrail();
    void drawVeils();
    void drawFx();
    bool stepGlint(double step);
    bool drawChargeRing(double step);
    gfx::Point onScreen(gfx::Point local) const;
    void flyCoins(gfx::Point from, int coins);
    bool stepCoins(double step);
    float tabMiddle() const;
    std::optional<int> tabAt(gfx::Point local) const;
    TabLook tabLook(int reel) const;
    void tapTab(int reel);
    bool drawTabs(double step);
    nlohmann::json tabFacts() const;
    nlohmann::json fitFacts() const;
    bool stepGhost(double step, std::optional<gfx::Rect> box, int lamps);
    void reworkMotions(const rules::Run& run, const std::vector<std::vector<StripEntry>>& before);
    nlohmann::json ringFacts() const;
    void drawGlint();
    void runRites(const Beat& beat);
    void puffCells(const std::vector<int>& cells);
    void emptyKissedReels();
    bool pressPeeks(int cell) const;
    std::string symbolKey(int cell) const;
    bool stepEffects(double step);
    void floatText(const std::string& text, gfx::Point at, gfx::Rgb colour, float size, int cell = -1);
    void cellEmptied(int cell);
    void pointerDown(gfx::PointerEvent& e);
    void pointerMove(gfx::PointerEvent& e);
    void pointerUp(gfx::PointerEvent& e, bool cancelled);
    void feed(int cell, bool dragging);
    bool picking() const;
    void hurry();

    MachineParts parts_;
    CabinetLook look_;
    SpinTimings timings_;
    MachineShape shape_{0, 0, false};
    CabinetFit fit_;
    std::optional<gfx::Rect> placedBox_;  // the HUD's box and the screen the cabinet was fitted to
    gfx::Size placedScreen_;
    bool shown_ = false;

    gfx::Node* root_ = nullptr;
    gfx::Node* shaker_ = nullptr;
    gfx::Graphics* cabinet_ = nullptr;
    gfx::Node* window_ = nullptr;
    gfx::Graphics* windowMask_ = nullptr;
    gfx::Graphics* dim_ = nullptr;
    gfx::Graphics* line_ = nullptr;
    gfx::Node* badges_ = nullptr;
    gfx::Node* floats_ = nullptr;
    std::vector<std::vector<std::unique_ptr<Tile>>> tiles_;  // per reel, rows + 1 slots

    std::vector<std::vector<StripEntry>> shown_cols_;
    std::vector<ReelMotion> reels_;
    std::vector<double> bounce_;
    std::vector<double> cellLight_;  // an act's glow, per cell
    std::vector<double> cellBreak_;  // a breaking cell's white flash, per cell
    std::vector<bool> cellGone_;
    std::vector<double> cellDim_;
    std::vector<double> cellRing_;   // a landed special symbol's gold ring, per cell
    std::vector<double> squash_;     // per reel
    std::vector<bool> kissEmptied_;  // the other cells of a kissed reel, gone in a puff
    Jolt jolt_;
    Bits bits_;
    SwipeTrail trail_;
    ViewRandom random_;
    gfx::Graphics* guide_ = nullptr;
    gfx::Graphics* veils_ = nullptr;
    gfx::Graphics* trailArt_ = nullptr;
    gfx::Graphics* fx_ = nullptr;
    std::vector<std::unique_ptr<Float>> floatList_;
    double shake_ = 0, clock_ = 0;
    int landedBonus_ = 0;
    // Idle life: the next glint's wait, and the one running (its cell, age, and whether it shines).
    double glintIn_ = -1, glintAge_ = 0;
    int glintCell_ = -1;
    bool glintShine_ = false;
    // The charge meter's lamps over the HUD's "charge-ring" mark, on the effects layer; the flare of
    // the lamp a "charged" beat lit, and what was drawn last.
    gfx::Graphics* ring_ = nullptr;
    double ringFlare_ = 0;
    int ringFlareLamp_ = -1;
    std::string ringDrawn_;
    // The reel tabs (when the trophy gives holds, nudges or rerolls): their pills and labels.
    gfx::Graphics* tabArt_ = nullptr;
    std::vector<gfx::Text*> tabs_;
    std::string tabsDrawn_;
    std::optional<int> tabPressed_;
    double heldPulse_ = 0;
    bool heldPulseShown_ = false;
    gfx::Graphics* coinArt_ = nullptr;  // on the effects layer, in design px
    CoinFlight coins_;
    gfx::Sprite* ghost_ = nullptr;
    double ghostAge_ = -1;
    const rules::Events* reworkSeen_ = nullptr;  // the events whose nudge, reroll or wild has played

    TimelinePlayer player_;
    bool revealing_ = false;
    bool spinning_ = false;
    bool playing_ = false;
    bool doneSent_ = false;
    rules::Path firedPath_;
    int linedUpTo_ = -1;  // how much of the fired line shows
    bool ritesSeen_ = false;  // the long last rites play once a run, and once for each outcome
    std::vector<std::string> ritesOutcomesSeen_;
    // The last rites under way: the board shows the dead grid until each cell is saved.
    bool rites_ = false;
    bool firedLineShown_ = false;
    double dusk_ = 0, duskWant_ = 0, ritesFlare_ = 0;
    // The bonus intro's darkness over the board, eased at a fixed rate towards what it wants.
    double bonusDark_ = 0, bonusDarkWant_ = 0, bonusDarkRate_ = 1;
    int ritesAim_ = -1;
    std::vector<std::vector<StripEntry>> ritesAfter_;
    rules::RunPtr revealedRun_;  // the run whose reveal played last
    rules::RunPtr badgeRun_;
    rules::Path badgeLine_;
    rules::Path lineShown_;
    bool lineDirty_ = true;

    std::unique_ptr<Swipe> swipe_;
    std::function<void()> stopFrames_;
    std::size_t hurryWatch_ = 0, newRunWatch_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace view
