/*
 * Shows a fight's reels on a cabinet and turns the run's recorded events into motion, sound and a
 * line picked by finger. storesChanged() follows the run and view state: it rebuilds the nodes for
 * a new shape, places them and starts a reveal. frame() then advances reels, timeline beats, fades
 * and drawings, and reports whether anything still moves. Beats change the shown columns and the
 * per-cell levels that the draw methods read, until the last beat settles the board and tells the
 * controller. Pointer handlers change the line through the controller, not directly.
 */
#include "src/view/machine.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/rules/rules.h"
#include "src/view/pictures.h"

namespace view {

namespace {

// REEL_SYMBOL_PX times SYMBOL_SHARE is the width of the art on a plate. SYMBOL_RAISE lifts it by a
// share of the cell's height, which leaves room at the foot for the WILD label and the badges.
constexpr float SYMBOL_SHARE = 0.94f, SYMBOL_RAISE = 0.07f;
// Decay rates are units lost per second from levels of 1 or less, so a level lasts its start
// divided by its rate: a bounce of 1 at 3.8 ends after about 0.26 s, a cell ring of 1 at 1.7 after
// about 0.59 s. A lower rate also keeps the scene asking for frames longer.
constexpr double BOUNCE_DECAY = 3.8, BOUNCE_PX = 10;
constexpr double SHAKE_DECAY = 1.6, SHAKE_MAX = 0.9;
// In design px per second, so 240: drawReels() compares it with how fast a reel's strip slides and
// shows the stretched symbols above it.
constexpr double BLUR_SPEED_PX = 0.15 * 1600;
constexpr double LIGHT_DECAY = 2.2, BREAK_FADE = 6;
constexpr float SWIPE_START_PX = 8;
constexpr float FLOAT_RISE_PX = 46;
constexpr double FLOAT_S = 1.1;
// Share of a cell's width either side of a reel's centre where the finger counts as being on that
// reel. pointerMove() applies it to whichever reel is nearest, not just the first.
constexpr float FIRST_REEL_REACH = 0.45f;
// Both are in rows, centre to centre. ROW_BEYOND is how far above the top row or below the bottom
// one the finger may stray while a line exists. ROW_STAY is how far it may drift from the last
// picked row and still keep that row on the next reel.
constexpr float ROW_BEYOND = 0.6f, ROW_STAY = 0.68f;
constexpr float DEFAULT_TOP_PX = 150, DEFAULT_FOOT_PX = 170;
constexpr double EXTEND_DIM = 0.45;
constexpr gfx::Rgb LINE_COLOUR = 0xffc640;
constexpr double SQUASH_DECAY = 3.2, RING_DECAY = 1.7, FLARE_DECAY = 1.6;
constexpr double PRESS_PEEK_S = 0.45;
constexpr double DUSK_RATE = 5;
constexpr float RING_GROW_PX = 16;
constexpr double TEASE_HIT_SHAKE = 0.25, JOLT_LAND_PX = 6;
constexpr float FACE_DOWN_INSET = 7;
// Idle life: a glint every few seconds between spins; specials also get a shine sweeping across.
constexpr double IDLE_GLINT_MIN_S = 3, IDLE_GLINT_MAX_S = 7, GLINT_STAR_S = 0.6, GLINT_SHINE_S = 0.7;
// The charge ring: lamps along an arc over the coin, in the mark's own 106 px.
constexpr double RING_MARK_PX = 106, RING_RADIUS_PX = 49, RING_FROM = 0.985, RING_SPAN = 1.03, RING_GAP = 0.075;
constexpr double RING_RIM_PX = 11, RING_CORE_PX = 6.5, RING_PULSE = 7, RING_FLARE_DECAY = 1.6;
const char* const FACE_DOWN = "\x02";  // a blinded reel's cell: shown face down

// Colours come from the page's CSS tokens, so a theme can change them; the fallback is used when
// the token has no colour.
gfx::Rgb colour(std::string_view tokenName, gfx::Rgb fallback) {
    css::Color c = css::token(tokenName);
    return c == css::NO_COLOR ? fallback : static_cast<gfx::Rgb>(c);
}

// A wild is coloured as a wild whatever its suit. An unknown suit falls back to the reel's shade,
// the same colour a missing definition gets.
gfx::Rgb tileColour(const content::SymbolDef* def) {
    if (!def) return colour("--reel-shade", 0xd9c9aa);
    if (def->wild) return colour("--tile-wild", 0xf2b632);
    return colour("--tile-" + def->suit, colour("--reel-shade", 0xd9c9aa));
}

// The first match wins, in the order bonus, wild, tier, rarity. A wild passed with tier 2
// therefore still gets the wild's trim, and rarity counts only for a plain symbol at tier 0. An
// unlisted rarity ends at the same brown as a missing definition.
gfx::Rgb trimColour(const content::SymbolDef* def, int tier) {
    if (!def) return 0x86501f;
    if (def->bonus) return 0xffd84a;
    if (def->wild) return 0xfff0b2;
    if (tier > 0) return tier >= 2 ? 0xff7be0 : 0x9fe8ff;
    static const std::vector<std::pair<std::string_view, gfx::Rgb>> RARITY = {
        {"common", 0xb9a27a}, {"rare", 0x5fb8ff}, {"epic", 0xc78bff}, {"legendary", 0xffc640}, {"cursed", 0x9a2534}};
    for (const auto& [name, rgb] : RARITY) {
        if (def->rarity == name) return rgb;
    }
    return 0x86501f;
}

// Returns null for an empty id or one the rules' tables do not know, which callers take as a cell
// with nothing to draw. The pointer leads into the rules' content and is not owned here.
const content::SymbolDef* symbolNamed(std::string_view id) {
    if (id.empty()) return nullptr;
    const rules::SymbolInfo* info = rules::tables().find(id);
    if (!info) return nullptr;
    for (const content::SymbolDef& d : rules::tables().content->symbols) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

gfx::TextStyle textStyle(float size, gfx::Rgb fill, int weight = 800) {
    gfx::TextStyle s;
    s.size = size;
    s.weight = weight;
    s.colour = fill;
    s.align = gfx::TextAlign::Center;
    s.strokeColour = 0x1e0f0a;
    // The outline grows with the letters but stays at least 2 wide: size 40 gives about 5.7, while
    // size 13 would give 1.86 and is held at 2.
    s.strokeWidth = std::max(2.0f, size / 7);
    return s;
}

}  // namespace

// One drawn cell of a reel, reused for whatever symbol passes through it. The pointers are nodes
// owned by the scene graph, so they are valid only until rebuild() destroys root_'s children, and
// tiles_ is cleared together with them. The plain values record what drawTile() last drew, which
// lets it skip a tile that has not changed.
struct MachineScene::Tile {
    gfx::Node* node = nullptr;
    gfx::Graphics* plate = nullptr;
    gfx::Sprite* art = nullptr;
    // The drained version of the art (no colour), cached once per picture and faded in as the cell dims.
    gfx::Node* drainBox = nullptr;
    // Shows the same picture as art and sits inside drainBox, whose filter takes the colour out.
    // Picture and size must be set on both sprites together or the fade would cross between two
    // different symbols.
    gfx::Sprite* drained = nullptr;
    // The symbol's name while its picture has not arrived yet, so a plate is never blank.
    gfx::Text* name = nullptr;
    gfx::Text* wild = nullptr;
    // A marker that differs from an empty cell and from FACE_DOWN, so the first drawTile() call
    // sees a change and draws, even for a blank cell.
    std::string id = "\x01";
    // The levels drawTile() receives are zero or more, so -1 means not drawn yet.
    float blur = -1, lit = -1, drain = -1;
    bool artLoaded = false;
};

// A caption rising over the board. The text node belongs to floats_, so whoever removes an entry
// from floatList_ must destroy the node too. The cell is -1 when the caption belongs to no cell,
// and said keeps the words for cellEmptied() and facts().
struct MachineScene::Float {
    gfx::Text* text = nullptr;
    gfx::Point at;
    double age = 0;
    int cell = -1;
    std::string said;
};

// Lives from an accepted press until its release, so swipe_ being set means a finger is down.
// Points are in root_'s own space, before the cabinet's scale. A press ends in one of three ways:
// a tap on one cell, a swipe that draws the line, or a hold that opens a card.
struct MachineScene::Swipe {
    int pointer = 0;
    gfx::Point start, last;
    std::optional<int> pressed;
    bool swiping = false;
    bool started = false;  // the path has its first cell on the first reel
    rules::Path before;    // the line when the press began: a cancelled swipe goes back to it
    double held = 0;
    std::string peeked;    // the symbol card a long press opened
};

// The nodes made here last as long as the scene; those under root_ are made by rebuild() once a
// shape is known. The closing storesChanged() picks up a fight that is already running when the
// scene is created.
MachineScene::MachineScene(MachineParts parts) : parts_(std::move(parts)), look_(CabinetLook::shipped()), timings_(SpinTimings::shipped()) {
    gfx::Node& layer = parts_.renderer.stage().layer(gfx::Layer::machine);
    root_ = &layer.add<gfx::Node>();
    root_->setLabel("machine");
    root_->setVisible(false);
    root_->setPointerMode(gfx::PointerMode::Static);
    root_->setCursor("pointer");
    root_->on(gfx::PointerEventType::Down, [this](gfx::PointerEvent& e) { pointerDown(e); });
    root_->on(gfx::PointerEventType::Move, [this](gfx::PointerEvent& e) { pointerMove(e); });
    root_->on(gfx::PointerEventType::Up, [this](gfx::PointerEvent& e) { pointerUp(e, false); });
    root_->on(gfx::PointerEventType::UpOutside, [this](gfx::PointerEvent& e) { pointerUp(e, false); });
    root_->on(gfx::PointerEventType::Cancel, [this](gfx::PointerEvent& e) { pointerUp(e, true); });
    // The ring lives in the fx layer and not under root_, because it is drawn round a mark
    // elsewhere on the page. The cabinet's position, scale and shake must not move it.
    ring_ = &parts_.renderer.stage().layer(gfx::Layer::fx).add<gfx::Graphics>();
    ring_->setLabel("machine-charge-ring");
    ring_->setVisible(false);
    // The callbacks hold a weak reference and test it before touching the scene, so a call that
    // arrives once alive_ is gone does nothing.
    std::weak_ptr<bool> alive = alive_;
    hurryWatch_ = parts_.controller.hurry.connect([this, alive] {
        if (!alive.expired()) hurry();
    });
    newRunWatch_ = parts_.controller.newRun.connect([this, alive] {
        if (alive.expired()) return;
        ritesSeen_ = false;
        ritesOutcomesSeen_.clear();
    });
    // The returned flag tells the clock whether the scene still moves; an expired scene answers
    // false before frame() is reached.
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) { return !alive.expired() && frame(step); });
    storesChanged();
}

// Signals and the frame callback are cut first, so none of them can reach nodes that are being
// destroyed. The parent tests cover a node that is no longer attached to a layer.
MachineScene::~MachineScene() {
    parts_.controller.hurry.disconnect(hurryWatch_);
    parts_.controller.newRun.disconnect(newRunWatch_);
    if (stopFrames_) stopFrames_();
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
    if (ring_ && ring_->parent()) ring_->parent()->destroyChild(*ring_);
}

// True when a line may be drawn or changed: the run waits for a line, nothing is spinning or being
// revealed, and the controller agrees. Pointer handling, dimming, badges and the guide all ask
// this, so they switch on and off together.
bool MachineScene::picking() const {
    const state::GameState& g = parts_.controller.game();
    return g.run && g.run->phase == rules::Phase::Line && !revealing_ && !spinning_ && parts_.controller.lineMayBeDrawn();
}

// ---- Following the stores ----

void MachineScene::storesChanged() {
    // Safe to call repeatedly with unchanged state: a new shape, the start of a reveal and the
    // switch between shown and hidden are each detected by comparing with what the scene
    // remembers. The order matters, since the shape must be rebuilt and placed before a reveal
    // reads the tiles and cell levels.
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    bool fight = g.run && g.run->fight && state::runScene(g, v) == state::Scene::Fight && !v.bonusMode;
    // On leaving the fight the press is dropped, and a card it had opened is closed first. Without
    // that the card would stay up, because the release that normally closes it finds no swipe_ any
    // more.
    if (fight != shown_) {
        shown_ = fight;
        root_->setVisible(fight);
        ring_->setVisible(false);
        ringDrawn_.clear();
        if (!fight) {
            if (swipe_ && !swipe_->peeked.empty()) parts_.controller.peek(swipe_->peeked, false);
            swipe_.reset();
            trail_.clear();
        }
    }
    // Past this point the run is known to exist, which the dereference below relies on.
    if (!fight) return;
    const rules::Run& run = *g.run;
    MachineShape shape{run.reels, run.rows, false};
    if (shape != shape_) {
        shape_ = shape;
        rebuild();
    }
    place();
    if (v.revealing && !revealing_) startReveal();
    if (!v.revealing && revealing_) {
        // The controller moved on without us (a new run, a skip): nothing may stay half-played.
        revealing_ = spinning_ = playing_ = false;
        reels_.clear();
    }
    // A spin or a fired line is committed before its reveal starts: until then the reels keep showing
    // what they showed, so the reveal spins from it and plays its acts over the symbols that fired.
    bool awaitingReveal = g.run != revealedRun_ && run.events &&
                          std::any_of(run.events->begin(), run.events->end(), [](const rules::RunEvent& e) {
                              return e.type == rules::EventType::Fired || e.type == rules::EventType::Spun;
                          });
    // While a reveal runs or is about to, shown_cols_ must keep the old symbols: planSpin() takes
    // them as its starting picture. Otherwise the board jumps straight to what the run holds, or
    // to a resting arrangement when there is no grid, an empty one, or only blank cells before the
    // first spin.
    if (!revealing_ && !awaitingReveal) {
        bool fresh = run.grid && std::all_of(run.grid->begin(), run.grid->end(), [](const rules::Cell& c) { return !c; }) && run.spins == 0;
        shown_cols_ = (!run.grid || fresh || run.grid->empty()) ? restingArrangement(run) : landedColumns(run);
        // Kisses waiting for the next spin keep their reels emptied around them.
        if (run.phase == rules::Phase::Spin && run.fight && !run.fight->hearts.empty()) {
            // Cells are numbered down each reel. With 3 rows, a kiss on cell 7 is reel 2, row 1,
            // so cells 6 and 8 are marked empty and 7 stays. The upper bound is tested here, as
            // the kisses come from the run and not from the current shape.
            for (int kiss : run.fight->hearts) {
                for (int i = 0; i < shape_.rows; ++i) {
                    int c = (kiss / shape_.rows) * shape_.rows + i;
                    if (c != kiss && c < static_cast<int>(kissEmptied_.size())) kissEmptied_[static_cast<std::size_t>(c)] = true;
                }
            }
        }
    }
    // The run is compared by pointer, so a new run object redraws line, guide and badges even if
    // its contents match. drawBadges() stores both values again when it has caught up.
    if (g.run != badgeRun_ || v.line != badgeLine_) lineDirty_ = true;
    parts_.renderer.input();
}

// Builds the whole cabinet for shape_. Destroying root_'s children leaves the node pointers in
// tiles_ and floatList_ dangling, so both lists are emptied at once, and every node member under
// root_ is assigned anew before the method ends.
void MachineScene::rebuild() {
    root_->destroyChildren();
    tiles_.clear();
    floatList_.clear();
    gfx::Size size = cabinetSize(shape_, look_);
    // The hit area covers the cabinet's full face, so a press between two cells still reaches
    // root_ and can begin a swipe.
    root_->setHitArea(gfx::HitArea::box({0, 0, size.width, size.height}));
    // Shake and jolt move this node and not root_. Presses are read in root_'s space, so the
    // finger's cell does not jump while the picture trembles.
    shaker_ = &root_->add<gfx::Node>();

    // The cabinet is static art: drawn once into a texture (and again after a lost context).
    cabinet_ = &shaker_->add<gfx::Graphics>();
    cabinet_->roundRect(-6, -6, size.width + 12, size.height + 12, look_.radius + 6)
        .fill(gfx::LinearGradient{{0, 0}, {0, size.height}, {{0, colour("--cabinet-trim", 0xdca34b)}, {1, colour("--frame-gold-dark", 0x86501f)}}});
    cabinet_->roundRect(0, 0, size.width, size.height, look_.radius)
        .fill(gfx::LinearGradient{{0, 0}, {0, size.height}, {{0, colour("--cabinet", 0x48304f)}, {1, colour("--cabinet-low", 0x191425)}}});
    // The size of the visible cells and the gaps between them, plus 6 for a 3 px frame on each
    // side. The mask takes the 6 off winH again so that symbols are cut at the cells' edges, not
    // at the frame's.
    float winW = size.width - 2 * look_.pad + 6, winH = shape_.rows * look_.cellH + (shape_.rows - 1) * look_.gap + 6;
    cabinet_->roundRect(look_.pad - 3, look_.pad - 3, winW, winH, 10).fill({0x120c14}).stroke({2, colour("--frame-gold", 0xfff0b2), 0.8f});
    // Bulbs round the rim.
    float step = 27;
    for (float x = look_.radius; x < size.width - look_.radius; x += step) {
        cabinet_->circle(x, 4, 2.6f).fill({colour("--bulb", 0xffe8a0)});
        cabinet_->circle(x, size.height - 4, 2.6f).fill({colour("--bulb", 0xffe8a0)});
    }
    cabinet_->setCached(true, 2);

    window_ = &shaker_->add<gfx::Node>();
    // The mask is a sibling of the window under shaker_, so both move together when the cabinet
    // shakes. It hides the parts of the tiles that slide past the top and bottom while a reel
    // turns.
    windowMask_ = &shaker_->add<gfx::Graphics>();
    windowMask_->rect(look_.pad, look_.pad, size.width - 2 * look_.pad, winH - 6).fill({0xffffff});
    window_->setMask(windowMask_);
    tiles_.resize(static_cast<std::size_t>(shape_.reels));
    for (int r = 0; r < shape_.reels; ++r) {
        gfx::Node& reel = window_->add<gfx::Node>();
        // One tile more than there are rows: between two stops the window shows part of a symbol
        // at the top and part of another at the bottom. With 3 rows, 4 tiles are needed to fill
        // it.
        for (int i = 0; i <= shape_.rows; ++i) {
            auto t = std::make_unique<Tile>();
            t->node = &reel.add<gfx::Node>();
            t->plate = &t->node->add<gfx::Graphics>();
            t->art = &t->node->add<gfx::Sprite>();
            t->art->setAnchor({0.5f, 0.5f});
            t->drainBox = &t->node->add<gfx::Node>();
            t->drainBox->setFilters({gfx::Filter::colourMatrix(gfx::grayscaleMatrix(1))});
            // The grey copy is filtered once into a cached texture, and the fade then changes only
            // the box's alpha. drawTile() must invalidate the cache when the picture changes or
            // arrives, or the old grey symbol would show.
            t->drainBox->setCached(true, 1);
            t->drainBox->setVisible(false);
            t->drained = &t->drainBox->add<gfx::Sprite>();
            t->drained->setAnchor({0.5f, 0.5f});
            gfx::TextStyle nameStyle = textStyle(15, 0xfff8e9);
            nameStyle.wrapWidth = look_.cellW - 16;
            t->name = &t->node->add<gfx::Text>(parts_.renderer.measurer(), "", nameStyle);
            t->name->setAnchor({0.5f, 0.5f});
            t->name->setPosition(0, -look_.cellH * SYMBOL_RAISE);
            t->name->setVisible(false);
            t->wild = &t->node->add<gfx::Text>(parts_.renderer.measurer(), "WILD", textStyle(15, 0xfff27a));
            t->wild->setAnchor({0.5f, 0.5f});
            t->wild->setPosition(0, look_.cellH * 0.36f);
            tiles_[static_cast<std::size_t>(r)].push_back(std::move(t));
        }
    }
    // These are stacked in the order they are added: veils and dimming over the reels, then guide,
    // line and badges, then the finger's trail, effects and captions. Moving one changes what
    // covers what.
    veils_ = &shaker_->add<gfx::Graphics>();
    veils_->setLabel("machine-veils");
    dim_ = &shaker_->add<gfx::Graphics>();
    guide_ = &shaker_->add<gfx::Graphics>();
    guide_->setLabel("machine-guide");
    line_ = &shaker_->add<gfx::Graphics>();
    badges_ = &shaker_->add<gfx::Node>();
    trailArt_ = &shaker_->add<gfx::Graphics>();
    trailArt_->setLabel("machine-trail");
    fx_ = &shaker_->add<gfx::Graphics>();
    fx_->setLabel("machine-fx");
    floats_ = &shaker_->add<gfx::Node>();
    // Every per-cell list has one entry per cell at index reel * rows + row, and bounce_ and
    // squash_ one per reel. Other methods index them without a size check, so they must be resized
    // here whenever the shape changes.
    int cells = shape_.reels * shape_.rows;
    cellLight_.assign(static_cast<std::size_t>(cells), 0);
    cellBreak_.assign(static_cast<std::size_t>(cells), 0);
    cellGone_.assign(static_cast<std::size_t>(cells), false);
    cellDim_.assign(static_cast<std::size_t>(cells), 0);
    cellRing_.assign(static_cast<std::size_t>(cells), 0);
    kissEmptied_.assign(static_cast<std::size_t>(cells), false);
    bounce_.assign(static_cast<std::size_t>(shape_.reels), 0);
    squash_.assign(static_cast<std::size_t>(shape_.reels), 0);
    bits_.clear();
    trail_.clear();
    lineDirty_ = true;
}

// Works in design px, which are screen px divided by the stage's scale: a 780 px wide screen at
// scale 2 is 390 wide. Before a scale is known it assumes 390 by 844. If the page gives no mark
// for the machine, a band between the default top and foot is used, 524 high on an 844 screen.
void MachineScene::place() {
    float scale = parts_.renderer.stage().scale();
    gfx::Size screen = parts_.renderer.size();
    float designW = scale > 0 ? screen.width / scale : 390, designH = scale > 0 ? screen.height / scale : 844;
    gfx::Point offset = parts_.renderer.stage().offset();
    float left = scale > 0 ? -offset.x / scale : 0;
    std::optional<gfx::Rect> box = parts_.mark ? parts_.mark("machine") : std::nullopt;
    gfx::Rect area = box ? *box : gfx::Rect{left, DEFAULT_TOP_PX, designW, designH - DEFAULT_TOP_PX - DEFAULT_FOOT_PX};
    // The third argument is the area's right edge plus 2, widened by whatever part of the area
    // lies left of zero, and capped at the screen's width. An area at x 20 that is 300 wide gives
    // 322 on a 390 wide screen.
    fit_ = fitCabinet(cabinetSize(shape_, look_), area, std::min(designW, area.x + area.w + 2 - std::min(0.0f, area.x)), look_.tuck);
    root_->setPosition(fit_.at);
    root_->setScale(fit_.k);
    gfx::Size size = cabinetSize(shape_, look_);
    std::array<double, 4> at{fit_.at.x, fit_.at.y, size.width * fit_.k, size.height * fit_.k};
    // Reported only when the place or size differs from the stored one, so repeated calls with an
    // unmoved cabinet write nothing to the view.
    if (parts_.controller.view().machineAt != at) parts_.controller.sceneReport([at](state::ViewState& v) { v.machineAt = at; });
}

// ---- The reveal ----

void MachineScene::startReveal() {
    // storesChanged() calls this only with a run present and no reveal playing. It records
    // everything the timeline will need, plans the reels if the run has spun, and hands the beats
    // to player_; frame() does the rest.
    const rules::Run& run = *parts_.controller.game().run;
    // Remembering the run stops storesChanged() from taking it for one that still awaits its
    // reveal.
    revealedRun_ = parts_.controller.game().run;
    revealing_ = true;
    doneSent_ = false;
    playing_ = true;
    firedPath_.clear();
    // Counts how far along firedPath_ the line has been drawn. At -1 drawLine() shows nothing, and
    // Act and Blank beats raise it cell by cell.
    linedUpTo_ = -1;
    std::fill(cellLight_.begin(), cellLight_.end(), 0);
    std::fill(cellGone_.begin(), cellGone_.end(), false);
    landedBonus_ = 0;
    bool spun = false, rites = false, fired = false;
    const nlohmann::json* ritesBefore = nullptr;
    std::string outcome;
    // One pass gathers what happened, since a run may hold several kinds of event. ritesBefore
    // points into the run's own event data and is used only within this method, while the run is
    // alive. An outcome that is not named counts as "gold".
    if (run.events) {
        for (const rules::RunEvent& e : *run.events) {
            spun = spun || e.type == rules::EventType::Spun;
            fired = fired || e.type == rules::EventType::Fired;
            rites = rites || e.type == rules::EventType::LastRites || e.type == rules::EventType::LastRitesSnuffed;
            if (e.type == rules::EventType::LastRitesSnuffed) outcome = "snuffed";
            if (e.type == rules::EventType::LastRites) {
                outcome = e.fields.value("outcome", std::string("gold"));
                if (e.fields.contains("before") && e.fields["before"].is_array()) ritesBefore = &e.fields["before"];
            }
            if (e.type == rules::EventType::Fired && e.fields.contains("path")) firedPath_ = e.fields["path"].get<rules::Path>();
        }
    }
    random_ = ViewRandom::forReveal(run.spins, fired);
    firedLineShown_ = fired;
    reels_.clear();
    // Only a new spin refills the reels emptied around a kiss; a reveal of a fired line leaves
    // them as they are. planSpin() starts from shown_cols_, so the strips begin with the symbols
    // on screen.
    if (spun) {
        std::fill(kissEmptied_.begin(), kissEmptied_.end(), false);
        reels_ = planSpin(run, shown_cols_, timings_);
        // The last rites save a dead board: the reels land it as it was, and the rites change it.
        if (ritesBefore) {
            // The symbols that land are strip entries 1 to rows, and entry 0 lies just above the
            // window. That is why row i is written to i + 1, the same offset land() reads back.
            // The bounds also allow for a strip or a saved board shorter than expected.
            std::vector<std::vector<StripEntry>> before = kindColumns(*ritesBefore, run.reels, run.rows);
            for (std::size_t r = 0; r < reels_.size() && r < before.size(); ++r) {
                for (int i = 0; i < run.rows && static_cast<std::size_t>(i + 1) < reels_[r].strip.size(); ++i)
                    reels_[r].strip[static_cast<std::size_t>(i + 1)] = before[r][static_cast<std::size_t>(i)];
            }
        }
        spinning_ = true;
        parts_.sounds.play("spin", 1);
        parts_.controller.sceneReport([](state::ViewState& v) { v.spinning = true; });
    }
    TimelineFacts facts;
    const std::string& speed = parts_.controller.game().settings ? parts_.controller.game().settings->speed : std::string("normal");
    facts.pace = speed == "slow" ? css::LOOK().PACE_SLOW : speed == "fast" ? css::LOOK().PACE_FAST : 1;
    // The time the reels still need is measured here from the planned spin. When hurry() shortens
    // the spin it pulls the timeline forward by the same amount, which keeps beats and landings
    // together.
    facts.spinLeft = spinLeft(reels_);
    // The rites count as first until this particular outcome has been seen in the run. After a
    // "gold" one, a "snuffed" one is therefore still told as new. A new run empties both memories.
    bool outcomeSeen = std::find(ritesOutcomesSeen_.begin(), ritesOutcomesSeen_.end(), outcome) != ritesOutcomesSeen_.end();
    facts.firstRites = !ritesSeen_ || !outcomeSeen;
    facts.reels = run.reels;
    if (rites) {
        ritesSeen_ = true;
        if (!outcomeSeen) ritesOutcomesSeen_.push_back(outcome);
        rites_ = true;
        // The saved board is kept aside while the dead one is shown. runRites() copies it over
        // cell by cell, and in full at the finish.
        ritesAfter_ = landedColumns(run);
    }
    player_.start(buildTimeline(run, facts, TimelineLook::shipped()));
    lineDirty_ = true;
}

// Has no effect unless reels are turning. hurrySpin() shortens the motions in reels_ and returns
// the time saved, which the timeline must skip as well; otherwise its beats would come late, over
// reels that already stand.
void MachineScene::hurry() {
    if (!spinning_) return;
    double saved = hurrySpin(reels_, timings_);
    player_.pullForward(saved);
    shake_ = std::min(SHAKE_MAX, shake_ + 0.2);
}

// Called by frame() once, when a reel's time is up, because clearing moving stops the next call.
// It moves the result from the strip into shown_cols_, which drawReels() reads for a resting reel,
// and starts the sounds and effects of the stop.
void MachineScene::land(int reel) {
    ReelMotion& m = reels_[static_cast<std::size_t>(reel)];
    m.moving = false;
    std::size_t r = static_cast<std::size_t>(reel);
    bounce_[r] = 1;
    const rules::Run& run = *parts_.controller.game().run;
    bool blind = run.fight && std::find(run.fight->blind.begin(), run.fight->blind.end(), reel) != run.fight->blind.end();
    // Each reel stops two semitones higher than the one before: reel 0 plays at rate 1, reel 3 at
    // 2 to the power 6/12, about 1.41. A blinded reel uses the plain stop sound, which gives away
    // no bonus.
    double rate = std::pow(std::pow(2.0, 2.0 / 12), reel);
    parts_.sounds.play(m.bonusLanded && !blind ? "trigger-stop" : "stop", rate);
    // The reel shows what it landed: the strip's entries in the window.
    std::vector<StripEntry> landed;
    for (int i = 0; i < run.rows; ++i) {
        std::size_t k = static_cast<std::size_t>(i + 1);
        landed.push_back(k < m.strip.size() ? m.strip[k] : StripEntry{});
    }
    // Must be set before the effects below, since the tease branch reads the shown symbols of this
    // reel too.
    shown_cols_[r] = landed;
    // Semitones above the sound's own pitch for each bonus symbol landed so far in this spin. The
    // third uses 7, a rate of about 1.5, and from the ninth on the last step is repeated.
    static constexpr int LAND_STEPS[] = {0, 5, 7, 12, 17, 19, 24, 29, 31};
    bool special = false;
    // A blinded reel skips the whole loop, so neither a ring nor a note tells what lies face down.
    for (int i = 0; i < run.rows && !blind; ++i) {
        const content::SymbolDef* def = symbolNamed(landed[static_cast<std::size_t>(i)]);
        if (!def) continue;
        int cell = reel * run.rows + i;
        // Bonus symbols ring with a climbing note; other specials ring in silence.
        if (def->bonus) {
            parts_.sounds.play("land", std::pow(2.0, LAND_STEPS[std::min(landedBonus_, 8)] / 12.0));
            ++landedBonus_;
        }
        // Wilds and legendary symbols get a ring, but only a bonus symbol sets special and
        // squashes the reel.
        if (def->bonus || def->wild || def->rarity == "legendary") {
            cellRing_[static_cast<std::size_t>(cell)] = 1;
            special = special || def->bonus;
        }
    }
    if (special) squash_[r] = 1;
    // The bottom cell's centre moved down by half a cell is the reel's lower edge, where the dust
    // rises.
    gfx::Point foot = cellCentre(reel * run.rows + run.rows - 1, shape_, look_);
    for (const Bit& b : dustMotes({foot.x, foot.y + look_.cellH / 2}, look_.cellW, random_)) bits_.add(b);
    if (m.teasing) {
        parts_.sounds.play(m.bonusLanded ? "tease-hit" : "tease-miss", 1);
        if (m.bonusLanded) {
            // So close, and it came in: every buffalo so far flashes and the machine jolts.
            for (int c = 0; c < (reel + 1) * run.rows; ++c) {
                const content::SymbolDef* def = symbolNamed(shown_cols_[static_cast<std::size_t>(c / run.rows)][static_cast<std::size_t>(c % run.rows)]);
                if (def && def->bonus) cellBreak_[static_cast<std::size_t>(c)] = 1;
            }
            jolt_.knock(JOLT_LAND_PX, css::LOOK().JOLT_PX);
            shake_ = std::min(SHAKE_MAX, shake_ + TEASE_HIT_SHAKE);
        }
    }
    std::size_t next = r + 1;
    // The sound for the next reel's tease starts as this one stops, a little higher each time:
    // after reel 3 the rate is 1.24.
    if (next < reels_.size() && reels_[next].teasing && reels_[next].moving) parts_.sounds.play("tease", 1 + (reel) * 0.08);
    // The last reel to stop ends the spin but not the reveal: playing_ and revealing_ stay set
    // until the timeline's End beat.
    if (std::none_of(reels_.begin(), reels_.end(), [](const ReelMotion& x) { return x.moving; })) {
        spinning_ = false;
        parts_.controller.sceneReport([](state::ViewState& v) { v.spinning = false; });
    }
}

// player_ calls this for each beat as it falls due within frame(). The sound plays first for every
// kind. A beat may name a cell, an event by its index, both or neither, so the helpers below
// supply a fallback for what is missing.
void MachineScene::runBeat(const Beat& b) {
    if (!b.sound.empty()) parts_.sounds.play(b.sound, b.rate);
    gfx::Size size = cabinetSize(shape_, look_);
    gfx::Point middle{size.width / 2, size.height * 0.45f};
    int cells = shape_.reels * shape_.rows;
    auto over = [&](int cell) { return cell >= 0 && cell < cells ? cellCentre(cell, shape_, look_) : middle; };
    const rules::Run& run = *parts_.controller.game().run;
    // Null when the beat carries no event or its index lies outside the run's list; the cases
    // below test it before reading fields.
    const rules::RunEvent* event = run.events && b.event >= 0 && static_cast<std::size_t>(b.event) < run.events->size() ? &(*run.events)[static_cast<std::size_t>(b.event)] : nullptr;
    // Reads a list of cell numbers from the event. A missing or wrongly typed field gives an empty
    // list, and numbers outside the board are dropped, so callers can use the result as indexes.
    auto slotsOf = [&](const char* key) {
        std::vector<int> out;
        if (!event || !event->fields.contains(key) || !event->fields[key].is_array()) return out;
        for (const nlohmann::json& c : event->fields[key]) {
            if (c.is_number_integer() && c.get<int>() >= 0 && c.get<int>() < cells) out.push_back(c.get<int>());
        }
        return out;
    };
    switch (b.kind) {
        case BeatKind::Act:
        case BeatKind::Blank: {
            // Finds how far along the fired line this cell lies. For a path of cells 1, 4, 8 a
            // beat on cell 4 gives position 1, and drawLine() then joins 1 and 4. The maximum
            // keeps the line from shrinking when a later beat returns to an earlier cell.
            auto at = std::find(firedPath_.begin(), firedPath_.end(), b.cell);
            if (at != firedPath_.end()) linedUpTo_ = std::max(linedUpTo_, static_cast<int>(at - firedPath_.begin()));
            bool inside = b.cell >= 0 && b.cell < cells;
            if (b.kind == BeatKind::Act && inside) cellLight_[static_cast<std::size_t>(b.cell)] = 1;
            // A cell that shows nothing (Dust lands blank) says nothing either: no "0" over an empty plate.
            bool blank = inside && (cellGone_[static_cast<std::size_t>(b.cell)] ||
                                    shown_cols_[static_cast<std::size_t>(b.cell / shape_.rows)][static_cast<std::size_t>(b.cell % shape_.rows)].empty());
            if (!b.text.empty() && !(blank && b.text == "0")) floatText(b.text, over(b.cell), b.text == "0" ? 0xd9c9aa : 0xfff27a, 30, b.cell);
            lineDirty_ = true;
            break;
        }
        case BeatKind::Break:
        case BeatKind::Shatter:
            // The cell flashes and is marked gone, so drawReels() shows a blank plate there until
            // a Fall beat lands the reel or the reveal ends.
            if (b.cell >= 0 && b.cell < cells) {
                cellBreak_[static_cast<std::size_t>(b.cell)] = 1;
                cellEmptied(b.cell);
                for (const Bit& bit : rockShards(over(b.cell), look_.cellW, random_)) bits_.add(bit);
            }
            shake_ = std::min(SHAKE_MAX, shake_ + 0.08);
            break;
        case BeatKind::Fall:
            // Here step is the reel's index, and only a Fall beat that has a sound lands a reel.
            // The cells' gone marks must be cleared with the new column, or the fallen symbols
            // would stay blank.
            if (b.step < shape_.reels && !b.sound.empty()) {
                // The blocks above the holes land: the reel shows the grid the cascade left.
                std::size_t r = static_cast<std::size_t>(b.step);
                shown_cols_[r] = landedColumns(run)[r];
                for (int i = 0; i < shape_.rows; ++i) cellGone_[static_cast<std::size_t>(b.step * shape_.rows + i)] = false;
                bounce_[r] = 1;
                squash_[r] = 1;
                jolt_.knock(JOLT_LAND_PX, css::LOOK().JOLT_PX);
            }
            break;
        case BeatKind::Cascade:
            // The old line no longer fits the board once symbols fall, so it is dropped and the
            // next Act beats find no position on it.
            firedPath_.clear();
            linedUpTo_ = -1;
            lineDirty_ = true;
            floatText(b.text, middle, 0xffd84a, 40);
            shake_ = std::min(SHAKE_MAX, shake_ + 0.3);
            break;
        case BeatKind::Jackpot:
        case BeatKind::Fury:
        case BeatKind::Busted:
            floatText(b.text, middle, 0xff6a4a, 40);
            shake_ = std::min(SHAKE_MAX, shake_ + 0.6);
            break;
        case BeatKind::Hit:
            if (!b.text.empty()) floatText(b.text, {middle.x, 30}, 0xfff8e9, 34);
            shake_ = std::min(SHAKE_MAX, shake_ + 0.15);
            break;
        case BeatKind::Snubbed:
            // The snubbed kind goes up in smoke wherever it landed.
            puffCells(slotsOf("slots"));
            break;
        case BeatKind::Charged:
            // The lamp just lit flares.
            ringFlare_ = 1;
            // Lamps count from 0 and the charge from 1, so a charge of 3 flares lamp 2. Without an
            // event the result is -1, which matches no lamp.
            ringFlareLamp_ = event ? event->fields.value("charge", 0) - 1 : -1;
            break;
        case BeatKind::Outlaw:
            if (!b.text.empty()) floatText(b.text, over(b.cell), 0xfff8e9, 30);
            if (event && !b.text.empty()) {
                int at = event->fields.value("snubAt", -1);
                if (at >= 0 && at < cells) puffCells({at});
                // Lips fly to the kissed cells.
                for (int kiss : slotsOf("hearts")) {
                    Bit lips;
                    lips.shape = BitShape::Heart;
                    lips.at = {middle.x, 0};
                    gfx::Point to = over(kiss);
                    // Speed is the distance divided by the 0.6 s life, so the lips are due at the
                    // cell as they vanish. A kiss 120 px to the right needs 200 px per second.
                    lips.velocity = {(to.x - middle.x) / 0.6f, to.y / 0.6f};
                    lips.size = 14;
                    lips.life = 0.6;
                    lips.colour = 0xff4f8b;
                    bits_.add(lips);
                }
            }
            break;
        case BeatKind::Rites:
            runRites(b);
            break;
        case BeatKind::Burn:
            // A spent symbol burns away.
            if (b.cell >= 0 && b.cell < cells) {
                cellEmptied(b.cell);
                for (const Bit& bit : smokePuff(over(b.cell), look_.cellW * 0.7f, random_, 0x5a4a42)) bits_.add(bit);
            }
            break;
        case BeatKind::End:
            // The outlaw's turn is over: the rest of each kissed reel goes in a puff.
            if (firedLineShown_) emptyKissedReels();
            // Must come after the kissed reels are emptied, because it clears firedLineShown_,
            // which that step depends on.
            endReveal();
            break;
        default:
            if (!b.text.empty()) floatText(b.text, over(b.cell), 0xfff8e9, 30);
            break;
    }
}

// Expects a cell on the board and does not check it; both callers do. Erasing gives back the next
// position, so the loop steps forward only when it keeps an entry, and the text node goes together
// with its entry.
void MachineScene::cellEmptied(int cell) {
    cellGone_[static_cast<std::size_t>(cell)] = true;
    // A symbol that did nothing and is gone says nothing more: its "0" leaves with it.
    for (auto it = floatList_.begin(); it != floatList_.end();) {
        if ((*it)->cell == cell && (*it)->said == "0") {
            floats_->destroyChild(*(*it)->text);
            it = floatList_.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes any list of cells and passes over numbers outside the board, so a stray one costs nothing
// but its smoke.
void MachineScene::puffCells(const std::vector<int>& list) {
    for (int c : list) {
        if (c < 0 || c >= shape_.reels * shape_.rows) continue;
        for (const Bit& b : smokePuff(cellCentre(c, shape_, look_), look_.cellW, random_)) bits_.add(b);
    }
}

// Empties each kissed reel except for the kiss itself. Cells already marked are skipped, so two
// kisses on one reel or a second call raise no second puff, and the sound plays only if something
// went. The marks outlast the reveal and are cleared by the next spin.
void MachineScene::emptyKissedReels() {
    const rules::Run& run = *parts_.controller.game().run;
    if (!run.fight) return;
    std::vector<int> gone;
    for (int kiss : run.fight->hearts) {
        int reel = kiss / shape_.rows;
        if (reel < 0 || reel >= shape_.reels) continue;
        for (int i = 0; i < shape_.rows; ++i) {
            int c = reel * shape_.rows + i;
            if (c == kiss || kissEmptied_[static_cast<std::size_t>(c)]) continue;
            kissEmptied_[static_cast<std::size_t>(c)] = true;
            gone.push_back(c);
        }
    }
    if (gone.empty()) return;
    puffCells(gone);
    parts_.sounds.play("poof", 1);
}

// The last rites' stages on the board: dusk over the dead grid, the eyes, the miracle's work cell by
// cell, and the saved board.
void MachineScene::runRites(const Beat& b) {
    // The beat's step holds the stage and its cell the target, if there is one. Stages do not
    // draw: they set duskWant_, ritesFlare_, ritesAim_ and the shown cells, and stepEffects() and
    // the draw methods carry these on from frame to frame.
    const double dusk = css::LOOK().RITES_DUSK;
    int cells = shape_.reels * shape_.rows;
    // Turns one cell from the dead board into the saved one and rings it. It does nothing for a
    // cell outside the board or when no saved board was kept, so stages may call it without
    // checking.
    auto save = [&](int cell) {
        if (cell < 0 || cell >= cells || ritesAfter_.empty()) return;
        std::size_t r = static_cast<std::size_t>(cell / shape_.rows), i = static_cast<std::size_t>(cell % shape_.rows);
        shown_cols_[r][i] = ritesAfter_[r][i];
        cellRing_[static_cast<std::size_t>(cell)] = 1;
    };
    gfx::Point at = b.cell >= 0 && b.cell < cells ? cellCentre(b.cell, shape_, look_) : gfx::Point{cabinetSize(shape_, look_).width / 2, cabinetSize(shape_, look_).height / 2};
    switch (static_cast<RitesStage>(b.step)) {
        case RitesStage::Dead: duskWant_ = dusk; break;
        case RitesStage::Flicker: ritesFlare_ = 0.6; break;
        case RitesStage::Snuff: ritesFlare_ = 0; duskWant_ = dusk; break;
        case RitesStage::Ignite:
            ritesFlare_ = 1;
            duskWant_ = dusk * 0.5;
            shake_ = std::min(SHAKE_MAX, shake_ + 0.2);
            break;
        case RitesStage::Card: floatText(b.text, at, 0xffd84a, 30); break;
        case RitesStage::Aim: ritesAim_ = b.cell; break;
        case RitesStage::Shot:
            ritesAim_ = -1;
            save(b.cell);
            // The clamp keeps the index on the board for a beat without a cell; save() above has
            // already ignored such a beat.
            cellBreak_[static_cast<std::size_t>(std::clamp(b.cell, 0, cells - 1))] = 1;
            for (const Bit& bit : smokePuff(at, look_.cellW * 0.6f, random_, 0x9a928a)) bits_.add(bit);
            shake_ = std::min(SHAKE_MAX, shake_ + 0.12);
            break;
        case RitesStage::Dive:
        case RitesStage::TakeOff:
            for (const Bit& bit : smokePuff(at, look_.cellW * 0.5f, random_, 0x3a2a2a)) bits_.add(bit);
            break;
        case RitesStage::Peck:
            save(b.cell);
            cellBreak_[static_cast<std::size_t>(std::clamp(b.cell, 0, cells - 1))] = 0.6;
            break;
        case RitesStage::Build: shake_ = std::min(SHAKE_MAX, shake_ + 0.35); break;
        case RitesStage::Value: {
            const rules::Run& run = *parts_.controller.game().run;
            for (int i = 0; i < shape_.rows; ++i) {
                // For this stage step2 holds the reel, and all of its cells are saved at once. A
                // coin's value floats up only where the run's grid has a symbol there worth more
                // than 0.
                int c = b.step2 * shape_.rows + i;
                save(c);
                const rules::Cell* cell = run.grid && static_cast<std::size_t>(c) < run.grid->size() ? &(*run.grid)[static_cast<std::size_t>(c)] : nullptr;
                if (cell && *cell && (*cell)->coinValue > 0) floatText(fmt::format("+{}", (*cell)->coinValue), cellCentre(c, shape_, look_), 0xffd84a, 26);
            }
            break;
        }
        case RitesStage::Finish:
            // Sets the whole board at once, so cells that no earlier stage saved are right as
            // well.
            if (!ritesAfter_.empty()) shown_cols_ = ritesAfter_;
            duskWant_ = 0;
            ritesFlare_ = 0;
            ritesAim_ = -1;
            break;
        default: break;
    }
}

// Returns the scene to rest on the run's own grid. The flags are cleared before revealDone(), so
// if that call leads back here through the stores, the scene is already idle. doneSent_ lets each
// reveal report once.
void MachineScene::endReveal() {
    playing_ = false;
    spinning_ = false;
    revealing_ = false;
    rites_ = false;
    duskWant_ = 0;
    ritesAim_ = -1;
    firedLineShown_ = false;
    std::fill(cellLight_.begin(), cellLight_.end(), 0);
    std::fill(cellGone_.begin(), cellGone_.end(), false);
    firedPath_.clear();
    const rules::Run& run = *parts_.controller.game().run;
    shown_cols_ = landedColumns(run);
    lineDirty_ = true;
    if (doneSent_) return;
    doneSent_ = true;
    parts_.controller.revealDone();
}

// ---- Idle life ----

// Between spins a glint runs over one symbol every few seconds, the specials the likelier. Returns
// whether one plays; while waiting it tells the clock when the next is due, so a resting scene wakes
// for it.
bool MachineScene::stepGlint(double step) {
    // Three states share two members: a glint is playing while glintCell_ is 0 or more, a wait is
    // running while glintIn_ is 0 or more, and otherwise a new wait is drawn on the next idle
    // step.
    const rules::Run* run = parts_.controller.game().run.get();
    bool idle = !revealing_ && !spinning_ && !playing_ && !swipe_ && run && run->grid;
    if (glintCell_ >= 0) {
        glintAge_ += step;
        // A press, a spin or a reveal cuts a playing glint short, since idle is tested on each
        // step and not just at the start.
        if (idle && glintAge_ < (glintShine_ ? GLINT_SHINE_S : GLINT_STAR_S)) return true;
        glintCell_ = -1;
    }
    if (!idle) {
        glintIn_ = -1;
        return false;
    }
    // A wait between 3 and 7 s: a random value of 0.5 gives 5 s.
    if (glintIn_ < 0) glintIn_ = IDLE_GLINT_MIN_S + (IDLE_GLINT_MAX_S - IDLE_GLINT_MIN_S) * random_.next();
    glintIn_ -= step;
    if (glintIn_ > 0) {
        parts_.renderer.clock().dueIn(glintIn_);
        return false;
    }
    glintIn_ = -1;
    std::vector<std::pair<int, double>> weights;
    double total = 0;
    for (int c = 0; c < shape_.reels * shape_.rows && static_cast<std::size_t>(c) < run->grid->size(); ++c) {
        const rules::Cell& cell = (*run->grid)[static_cast<std::size_t>(c)];
        // Cells that show nothing or hold dust have an empty key and cannot be chosen, so a glint
        // does not run over a blank plate.
        if (symbolKey(c).empty() || !cell || !cell->def) continue;
        const content::SymbolDef& d = *cell->def;
        double w = d.bonus || d.wild || d.rarity == "legendary" ? 4 : d.rarity == "epic" ? 2 : 1;
        weights.emplace_back(c, w);
        total += w;
    }
    if (weights.empty()) return false;
    // Picks in proportion to weight by walking down the list. With weights 1, 4, 1 and a random
    // value of 0.5 the pick is 3; the first cell leaves 2, the second brings it below 0 and is
    // taken. The cell is stored before the test, so if rounding leaves a remainder the last one
    // stands.
    double pick = random_.next() * total;
    for (const auto& [c, w] : weights) {
        glintCell_ = c;
        if ((pick -= w) < 0) break;
    }
    // The dereferences hold because only cells with a symbol and a definition were given a weight.
    const content::SymbolDef& d = *(*run->grid)[static_cast<std::size_t>(glintCell_)]->def;
    glintShine_ = d.bonus || d.wild || d.rarity == "legendary";
    glintAge_ = 0;
    return true;
}

// The glint's spinning star over the symbol, and a special's shine sweeping across its plate.
void MachineScene::drawGlint() {
    if (glintCell_ < 0) return;
    gfx::Point c = cellCentre(glintCell_, shape_, look_);
    c.y -= look_.cellH * SYMBOL_RAISE;
    if (glintShine_) {
        double p = std::min(1.0, glintAge_ / GLINT_SHINE_S);
        // The band's middle travels from 0.6 of a cell left of the centre to 0.6 right of it, and
        // its 18 px width is cut to the plate. At the start it lies wholly outside, so hi is not
        // above lo and nothing is drawn.
        float x = c.x - look_.cellW * 0.6f + static_cast<float>(p) * look_.cellW * 1.2f;
        float half = look_.cellH * 0.42f, lean = look_.cellW * 0.18f;
        float lo = std::max(c.x - look_.cellW / 2, x - 9), hi = std::min(c.x + look_.cellW / 2, x + 9);
        if (hi > lo)
            fx_->poly({{lo + lean, c.y - half}, {hi + lean, c.y - half}, {hi - lean, c.y + half}, {lo - lean, c.y + half}})
                .fill({0xfff8e9, static_cast<float>(0.35 * std::sin(3.14159265358979 * p))});
    }
    // The star has its own, shorter life: it ends at 0.6 s while a shine runs on to 0.7. The sine
    // makes it swell to full size halfway and shrink again as it makes half a turn.
    double s = std::min(1.0, glintAge_ / GLINT_STAR_S);
    if (s >= 1) return;
    float r = look_.cellW * 0.16f * static_cast<float>(std::sin(3.14159265358979 * s));
    float turn = static_cast<float>(s * 3.14159265358979);
    gfx::Point at{c.x + look_.cellW * 0.2f, c.y - look_.cellH * 0.2f};
    std::vector<gfx::Point> star;
    // Eight points at 45 degree steps, long and short in turn, make a star with four rays.
    for (int i = 0; i < 8; ++i) {
        float a = turn + static_cast<float>(i) * 3.14159265358979f / 4;
        float len = i % 2 == 0 ? r : r * 0.28f;
        star.push_back({at.x + len * std::cos(a), at.y + len * std::sin(a)});
    }
    fx_->poly(star).fill({0xfffbe0, 0.95f});
}

// ---- The charge ring ----

gfx::Rgb mixed(gfx::Rgb a, gfx::Rgb b, double t) {
    // Blends one colour channel and puts it back in its place. A t of 0 gives a and 1 gives b;
    // black and white at 0.5 round from 127.5 to 128, so 0x808080.
    auto ch = [&](int shift) {
        double x = ((a >> shift) & 0xff) * (1 - t) + ((b >> shift) & 0xff) * t;
        return static_cast<gfx::Rgb>(std::clamp(std::lround(x), 0L, 255L)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// The charge meter as lamps over the coin: lit below the charge in the tease colour, all pulsing when
// full, rippling in the hot colours during a bonus round, the newest flaring. Returns whether it moves.
bool MachineScene::drawChargeRing(double step) {
    const rules::Run* run = parts_.controller.game().run.get();
    std::optional<gfx::Rect> box = parts_.mark ? parts_.mark("charge-ring") : std::nullopt;
    int lamps = run && run->fight ? rules::chargeMax(*run) : 0;
    // Only over the fight's HUD: the coin's mark outlives the HUD on the map and at places.
    if (!shown_ || !box || box->w <= 0 || lamps <= 0) {
        ring_->setVisible(false);
        ringDrawn_.clear();
        return false;
    }
    if (ringFlare_ > 0) ringFlare_ = std::max(0.0, ringFlare_ - RING_FLARE_DECAY * step);
    int charge = std::clamp(run->charge, 0, lamps);
    bool full = charge >= lamps, bonus = rules::inBonusRound(*run);
    bool moves = full || bonus || ringFlare_ > 0;
    // Holds what a resting ring's look depends on. While nothing pulses or flares and the key is
    // unchanged, the drawing is left alone and its texture can be kept. Hiding the ring empties
    // the stored key, so it is drawn again on its return.
    std::string key = fmt::format("{} {} {} {} {} {} {}", box->x, box->y, box->w, charge, lamps, full, bonus);
    if (!moves && key == ringDrawn_) return false;
    ringDrawn_ = key;
    ring_->setVisible(true);
    ring_->clear();
    const double pi = 3.14159265358979;
    // The ring's sizes are given for a mark 106 px wide; one 53 px wide halves them all.
    double k = box->w / RING_MARK_PX;
    gfx::Rgb tease = colour("--tease", 0xff9a3a), hot = colour("--tease-hot", 0xff5a2a), light = colour("--bulb", 0xffe8a0);
    gfx::Rgb dark = colour("--cabinet-low", 0x191425), rim = colour("--ink", 0x2a1a12);
    double pulse = (1 + std::sin(RING_PULSE * clock_)) / 2;
    double radius = RING_RADIUS_PX * k * (full ? 1 + 0.04 * pulse : 1);
    float cx = box->x + box->w / 2, cy = box->y + box->h / 2;
    // The arc starts just before due left and runs over the top to just past due right. The gaps
    // are taken off first and the rest is shared out: with 5 lamps, (3.236 - 0.3) / 5 is about
    // 0.587 radians each. drawChargeRing() has returned earlier for 0 lamps, so the division is
    // sound.
    double seg = (RING_SPAN * pi - (lamps - 1) * RING_GAP) / lamps;
    for (int i = 0; i < lamps; ++i) {
        double from = RING_FROM * pi + i * (seg + RING_GAP);
        // Later rules override earlier ones: lit or dark by charge, then the pulse of a full ring,
        // then the bonus round's ripple, and the flare mixes white into whatever came out.
        // Subtracting i in the ripple makes each lamp lag behind its neighbour.
        gfx::Rgb core = i < charge ? tease : dark;
        if (full) core = mixed(tease, light, pulse);
        if (bonus) core = mixed(hot, tease, (1 + std::sin(RING_PULSE * clock_ - i)) / 2);
        if (i == ringFlareLamp_ && ringFlare_ > 0) core = mixed(core, 0xffffff, ringFlare_);
        // The wide dark arc goes first and the narrow coloured one over it, which leaves a rim
        // round each lamp.
        ring_->arc(cx, cy, static_cast<float>(radius), static_cast<float>(from), static_cast<float>(from + seg))
            .stroke({static_cast<float>(RING_RIM_PX * k), rim, 0.9f});
        ring_->arc(cx, cy, static_cast<float>(radius), static_cast<float>(from), static_cast<float>(from + seg))
            .stroke({static_cast<float>(RING_CORE_PX * k), core, 1});
    }
    return moves;
}

// The lamps drawn and how many are lit; nothing while the ring is not shown.
nlohmann::json MachineScene::ringFacts() const {
    const rules::Run* run = parts_.controller.game().run.get();
    if (!ring_->visible() || !run || !run->fight) return nullptr;
    int lamps = rules::chargeMax(*run);
    return {{"lamps", lamps}, {"lit", std::clamp(run->charge, 0, lamps)}, {"flare", ringFlare_ > 0 ? ringFlareLamp_ : -1}};
}

// ---- Each frame ----

bool MachineScene::frame(double step) {
    // Time moves first and drawing follows, so what is drawn is the state after this step.
    // Landings come before the timeline's beats, so a beat due in the same frame finds the reel
    // already standing. A hidden scene does nothing and asks for no frames.
    if (!shown_ || !root_->shown()) return false;
    clock_ += step;
    bool moving = false;
    for (std::size_t r = 0; r < reels_.size(); ++r) {
        ReelMotion& m = reels_[r];
        if (!m.moving) continue;
        m.elapsed += step;
        moving = true;
        if (m.elapsed >= m.duration) land(static_cast<int>(r));
    }
    if (playing_) {
        moving = true;
        // A beat may end the reveal, so playing_ can be false after this call although it was true
        // before it; the fades below read the new value.
        player_.advance(step, [this](const Beat& b) { runBeat(b); });
    }
    for (std::size_t i = 0; i < cellLight_.size(); ++i) {
        // A fired cell stays lit as long as the timeline plays. Flashes in cellBreak_, by
        // contrast, fade at once.
        if (cellLight_[i] > 0 && !playing_) cellLight_[i] = std::max(0.0, cellLight_[i] - LIGHT_DECAY * step);
        if (cellBreak_[i] > 0) {
            cellBreak_[i] = std::max(0.0, cellBreak_[i] - BREAK_FADE * step);
            moving = true;
        }
    }
    bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    moving = stepEffects(step) || moving;
    moving = stepGlint(step) || moving;
    moving = drawChargeRing(step) || moving;
    // Different speeds for the two directions keep the shake from running along one slanted line.
    // The jolt is added to the vertical only, and with the calm setting both stay at 0.
    float sx = calm ? 0 : static_cast<float>(std::sin(91 * clock_) * css::LOOK().SHAKE_PX * shake_);
    float sy = calm ? 0 : static_cast<float>(std::cos(77 * clock_) * css::LOOK().SHAKE_PX * shake_ + jolt_.offset);
    shaker_->setPosition(sx, sy);
    for (auto it = floatList_.begin(); it != floatList_.end();) {
        Float& f = **it;
        f.age += step;
        if (f.age >= FLOAT_S) {
            floats_->destroyChild(*f.text);
            it = floatList_.erase(it);
            continue;
        }
        // The square root makes the caption rise fast and then slow: after a quarter of its life
        // it has covered half the way, 23 of 46 px. It stays solid for 70 % of its life and then
        // fades evenly, to one half at 85 %.
        double p = f.age / FLOAT_S;
        f.text->setPosition(f.at.x, f.at.y - static_cast<float>(FLOAT_RISE_PX * std::sqrt(p)));
        f.text->setAlpha(static_cast<float>(p < 0.7 ? 1 : 1 - (p - 0.7) / 0.3));
        moving = true;
        ++it;
    }
    if (swipe_) {
        // A finger held still causes no pointer events, so the press itself must keep frames
        // coming or the hold would never be noticed.
        swipe_->held += step;
        moving = true;
        // A press held still opens the symbol's card instead of picking it.
        if (!swipe_->swiping && swipe_->peeked.empty() && swipe_->held >= PRESS_PEEK_S && swipe_->pressed && pressPeeks(*swipe_->pressed)) {
            swipe_->peeked = symbolKey(*swipe_->pressed);
            if (!swipe_->peeked.empty()) parts_.controller.peek(swipe_->peeked, true);
        }
    }
    drawReels();
    drawDim(step);
    // Line, guide and badges change on events and not with time, so they are redrawn only when
    // something set the flag.
    if (lineDirty_) {
        drawLine();
        drawGuide();
        drawBadges();
        lineDirty_ = false;
    }
    drawVeils();
    drawTrail();
    drawFx();
    return moving;
}

// The springs, rings, bits and dusk move on; returns whether any still moves.
bool MachineScene::stepEffects(double step) {
    bool moving = false;
    // Lowers a level evenly and stops at 0. It reports movement also on the step that reaches 0,
    // so one more frame is asked for to draw the effect gone.
    auto decay = [&](double& v, double rate) {
        if (v <= 0) return;
        v = std::max(0.0, v - rate * step);
        moving = true;
    };
    for (double& b : bounce_) decay(b, BOUNCE_DECAY);
    for (double& q : squash_) decay(q, SQUASH_DECAY);
    for (double& g : cellRing_) decay(g, RING_DECAY);
    decay(shake_, SHAKE_DECAY);
    // During the rites the eyes fade at 0.48 per second instead of 1.6, so a full flare lasts
    // about 2.1 s and not 0.6.
    decay(ritesFlare_, FLARE_DECAY * (rites_ ? 0.3 : 1));
    if (jolt_.offset != 0 || jolt_.speed != 0) moving = jolt_.step(step) || moving;
    // Counts as movement whatever step() returns, because a frame in which the last bit dies must
    // be followed by one that clears the drawing.
    if (bits_.size() > 0) moving = bits_.step(step) || true;
    if (!trail_.empty()) {
        trail_.age(clock_, css::LOOK().SWIPE_FADE_S);
        if (!swipe_) trail_.clear();
        moving = true;
    }
    if (std::abs(dusk_ - duskWant_) > 1e-3) {
        // Covers a share of the remaining way: at 60 frames a second one twelfth each. The cap at
        // 1 keeps a long step from overshooting, and within 0.001 the value is set exactly, which
        // ends the movement.
        dusk_ += (duskWant_ - dusk_) * std::min(1.0, DUSK_RATE * step);
        moving = true;
    } else {
        dusk_ = duskWant_;
    }
    bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    // Applied after the decays, so the calm setting also removes shake, jolt and squash that a
    // beat or landing added earlier in the same frame.
    if (calm) {
        shake_ = 0;
        jolt_ = {};
        std::fill(squash_.begin(), squash_.end(), 0);
    }
    return moving;
}

void MachineScene::drawReels() {
    const rules::Run* run = parts_.controller.game().run.get();
    const state::ViewState& v = parts_.controller.view();
    // A blinded reel lies face down until the line fires.
    bool faceDown = run && run->fight && run->phase == rules::Phase::Line && !firedLineShown_;
    // Kept above 0 because the dim level is divided by it below.
    double depth = std::max(1e-6, css::LOOK().PICK_DIM);
    for (int r = 0; r < shape_.reels; ++r) {
        const ReelMotion* m = static_cast<std::size_t>(r) < reels_.size() && reels_[static_cast<std::size_t>(r)].moving ? &reels_[static_cast<std::size_t>(r)] : nullptr;
        // The strip entry at the top of the window, with a fraction while it slides. A resting
        // reel uses 1, which matches the landed window's place on the strip and puts tile 0
        // exactly on the first row.
        double top = m ? reelTop(*m, timings_) : 1;
        float speed = 0;
        if (m) {
            // Speed is measured by asking where the reel will be a sixtieth of a second later, so
            // it follows whatever curve reelTop() uses. The copy keeps the real motion untouched.
            ReelMotion ahead = *m;
            ahead.elapsed += 1.0 / 60;
            speed = static_cast<float>(std::abs(reelTop(ahead, timings_) - top) * 60 * (look_.cellH + look_.gap));
        }
        // As the level falls from 1 to 0 the reel makes one swing that dies away: about 7.5 px up
        // at 0.75, then 2.5 px down at 0.25, and still at 0.
        float bounce = static_cast<float>(std::sin(2 * M_PI * bounce_[static_cast<std::size_t>(r)]) * bounce_[static_cast<std::size_t>(r)] * BOUNCE_PX);
        gfx::Point squash = squashScale(squash_[static_cast<std::size_t>(r)]);
        bool blind = faceDown && std::find(run->fight->blind.begin(), run->fight->blind.end(), r) != run->fight->blind.end();
        // Tiles take whole entries from here and are shifted by the fraction. With top at 4.25 the
        // first tile shows entry 4 a quarter of a cell above the window, and the fourth shows
        // entry 7 at 2.75 rows down.
        double first = std::floor(top);
        float x = look_.pad + r * (look_.cellW + look_.gap) + look_.cellW / 2;
        auto& slots = tiles_[static_cast<std::size_t>(r)];
        for (int i = 0; i <= shape_.rows; ++i) {
            Tile& t = *slots[static_cast<std::size_t>(i)];
            double entry = first + i;
            std::string id;
            int cell = r * shape_.rows + i;
            if (m) {
                long k = static_cast<long>(entry);
                if (k >= 0 && static_cast<std::size_t>(k) < m->strip.size()) id = m->strip[static_cast<std::size_t>(k)];
                // A blinded reel lands face down: its symbols never show, even sliding in.
                if (blind && k >= 1 && k <= shape_.rows) id = FACE_DOWN;
            } else if (i < shape_.rows) {
                const auto& col = shown_cols_.size() > static_cast<std::size_t>(r) ? shown_cols_[static_cast<std::size_t>(r)] : std::vector<StripEntry>{};
                if (static_cast<std::size_t>(i) < col.size()) id = col[static_cast<std::size_t>(i)];
                if (cellGone_[static_cast<std::size_t>(cell)] || kissEmptied_[static_cast<std::size_t>(cell)]) id.clear();
                if (blind) id = FACE_DOWN;
            }
            float y = look_.pad + static_cast<float>((entry - top) * (look_.cellH + look_.gap)) + look_.cellH / 2 + bounce;
            // The spare tile is needed only while the reel turns. At rest it would lie below the
            // window, and its cell number would belong to the next reel.
            bool visible = m || i < shape_.rows;
            t.node->setVisible(visible);
            t.node->setPosition(x, y);
            t.node->setScale(gfx::Point{squash.x, squash.y});
            bool still = !m && i < shape_.rows;
            float lit = still ? static_cast<float>(cellLight_[static_cast<std::size_t>(cell)] + cellBreak_[static_cast<std::size_t>(cell)]) : 0;
            // How grey the cell is, from 0 to 1, as its dimming approaches full depth. It drops to
            // 0 at once when the line is emptied, while the dark cover from drawDim() still fades
            // out.
            float drain = still && !v.line.empty() ? static_cast<float>(std::clamp(cellDim_[static_cast<std::size_t>(cell)] / depth, 0.0, 1.0)) : 0;
            if (visible) drawTile(t, id, speed > BLUR_SPEED_PX ? 1.f : 0.f, lit, drain);
        }
    }
}

// Redraws a tile only if what it shows has changed, since each change to the plate makes the
// backend draw its texture again. Pictures arrive late, so the art's loaded state is part of the
// comparison as well.
void MachineScene::drawTile(Tile& t, const std::string& id, float blur, float lit, float drain) {
    bool loadedNow = t.art->picture().loaded();
    // Small steps in the drain are ignored, but going to or from exactly 0 is not; otherwise a
    // faint grey copy could remain over a cell that has its colour back.
    bool drainMoved = std::abs(t.drain - drain) >= 0.02f || (drain == 0) != (t.drain == 0);
    if (t.id == id && t.blur == blur && std::abs(t.lit - lit) < 0.02f && !drainMoved && t.artLoaded == loadedNow) return;
    bool sameArt = t.id == id && t.blur == blur;
    t.id = id;
    t.blur = blur;
    t.lit = lit;
    t.drain = drain;
    const content::SymbolDef* def = symbolNamed(id);
    float w = look_.cellW, h = look_.cellH;
    t.plate->clear();
    if (id == FACE_DOWN) {
        // Face down: the back of a card, its pattern in the cabinet's colours.
        t.plate->roundRect(-w / 2, -h / 2, w, h, 12).fill(gfx::LinearGradient{{0, -h / 2}, {0, h / 2}, {{0, colour("--cabinet", 0x48304f)}, {1, colour("--cabinet-low", 0x191425)}}});
        t.plate->roundRect(-w / 2 + FACE_DOWN_INSET, -h / 2 + FACE_DOWN_INSET, w - 2 * FACE_DOWN_INSET, h - 2 * FACE_DOWN_INSET, 9).stroke({2.5f, colour("--frame-gold", 0xfff0b2), 0.6f});
        for (int k = -2; k <= 2; ++k) t.plate->circle(k * 15.f, 0, 3.5f).fill({colour("--frame-gold", 0xfff0b2), 0.5f});
        t.art->setVisible(false);
        t.drainBox->setVisible(false);
        t.name->setVisible(false);
        t.wild->setVisible(false);
        t.artLoaded = loadedNow;
        return;
    }
    gfx::Rgb face = colour("--reel-face", 0xfff8e9);
    t.plate->roundRect(-w / 2, -h / 2, w, h, 12).fill(gfx::LinearGradient{{0, -h / 2}, {0, h / 2}, {{0, face}, {1, colour("--reel-shade", 0xd9c9aa)}}});
    if (def) {
        // A drained cell's plate loses its suit colour along with its art.
        gfx::Rgb suit = tileColour(def);
        gfx::Rgb grey = 0x8a8580;
        // Blends two colours channel by channel. At full drain the plate goes 80 % of the way to
        // grey, so a trace of its suit remains.
        auto mix = [&](gfx::Rgb a, gfx::Rgb b, float f) {
            auto ch = [&](int shift) { return static_cast<gfx::Rgb>(std::lround(((a >> shift) & 0xff) * (1 - f) + ((b >> shift) & 0xff) * f)) << shift; };
            return ch(16) | ch(8) | ch(0);
        };
        t.plate->roundRect(-w / 2 + 5, -h / 2 + 5, w - 10, h - 10, 10).fill({mix(suit, grey, drain * 0.8f), 0.9f}).stroke({3, mix(trimColour(def, 0), grey, drain * 0.8f), 1});
        t.plate->roundRect(-w / 2 + 9, -h / 2 + 8, w - 18, h * 0.28f, 8).fill({0xffffff, 0.16f});
    }
    if (lit > 0) t.plate->roundRect(-w / 2, -h / 2, w, h, 12).stroke({5, 0xfff27a, std::min(1.f, lit)});
    // Pictures and sizes are set only when the symbol or its speed changes, not for a new light or
    // drain level, so the grey copy's cache survives a fade. For a cell without a symbol the old
    // picture stays set but is hidden below.
    if (!sameArt) {
        if (def) {
            std::string name = "symbol-" + id;
            float px = static_cast<float>(css::LOOK().REEL_SYMBOL_PX) * SYMBOL_SHARE;
            // A fast reel shows its symbols 12 % taller, which reads as motion.
            gfx::Size size{px, px * (blur > 0 ? 1.12f : 1.f)};
            float y = -h * SYMBOL_RAISE + (def->wild ? -4.f : 0.f);
            t.art->setPicture(getPicture(name));
            t.art->setSize(size);
            t.art->setPosition(0, y);
            t.drained->setPicture(getPicture(name));
            t.drained->setSize(size);
            t.drainBox->setPosition(0, y);
            t.drainBox->invalidateCache();
            std::string label = def->name;
            std::transform(label.begin(), label.end(), label.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
            t.name->setText(label);
        }
    }
    loadedNow = t.art->picture().loaded();
    // The grey copy may have been cached before its picture was there, so it is drawn again once,
    // when the picture arrives.
    if (loadedNow && !t.artLoaded) t.drainBox->invalidateCache();
    t.artLoaded = loadedNow;
    t.art->setVisible(def != nullptr);
    // Coloured art and grey copy fade across each other, so at a drain of 0.3 they stand at 0.7
    // and 0.3.
    t.art->setAlpha(1 - drain);
    t.drainBox->setVisible(def != nullptr && drain > 0 && loadedNow);
    t.drainBox->setAlpha(drain);
    t.name->setVisible(def != nullptr && !loadedNow);
    t.wild->setVisible(def && def->wild && blur == 0);
}

// Eases each cell towards its target darkness: none on the line or when nothing is picked, 0.45 of
// the full depth where the line could go next, and full depth elsewhere. The levels are also read
// by drawReels() to drain the art, so they are kept current even when the cover is not redrawn.
void MachineScene::drawDim(double step) {
    const state::ViewState& v = parts_.controller.view();
    const rules::Run* run = parts_.controller.game().run.get();
    bool dimming = picking() && !v.line.empty();
    rules::Machine machine{shape_.reels, shape_.rows};
    double rate = css::LOOK().PICK_DIM_RATE, depth = css::LOOK().PICK_DIM;
    bool changed = false;
    for (int c = 0; c < shape_.reels * shape_.rows; ++c) {
        double want = 0;
        if (dimming && std::find(v.line.begin(), v.line.end(), c) == v.line.end()) {
            // A cell can extend the line if adding it gives a longer path. One that would merely
            // shorten or restart the line does not count.
            bool extends = run && rules::extendPath(v.line, c, machine, false).size() > v.line.size();
            want = depth * (extends ? EXTEND_DIM : 1);
        }
        double& d = cellDim_[static_cast<std::size_t>(c)];
        double before = d;
        d += (want - d) * std::min(1.0, rate * step);
        // Sets the last sliver exactly, so the easing ends and the cover stops being redrawn.
        if (std::abs(want - d) < 0.002) d = want;
        changed = changed || std::abs(before - d) > 1e-4;
    }
    if (!changed) return;
    dim_->clear();
    for (int c = 0; c < shape_.reels * shape_.rows; ++c) {
        double d = cellDim_[static_cast<std::size_t>(c)];
        if (d <= 0.001) continue;
        gfx::Point p = cellCentre(c, shape_, look_);
        dim_->roundRect(p.x - look_.cellW / 2, p.y - look_.cellH / 2, look_.cellW, look_.cellH, 12).fill({0x140a10, static_cast<float>(d * 1.5)});
    }
    parts_.renderer.input();
}

// In a reveal it shows the fired line as far as the beats have come; otherwise it shows the line
// being picked. lineShown_ keeps the result for facts().
void MachineScene::drawLine() {
    const state::ViewState& v = parts_.controller.view();
    rules::Path path = v.line;
    if (revealing_) {
        path.clear();
        for (int i = 0; i <= linedUpTo_ && i < static_cast<int>(firedPath_.size()); ++i) path.push_back(firedPath_[static_cast<std::size_t>(i)]);
    }
    lineShown_ = path;
    line_->clear();
    if (path.empty()) return;
    float scale = revealing_ ? 0.8f : 1.f;
    gfx::Rgb lineColour = LINE_COLOUR, hot = 0xff7a2a;
    // One cell makes no stroke, so a dot marks where the line begins.
    if (path.size() == 1) {
        gfx::Point p = cellCentre(path[0], shape_, look_);
        line_->circle(p.x, p.y, 14).fill({lineColour, 0.35f});
        line_->circle(p.x, p.y, 10).fill({lineColour, 0.9f});
        line_->circle(p.x, p.y, 4).fill({0xffffff, 0.9f});
        return;
    }
    std::vector<gfx::Point> points;
    for (int c : path) points.push_back(cellCentre(c, shape_, look_));
    struct Pass {
        float width;
        gfx::Rgb colour;
        float alpha;
    };
    // Drawn from the widest and faintest to the narrowest and brightest: two glows, a dark edge,
    // the gold line and a white core. During a reveal the widths shrink to 0.8, so the 40 becomes
    // 32 and covers less of the symbols.
    const Pass passes[] = {{40, hot, 0.12f}, {18, lineColour, 0.2f}, {10, 0x1e0f0a, 0.85f}, {6, lineColour, 1}, {2, 0xffffff, 0.85f}};
    for (const Pass& p : passes) {
        line_->poly(points, false).stroke({p.width * scale, p.colour, p.alpha, gfx::LineJoin::Round, gfx::LineCap::Round});
    }
    // The chain's links between cells that carry it.
    const rules::Run* run = parts_.controller.game().run.get();
    if (!revealing_ && run) {
        std::vector<rules::LineLink> links = rules::lineLinks(*run, path);
        // Link i lies between cells i and i + 1 of the path, so there is one fewer link than
        // points and the second bound guards the last. A link that carries is gold, the other
        // shown ones are dull.
        for (std::size_t i = 0; i < links.size() && i + 1 < points.size(); ++i) {
            if (links[i].state == "none") continue;
            gfx::Point a = points[i], b = points[i + 1];
            gfx::Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            bool carries = links[i].state == "carries";
            line_->circle(mid.x, mid.y, 9).fill({carries ? 0xffd84au : 0x6a5a60u}).stroke({3, 0x1e0f0a, 0.9f});
            line_->circle(mid.x, mid.y, 3.5f).fill({0x1e0f0a});
        }
    }
}

// Rebuilds all badges from the rules' previews. The run and line are noted before the early
// return, so storesChanged() does not keep asking for a redraw while no line can be picked.
void MachineScene::drawBadges() {
    const state::ViewState& v = parts_.controller.view();
    const rules::RunPtr& run = parts_.controller.game().run;
    badgeRun_ = run;
    badgeLine_ = v.line;
    badges_->destroyChildren();
    if (!run || !picking()) return;
    std::vector<rules::SlotRange> slots = rules::previewSlots(*run);
    std::vector<rules::SlotRange> onPath = v.line.empty() ? std::vector<rules::SlotRange>{} : rules::previewPath(*run, v.line);
    rules::Machine machine{shape_.reels, shape_.rows};
    float px = static_cast<float>(css::LOOK().BADGE_PX);
    for (int c = 0; c < shape_.reels * shape_.rows && static_cast<std::size_t>(c) < slots.size(); ++c) {
        // A cell on the line shows what it gives as part of that line, other cells what they would
        // give by themselves. Both previews are indexed by cell.
        bool inPath = std::find(v.line.begin(), v.line.end(), c) != v.line.end();
        const rules::SlotRange& s = inPath && static_cast<std::size_t>(c) < onPath.size() ? onPath[static_cast<std::size_t>(c)] : slots[static_cast<std::size_t>(c)];
        bool extends = v.line.empty() || rules::extendPath(v.line, c, machine, false).size() > v.line.size();
        struct Reward {
            int low, high;
            gfx::Rgb colour;
            const char* icon;
        };
        std::vector<Reward> rewards;
        if (s.high.shoot > 0) rewards.push_back({s.low.shoot, s.high.shoot, 0xe8413a, "ui-six-shooter"});
        if (s.high.guard > 0) rewards.push_back({s.low.guard, s.high.guard, 0x36a8ff, "ui-shield"});
        if (s.high.pays > 0) rewards.push_back({s.low.pays, s.high.pays, 0xf2b632, "ui-coin"});
        // The largest reward comes first, so cutting the list to one for a cell the line cannot
        // reach keeps the one that matters most.
        std::sort(rewards.begin(), rewards.end(), [](const Reward& a, const Reward& b) { return a.high > b.high; });
        if (!(inPath || extends) && rewards.size() > 1) rewards.resize(1);
        gfx::Point centre = cellCentre(c, shape_, look_);
        float y = centre.y + look_.cellH / 2 - px * 0.9f;
        float width = 34, gap = 3;
        // Centres the row of badges. Two of them, 34 wide with a gap of 3, take 71 px, so their
        // centres stand 18.5 px left and right of the cell's.
        float x = centre.x - (static_cast<float>(rewards.size()) * (width + gap) - gap) / 2 + width / 2;
        float alpha = !v.line.empty() && !inPath ? 0.35f : 1.f;
        for (const Reward& r : rewards) {
            gfx::Node& badge = badges_->add<gfx::Node>();
            badge.setPosition(x, y);
            badge.setAlpha(alpha);
            auto& plate = badge.add<gfx::Graphics>();
            // When the outcome is uncertain the badge shows the lower amount with a plus and a
            // bright rim: a range from 2 to 5 reads "2+".
            bool chance = s.chance || r.low != r.high;
            plate.roundRect(-width / 2, -px * 0.62f, width, px * 1.24f, px * 0.62f).fill({r.colour}).stroke({2, chance ? 0xfff27au : 0x1e0f0au, 1});
            auto& text = badge.add<gfx::Text>(parts_.renderer.measurer(), fmt::format("{}{}", r.low, chance ? "+" : ""), textStyle(px, 0xffffff));
            text.setAnchor({0.5f, 0.5f});
            x += width + gap;
        }
        // The hex sits in the upper right corner, away from the rewards. Off the line it shows
        // only on a cell with no reward of its own.
        if (s.hex > 0 && (inPath || rewards.empty())) {
            gfx::Node& hex = badges_->add<gfx::Node>();
            hex.setPosition(centre.x + look_.cellW / 2 - 16, centre.y - look_.cellH / 2 + 14);
            hex.setAlpha(alpha);
            auto& plate = hex.add<gfx::Graphics>();
            plate.circle(0, 0, 13).fill({0x41434a}).stroke({2, 0x9a2534, 1});
            auto& text = hex.add<gfx::Text>(parts_.renderer.measurer(), fmt::format("−{}", s.hex), textStyle(13, 0xff9a8a));
            text.setAnchor({0.5f, 0.5f});
        }
    }
}

// Adds a caption that frame() lifts, fades and removes after FLOAT_S. Passing the cell ties it to
// that cell, which lets cellEmptied() take a "0" away early.
void MachineScene::floatText(const std::string& text, gfx::Point at, gfx::Rgb fill, float size, int cell) {
    auto f = std::make_unique<Float>();
    f->cell = cell;
    f->said = text;
    f->text = &floats_->add<gfx::Text>(parts_.renderer.measurer(), text, textStyle(size, fill, 900));
    f->text->setAnchor({0.5f, 0.5f});
    f->at = at;
    f->text->setPosition(at);
    floatList_.push_back(std::move(f));
}

// ---- Picking a line with the pointer ----

void MachineScene::feed(int cell, bool dragging) {
    // Single way in for taps and dragged cells once a line exists. The rules decide what the path
    // becomes, and the controller is told only if it differs, so resting on one cell sends
    // nothing.
    const state::ViewState& v = parts_.controller.view();
    rules::Path next = rules::extendPath(v.line, cell, {shape_.reels, shape_.rows}, dragging);
    // A dragged path keeps its first cell unless the new one restarts it on the first reel.
    if (dragging && !v.line.empty() && !next.empty() && next.front() != v.line.front() && cell / shape_.rows != 0) return;
    if (next != v.line) parts_.controller.setLine(next);
}

// Whether holding this cell may open its symbol's card. Reels must be at rest after at least one
// spin of a fight, and the cell must show a symbol.
bool MachineScene::pressPeeks(int cell) const {
    const rules::Run* run = parts_.controller.game().run.get();
    if (!run || !run->fight || run->spins == 0 || revealing_ || spinning_) return false;
    // Not on a blinded reel: its symbols are hidden until the line fires.
    if (run->phase == rules::Phase::Line && std::find(run->fight->blind.begin(), run->fight->blind.end(), cell / shape_.rows) != run->fight->blind.end()) return false;
    return !symbolKey(cell).empty();
}

// The name the controller's peek() knows a symbol by, made of its kind and tier. It is empty for a
// cell outside the grid, one shown as emptied, one without a symbol, and dust; callers take empty
// as nothing there.
std::string MachineScene::symbolKey(int cell) const {
    const rules::Run* run = parts_.controller.game().run.get();
    if (!run || !run->grid || cell < 0 || static_cast<std::size_t>(cell) >= run->grid->size()) return {};
    if (kissEmptied_[static_cast<std::size_t>(cell)] || cellGone_[static_cast<std::size_t>(cell)]) return {};
    const rules::Cell& c = (*run->grid)[static_cast<std::size_t>(cell)];
    if (!c || !c->def || c->def->dust) return {};
    return fmt::format("symbol:{}:{}", c->kind(), c->tier);
}

void MachineScene::pointerDown(gfx::PointerEvent& e) {
    if (swipe_) return;  // one finger draws at a time
    // During a spin a press asks the controller to hurry and starts no swipe, so that finger's
    // later moves and release are ignored.
    if (spinning_) {
        parts_.controller.hurrySpin();
        return;
    }
    if (revealing_) return;
    gfx::Point p = e.localIn(*root_);
    std::optional<int> cell = cellAt(p, shape_, look_);
    // A press may open a symbol's card whenever the reels rest; only picking draws a line.
    if (!picking() && !(cell && pressPeeks(*cell))) return;
    swipe_ = std::make_unique<Swipe>();
    swipe_->pointer = e.pointerId();
    swipe_->start = swipe_->last = p;
    swipe_->pressed = cell;
    // Kept so that a cancelled swipe can put back the line exactly as it stood.
    swipe_->before = parts_.controller.view().line;
    if (picking()) trail_.add(p, clock_);
    // Captured, the pointer keeps sending its moves and its release to root_ even when the finger
    // leaves the cabinet.
    if (gfx::Stage* stage = e.stage()) stage->capture(e.pointerId(), *root_);
}

void MachineScene::pointerMove(gfx::PointerEvent& e) {
    if (!swipe_ || e.pointerId() != swipe_->pointer) return;
    gfx::Point p = e.localIn(*root_);
    Swipe& s = *swipe_;
    // Local distance times the cabinet's scale gives design px, so the 8 px threshold feels the
    // same at any cabinet size. At a scale of 0.5 the finger must cover 16 local units.
    float moved = std::hypot(p.x - s.start.x, p.y - s.start.y) * fit_.k;
    if (!picking() || parts_.controller.view().arming) {
        // Only a press that stays put opens a card.
        if (moved >= SWIPE_START_PX && s.peeked.empty()) s.pressed.reset();
        return;
    }
    if (!s.peeked.empty()) return;  // the card is open: the press no longer draws
    // The trail follows the finger; sparkles drop from it as it moves.
    float step = std::hypot(p.x - s.last.x, p.y - s.last.y) * fit_.k;
    trail_.add(p, clock_);
    if (random_.next() < sparkleChance(step)) bits_.add(fingerSparkle(p, random_, LINE_COLOUR));
    // Returns without moving s.last, so when the swipe does begin, sampling starts at the press
    // itself and no cell on the way is missed.
    if (!s.swiping && moved < SWIPE_START_PX) return;
    if (!s.swiping) {
        s.swiping = true;
        const state::ViewState& v = parts_.controller.view();
        // A swipe that starts over the first reel starts the path there.
        float firstX = look_.pad + look_.cellW / 2;
        // The first reel's catch area is one gap wider here than for later samples, as a swipe
        // often begins a little off centre. Such a swipe replaces the old line with the pressed
        // cell, or with nothing if no cell was hit; one that begins elsewhere carries on from an
        // existing line.
        if (std::abs(s.start.x - firstX) <= look_.cellW * FIRST_REEL_REACH + look_.gap) {
            s.started = true;
            rules::Path start;
            if (s.pressed && *s.pressed / shape_.rows == 0) start = {*s.pressed};
            if (start != v.line) parts_.controller.setLine(start);
        } else {
            s.started = !v.line.empty();
        }
    }
    // Samples every fifth of a cell along the pointer's way.
    float dist = std::hypot(p.x - s.last.x, p.y - s.last.y);
    // A fast finger jumps far between events, so its way is walked in steps of at most a fifth of
    // a cell. With cells 100 wide, a jump of 50 is looked at in 3 places.
    int samples = std::max(1, static_cast<int>(std::ceil(dist / (look_.cellW / 5))));
    for (int k = 1; k <= samples; ++k) {
        gfx::Point q{s.last.x + (p.x - s.last.x) * k / samples, s.last.y + (p.y - s.last.y) * k / samples};
        float pitchX = look_.cellW + look_.gap, pitchY = look_.cellH + look_.gap;
        int reel = static_cast<int>(std::lround((q.x - look_.pad - look_.cellW / 2) / pitchX));
        if (reel < 0 || reel >= shape_.reels) continue;
        float centreX = look_.pad + reel * pitchX + look_.cellW / 2;
        // Leaves a dead strip between neighbouring reels, so a finger travelling along a boundary
        // does not flick between them.
        if (std::abs(q.x - centreX) > look_.cellW * FIRST_REEL_REACH) continue;
        // Read again for each sample, since setting the line in one sample changes what the next
        // must continue from.
        const rules::Path& line = parts_.controller.view().line;
        // The finger's height in rows, 0 at the centre of the top row. Before a line exists it
        // must be within half a row of the board; after that 0.6 is allowed.
        float rowF = (q.y - look_.pad - look_.cellH / 2) / pitchY;
        float beyond = line.empty() ? 0.5f : ROW_BEYOND;
        if (rowF < -beyond || rowF > shape_.rows - 1 + beyond) continue;
        int row = std::clamp(static_cast<int>(std::lround(rowF)), 0, shape_.rows - 1);
        if (!line.empty()) {
            int lastReel = line.back() / shape_.rows, lastRow = line.back() % shape_.rows;
            // Makes it easier to go straight on. From row 1, a finger at 1.6 on the next reel is
            // nearest to row 2, but it is within 0.68 and keeps row 1; at 1.7 it moves to row 2.
            // The clamp then limits any change of reel to one row up or down.
            if (reel == lastReel + 1 && std::abs(rowF - lastRow) <= ROW_STAY) row = lastRow;
            if (reel != lastReel) row = std::clamp(row, lastRow - 1, lastRow + 1);
        } else if (!s.started && reel != 0) {
            continue;  // the line begins on the first reel
        }
        if (line.empty() && reel == 0) s.started = true;
        if (line.empty() && reel == 0) {
            // On the first reel the cell number equals the row, so the row alone makes the path.
            parts_.controller.setLine({row});
            continue;
        }
        feed(reel * shape_.rows + row, true);
    }
    s.last = p;
}

void MachineScene::pointerUp(gfx::PointerEvent& e, bool cancelled) {
    if (!swipe_ || e.pointerId() != swipe_->pointer) return;
    // Taken out of the member before the controller is called, so anything that call leads to sees
    // no finger down.
    std::unique_ptr<Swipe> s = std::move(swipe_);
    trail_.clear();
    if (gfx::Stage* stage = e.stage()) stage->release(e.pointerId());
    if (!s->peeked.empty()) {
        // The card shows while the press lasts; letting go puts it away and picks nothing.
        parts_.controller.peek(s->peeked, false);
        return;
    }
    // The line may have been fired or the phase changed while the finger was down; then the
    // release changes nothing.
    if (!picking()) return;
    if (cancelled) {
        // A swipe cut short leaves no half-drawn line: the line goes back to what it was.
        if (parts_.controller.view().line != s->before) parts_.controller.setLine(s->before);
        return;
    }
    // What remains is a tap. A swipe has already set its line along the way, and a press outside
    // the cells has nothing to pick.
    if (s->swiping || !s->pressed) return;
    // While a wild card is in hand a tap drops it on the cell.
    if (parts_.controller.view().arming) parts_.controller.dropWildView(*s->pressed);
    else feed(*s->pressed, false);
}

// ---- Effects over the reels ----

void MachineScene::drawTrail() {
    // Clears the drawing once and then leaves it alone, so an idle trail costs no redraw.
    if (trail_.empty()) {
        if (!trailArt_->shapes().empty()) trailArt_->clear();
        return;
    }
    trailArt_->clear();
    const rules::Path& line = parts_.controller.view().line;
    // Undoes the cabinet's scale so the trail is equally thick at any size: at 0.5 its widths are
    // doubled. The lower bound keeps a tiny scale from blowing them up.
    float scale = 1 / std::max(0.05f, fit_.k);
    if (swipe_ && swipe_->swiping && !line.empty()) {
        // The path has started: a beam from the last picked cell to the finger.
        SwipeTrail::beam(*trailArt_, cellCentre(line.back(), shape_, look_), trail_.points().back().at, LINE_COLOUR, scale);
    } else {
        trail_.draw(*trailArt_, clock_, css::LOOK().SWIPE_FADE_S, LINE_COLOUR, scale);
    }
}

// Redraws all short-lived effects together as long as one of them exists, and clears the drawing
// once when the last is gone. A new kind of effect drawn here must be added to the test below, or
// it would not show by itself.
void MachineScene::drawFx() {
    bool rings = std::any_of(cellRing_.begin(), cellRing_.end(), [](double g) { return g > 0; });
    if (bits_.size() == 0 && !rings && ritesAim_ < 0 && glintCell_ < 0) {
        if (!fx_->shapes().empty()) fx_->clear();
        return;
    }
    fx_->clear();
    for (int c = 0; c < shape_.reels * shape_.rows; ++c) {
        double g = cellRing_[static_cast<std::size_t>(c)];
        if (g <= 0) continue;
        gfx::Point p = cellCentre(c, shape_, look_);
        // The ring widens by up to 16 px as it fades: at a level of 0.25 it has grown by 12.
        float radius = look_.cellW * 0.42f + static_cast<float>(1 - g) * RING_GROW_PX;
        fx_->circle(p.x, p.y, radius).stroke({5, 0xffd84a, static_cast<float>(g)});
        fx_->circle(p.x, p.y, radius - 4).stroke({2, 0xfff8e9, static_cast<float>(g * 0.7)});
    }
    if (ritesAim_ >= 0 && ritesAim_ < shape_.reels * shape_.rows) {
        // The crosshair over the next cell the rites will shoot.
        gfx::Point p = cellCentre(ritesAim_, shape_, look_);
        float r = look_.cellW * 0.3f;
        fx_->circle(p.x, p.y, r).stroke({3, 0xff4a3a, 0.95f});
        fx_->moveTo(p.x - r - 8, p.y).lineTo(p.x + r + 8, p.y).stroke({2.5f, 0xff4a3a, 0.95f});
        fx_->moveTo(p.x, p.y - r - 8).lineTo(p.x, p.y + r + 8).stroke({2.5f, 0xff4a3a, 0.95f});
    }
    drawGlint();
    bits_.draw(*fx_);
}

// Veils over the board: the last rites' dusk, the buffalo's eyes, and the kissed reels' darkness
// round the kiss with the lips over it.
void MachineScene::drawVeils() {
    const rules::Run* run = parts_.controller.game().run.get();
    std::vector<int> kisses;
    // Kisses are left out while reels turn, so the veils do not hang over moving symbols.
    if (run && run->fight && !spinning_) kisses = run->fight->hearts;
    gfx::Size size = cabinetSize(shape_, look_);
    float winH = shape_.rows * look_.cellH + (shape_.rows - 1) * look_.gap;
    bool busy = dusk_ > 0.002 || ritesFlare_ > 0 || !kisses.empty();
    if (!busy) {
        if (!veils_->shapes().empty()) veils_->clear();
        return;
    }
    veils_->clear();
    if (dusk_ > 0.002) veils_->rect(look_.pad, look_.pad, size.width - 2 * look_.pad, winH).fill({0x0a0610, static_cast<float>(dusk_)});
    if (ritesFlare_ > 0) {
        // The buffalo's eyes in the dark, flickering as the rites decide.
        float flicker = static_cast<float>(ritesFlare_ * (0.6 + 0.4 * std::sin(clock_ * 37)));
        float cx = size.width / 2, cy = look_.pad + winH * 0.42f;
        // Two eyes, 44 px apart, each a soft orange glow with a bright yellow centre.
        for (float dx : {-22.f, 22.f}) {
            veils_->circle(cx + dx, cy, 16).fill({0xff6a2a, flicker * 0.35f});
            veils_->circle(cx + dx, cy, 7).fill({0xffd84a, flicker});
        }
    }
    const double veil = css::LOOK().HEART_VEIL, fill = css::LOOK().HEART_FILL;
    for (int kiss : kisses) {
        int reel = kiss / shape_.rows;
        if (reel < 0 || reel >= shape_.reels) continue;
        for (int i = 0; i < shape_.rows; ++i) {
            int c = reel * shape_.rows + i;
            if (c == kiss) continue;
            gfx::Point p = cellCentre(c, shape_, look_);
            veils_->roundRect(p.x - look_.cellW / 2, p.y - look_.cellH / 2, look_.cellW, look_.cellH, 12).fill({0x140a10, static_cast<float>(veil)});
        }
        // Lips over the kiss: the next line must pass through it.
        gfx::Point p = cellCentre(kiss, shape_, look_);
        float w = static_cast<float>(fill) * look_.cellW / 2;
        // Before the spin the lips stand almost solid on the empty reel. Once symbols have landed
        // they turn half clear, so the one beneath can be read.
        bool empty = run->phase == rules::Phase::Spin;
        float a = empty ? 0.95f : 0.45f;
        // Starts at the left corner, follows the upper lip through its dip to the right corner and
        // comes back along the lower lip. All offsets are shares of w, half the lips' width.
        veils_->moveTo(p.x - w, p.y).bezierTo(p.x - w * 0.5f, p.y - w * 0.55f, p.x - w * 0.12f, p.y - w * 0.45f, p.x, p.y - w * 0.25f)
            .bezierTo(p.x + w * 0.12f, p.y - w * 0.45f, p.x + w * 0.5f, p.y - w * 0.55f, p.x + w, p.y)
            .bezierTo(p.x + w * 0.5f, p.y + w * 0.6f, p.x - w * 0.5f, p.y + w * 0.6f, p.x - w, p.y)
            .closePath()
            .fill({0xe8245a, a})
            .stroke({3, 0x5a0a20, a});
        veils_->moveTo(p.x - w * 0.85f, p.y + w * 0.02f).bezierTo(p.x - w * 0.3f, p.y + w * 0.12f, p.x + w * 0.3f, p.y + w * 0.12f, p.x + w * 0.85f, p.y + w * 0.02f)
            .stroke({3, 0x5a0a20, a});
    }
}

// In the practice, the spin's prescribed line shows as a guide to swipe along.
void MachineScene::drawGuide() {
    guide_->clear();
    const rules::Run* run = parts_.controller.game().run.get();
    // The drawing has been cleared already, so leaving here also removes a guide from before.
    if (!run || !run->practice || !picking()) return;
    std::vector<int> cells = prescribedLine(*run);
    if (cells.empty()) return;
    const rules::Path& line = parts_.controller.view().line;
    std::vector<gfx::Point> points;
    for (int c : cells) points.push_back(cellCentre(c, shape_, look_));
    guide_->poly(points, false).stroke({30, 0xfff8e9, 0.16f, gfx::LineJoin::Round, gfx::LineCap::Round});
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        // Dashes between the cells' centres, pointing the way.
        gfx::Point a = points[k], b = points[k + 1];
        // Puts four dots at 0.2, 0.4, 0.6 and 0.8 of the way. The bound lies at 0.85 so that
        // rounding in the repeated sum cannot drop the fourth or add a fifth.
        for (float f = 0.2f; f < 0.85f; f += 0.2f) {
            gfx::Point q{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            guide_->circle(q.x, q.y, 4).fill({0xfff8e9, 0.75f});
        }
    }
    for (int c : cells) {
        // The outline goes as soon as a cell is on the line, which leaves the ones still to be
        // picked.
        if (std::find(line.begin(), line.end(), c) != line.end()) continue;
        gfx::Point p = cellCentre(c, shape_, look_);
        guide_->roundRect(p.x - look_.cellW / 2 + 2, p.y - look_.cellH / 2 + 2, look_.cellW - 4, look_.cellH - 4, 12).stroke({4, 0xfff8e9, 0.8f});
    }
}

// ---- For the page's test calls ----

nlohmann::json MachineScene::facts() const {
    // What each cell shows now (blank for an emptied one), and what floats over which cell.
    std::vector<std::vector<StripEntry>> showing = shown_cols_;
    // Blanks the cells that drawReels() also shows as empty, on a copy, so that the result matches
    // the screen and the scene's own columns stay whole. The second bound covers a board with
    // fewer columns than the shape has reels.
    for (int c = 0; c < shape_.reels * shape_.rows && static_cast<std::size_t>(c / shape_.rows) < showing.size(); ++c) {
        if (cellGone_[static_cast<std::size_t>(c)] || kissEmptied_[static_cast<std::size_t>(c)]) showing[static_cast<std::size_t>(c / shape_.rows)][static_cast<std::size_t>(c % shape_.rows)].clear();
    }
    nlohmann::json saying = nlohmann::json::array();
    for (const auto& f : floatList_) saying.push_back({{"cell", f->cell}, {"text", f->said}});
    nlohmann::json cells = nlohmann::json::array();
    for (int c = 0; c < shape_.reels * shape_.rows; ++c) {
        // Positions are given in the stage's global space, with the cabinet's place and scale
        // applied, so a test can press exactly there.
        gfx::Point p = root_->toGlobal(cellCentre(c, shape_, look_));
        cells.push_back({p.x, p.y});
    }
    // Here beatsLeft is just 0 or 1, telling whether the timeline still has something to play and
    // not how much.
    return {{"shown", shown_},     {"reels", shape_.reels}, {"rows", shape_.rows},   {"cells", cells},
            {"revealing", revealing_}, {"spinning", spinning_}, {"playing", playing_}, {"beatsLeft", player_.done() ? 0 : 1},
            {"line", lineShown_},  {"scale", fit_.k}, {"trail", trail_.points().size()}, {"bits", bits_.size()},
            {"rites", rites_},     {"dusk", dusk_}, {"peeked", swipe_ ? swipe_->peeked : std::string()}, {"showing", showing}, {"saying", saying},
            {"glint", glintCell_}, {"ring", ringFacts()}};
}

}  // namespace view
