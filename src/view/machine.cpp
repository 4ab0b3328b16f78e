/*
 * Draws and drives the reel cabinet of a fight and turns pointer input into a picked line. The
 * controller's stores are read in storesChanged, which shows, rebuilds and places the cabinet and
 * starts a reveal; what the player or the scene changes goes back through calls on the controller.
 * During a reveal, reel motions and a timeline of beats run side by side: a frame first lands
 * reels, then plays due beats, fades the effect values and redraws from them. Cells are numbered
 * reel by reel, cell = reel * rows + row, in the grid, the paths and the per-cell arrays.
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

constexpr float SYMBOL_SHARE = 0.94f, SYMBOL_RAISE = 0.07f;
// The bounce value falls from 1 at 3.8 per second, so a landed reel settles in about 0.26 s.
constexpr double BOUNCE_DECAY = 3.8, BOUNCE_PX = 10;
// SHAKE_MAX caps the sum when several beats add shake close together; from the cap it dies out in
// about 0.56 s.
constexpr double SHAKE_DECAY = 1.6, SHAKE_MAX = 0.9;
// Strip speed in the cabinet's own px per second, here 240, above which tiles take their blurred
// look.
constexpr double BLUR_SPEED_PX = 0.15 * 1600;
constexpr double LIGHT_DECAY = 2.2, BREAK_FADE = 6;
constexpr float SWIPE_START_PX = 8;
constexpr float FLOAT_RISE_PX = 46;
constexpr double FLOAT_S = 1.1;
// A share of the cell's width to either side of a reel's centre. Despite the name, pointerMove
// applies it to whichever reel the pointer is near, not just the first.
constexpr float FIRST_REEL_REACH = 0.45f;
// Both are in rows: how far above the first or below the last row a drag still counts, and how far
// it may drift before the next reel's cell leaves the current row.
constexpr float ROW_BEYOND = 0.6f, ROW_STAY = 0.68f;
constexpr float DEFAULT_TOP_PX = 150, DEFAULT_FOOT_PX = 170;
constexpr double EXTEND_DIM = 0.45;

gfx::Rgb colour(std::string_view tokenName, gfx::Rgb fallback) {
    css::Color c = css::token(tokenName);
    return c == css::NO_COLOR ? fallback : static_cast<gfx::Rgb>(c);
}

// Wild wins over the suit, and a suit without a colour token of its own falls back to the reel
// shade.
gfx::Rgb tileColour(const content::SymbolDef* def) {
    if (!def) return colour("--reel-shade", 0xd9c9aa);
    if (def->wild) return colour("--tile-wild", 0xf2b632);
    return colour("--tile-" + def->suit, colour("--reel-shade", 0xd9c9aa));
}

// The first match decides: bonus, then wild, then tier, then rarity. A rarity missing from the
// table gets the same brown as no symbol at all.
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

// Gives null for an empty or unknown id, which drawTile shows as a bare tile. The pointer leads
// into the rules tables' content, so the caller doesn't own it.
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
    // The outline grows with the letters but never drops under 2 px: size 40 gets about 5.7, size
    // 13 would get 1.86 and so gets 2.
    s.strokeWidth = std::max(2.0f, size / 7);
    return s;
}

}  // namespace

// One slot of a reel together with the state it was last drawn in, which drawTile compares to skip
// needless redraws. The node pointers belong to the scene tree and die when rebuild destroys the
// root's children.
struct MachineScene::Tile {
    gfx::Node* node = nullptr;
    gfx::Graphics* plate = nullptr;
    gfx::Sprite* art = nullptr;
    gfx::Text* wild = nullptr;
    // Must differ from the empty id, since that is a valid value for an empty cell and a first
    // draw with it would otherwise look up to date.
    std::string id = "\x01";
    float blur = -1, lit = -1;
};

// A rising text. The text node belongs to floats_, so whoever drops an entry early must also see
// that node destroyed, as frame does.
struct MachineScene::Float {
    gfx::Text* text = nullptr;
    gfx::Point at;
    double age = 0;
};

// One press from down to up. The start decides when a press becomes a swipe, while last is where
// the next move's sampling begins.
struct MachineScene::Swipe {
    int pointer = 0;
    gfx::Point start, last;
    // Empty when the press hit no cell; a release without swiping then picks nothing.
    std::optional<int> pressed;
    bool swiping = false;
    bool started = false;  // the path has its first cell on the first reel
    rules::Path before;    // the line when the press began: a cancelled swipe goes back to it
    double held = 0;
};

// Builds just the hidden root; the cabinet itself waits for storesChanged to find a fight and its
// shape. The last call picks up a fight that is already under way.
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
    // The callbacks hold a weak pointer, so one that still runs after the scene is gone sees it
    // expired and leaves the dangling this alone.
    std::weak_ptr<bool> alive = alive_;
    hurryWatch_ = parts_.controller.hurry.connect([this, alive] {
        if (!alive.expired()) hurry();
    });
    newRunWatch_ = parts_.controller.newRun.connect([this, alive] {
        if (!alive.expired()) ritesSeen_ = false;
    });
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) { return !alive.expired() && frame(step); });
    storesChanged();
}

// Signals and the frame callback are cut before the root goes, so none of them can reach destroyed
// nodes.
MachineScene::~MachineScene() {
    parts_.controller.hurry.disconnect(hurryWatch_);
    parts_.controller.newRun.disconnect(newRunWatch_);
    if (stopFrames_) stopFrames_();
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
}

// The common gate for pressing, dragging, releasing, badges and dimming. The scene's own
// revealing_ and spinning_ count too, so a line can't be picked while reels still play here.
bool MachineScene::picking() const {
    const state::GameState& g = parts_.controller.game();
    return g.run && g.run->phase == rules::Phase::Line && !revealing_ && !spinning_ && parts_.controller.lineMayBeDrawn();
}

// ---- Following the stores ----

void MachineScene::storesChanged() {
    // Brings the scene in line with the stores and may be called at any time: the steps below act
    // on differences between the stores and what the scene remembers.
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    bool fight = g.run && g.run->fight && state::runScene(g, v) == state::Scene::Fight && !v.bonusMode;
    if (fight != shown_) {
        shown_ = fight;
        root_->setVisible(fight);
        // A swipe can't outlive the cabinet it was drawn on; without this, a later press would be
        // refused as a second finger.
        if (!fight) swipe_.reset();
    }
    if (!fight) return;
    const rules::Run& run = *g.run;
    // Nodes and per-cell arrays are sized by this shape, so rebuild has to come before the reveal
    // and the columns below use them.
    MachineShape shape{run.reels, run.rows, false};
    if (shape != shape_) {
        shape_ = shape;
        rebuild();
    }
    place();
    // Starts on the change alone: revealing_ is set inside startReveal, so later store changes
    // during the same reveal don't restart it.
    if (v.revealing && !revealing_) startReveal();
    if (!v.revealing && revealing_) {
        // The controller moved on without us (a new run, a skip): nothing may stay half-played.
        revealing_ = spinning_ = playing_ = false;
        reels_.clear();
    }
    if (!revealing_) {
        // A grid whose cells are all empty before the first spin would show blank reels, so it
        // gets the resting arrangement, as a missing or zero-sized grid does.
        bool fresh = run.grid && std::all_of(run.grid->begin(), run.grid->end(), [](const rules::Cell& c) { return !c; }) && run.spins == 0;
        shown_cols_ = (!run.grid || fresh || run.grid->empty()) ? restingArrangement(run) : landedColumns(run);
    }
    // Compares with what drawBadges last recorded, so unrelated store changes don't rebuild the
    // line and badges.
    if (g.run != badgeRun_ || v.line != badgeLine_) lineDirty_ = true;
    parts_.renderer.input();
}

// Makes the whole tree anew for the current shape. Children draw in the order they are added, so
// the window covers the cabinet, and dimming, line, badges and floating texts come above the
// tiles.
void MachineScene::rebuild() {
    root_->destroyChildren();
    // Tiles and floats hold raw pointers into the children just destroyed, so both lists have to
    // be emptied with them.
    tiles_.clear();
    floatList_.clear();
    gfx::Size size = cabinetSize(shape_, look_);
    root_->setHitArea(gfx::HitArea::box({0, 0, size.width, size.height}));
    shaker_ = &root_->add<gfx::Node>();

    // The cabinet is static art: drawn once into a texture (and again after a lost context).
    cabinet_ = &shaker_->add<gfx::Graphics>();
    cabinet_->roundRect(-6, -6, size.width + 12, size.height + 12, look_.radius + 6)
        .fill(gfx::LinearGradient{{0, 0}, {0, size.height}, {{0, colour("--cabinet-trim", 0xdca34b)}, {1, colour("--frame-gold-dark", 0x86501f)}}});
    cabinet_->roundRect(0, 0, size.width, size.height, look_.radius)
        .fill(gfx::LinearGradient{{0, 0}, {0, size.height}, {{0, colour("--cabinet", 0x48304f)}, {1, colour("--cabinet-low", 0x191425)}}});
    // The extra 6 px leave a 3 px margin on each side of the cells for the window's frame.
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
    windowMask_ = &shaker_->add<gfx::Graphics>();
    // Taking the 6 px off again makes the mask end exactly at the cells, so strips slide out of
    // sight inside the frame.
    windowMask_->rect(look_.pad, look_.pad, size.width - 2 * look_.pad, winH - 6).fill({0xffffff});
    window_->setMask(windowMask_);
    tiles_.resize(static_cast<std::size_t>(shape_.reels));
    for (int r = 0; r < shape_.reels; ++r) {
        gfx::Node& reel = window_->add<gfx::Node>();
        // One tile more than there are rows: with 3 rows and a strip top of 2.4, parts of entries
        // 2 to 5 are in view, which takes 4 tiles.
        for (int i = 0; i <= shape_.rows; ++i) {
            auto t = std::make_unique<Tile>();
            t->node = &reel.add<gfx::Node>();
            t->plate = &t->node->add<gfx::Graphics>();
            t->art = &t->node->add<gfx::Sprite>();
            t->art->setAnchor({0.5f, 0.5f});
            t->wild = &t->node->add<gfx::Text>(parts_.renderer.measurer(), "WILD", textStyle(15, 0xfff27a));
            t->wild->setAnchor({0.5f, 0.5f});
            t->wild->setPosition(0, look_.cellH * 0.36f);
            tiles_[static_cast<std::size_t>(r)].push_back(std::move(t));
        }
    }
    dim_ = &shaker_->add<gfx::Graphics>();
    line_ = &shaker_->add<gfx::Graphics>();
    badges_ = &shaker_->add<gfx::Node>();
    floats_ = &shaker_->add<gfx::Node>();
    int cells = shape_.reels * shape_.rows;
    // Resizing also wipes values that belonged to the old numbering: with 3 rows, cell 7 is reel
    // 2, row 1, but with 4 rows it is reel 1, row 3.
    cellLight_.assign(static_cast<std::size_t>(cells), 0);
    cellBreak_.assign(static_cast<std::size_t>(cells), 0);
    cellGone_.assign(static_cast<std::size_t>(cells), false);
    cellDim_.assign(static_cast<std::size_t>(cells), 0);
    bounce_.assign(static_cast<std::size_t>(shape_.reels), 0);
    lineDirty_ = true;
}

// Fits the cabinet into the page's "machine" box, or into a default area between fixed top and
// foot margins when there is none. Everything is in design px, with a 390 by 844 screen assumed
// while the stage has no scale yet.
void MachineScene::place() {
    float scale = parts_.renderer.stage().scale();
    gfx::Size screen = parts_.renderer.size();
    float designW = scale > 0 ? screen.width / scale : 390, designH = scale > 0 ? screen.height / scale : 844;
    gfx::Point offset = parts_.renderer.stage().offset();
    float left = scale > 0 ? -offset.x / scale : 0;
    std::optional<gfx::Rect> box = parts_.mark ? parts_.mark("machine") : std::nullopt;
    gfx::Rect area = box ? *box : gfx::Rect{left, DEFAULT_TOP_PX, designW, designH - DEFAULT_TOP_PX - DEFAULT_FOOT_PX};
    // The width limit is the screen's or the area's right edge plus 2 px, whichever is less. For
    // an area starting left of 0 it comes to the area's width plus 2: x -5 and width 300 give 295
    // + 2 + 5 = 302.
    fit_ = fitCabinet(cabinetSize(shape_, look_), area, std::min(designW, area.x + area.w + 2 - std::min(0.0f, area.x)), look_.tuck);
    root_->setPosition(fit_.at);
    root_->setScale(fit_.k);
    gfx::Size size = cabinetSize(shape_, look_);
    std::array<double, 4> at{fit_.at.x, fit_.at.y, size.width * fit_.k, size.height * fit_.k};
    // Reported only when the place or size differs, so repeated calls with the same layout send
    // nothing.
    if (parts_.controller.view().machineAt != at) parts_.controller.sceneReport([at](state::ViewState& v) { v.machineAt = at; });
}

// ---- The reveal ----

void MachineScene::startReveal() {
    // Resets what the last reveal left behind, reads the run's events once, then plans the reels
    // and the timeline from them. The caller has checked that a run exists.
    const rules::Run& run = *parts_.controller.game().run;
    revealing_ = true;
    doneSent_ = false;
    playing_ = true;
    firedPath_.clear();
    linedUpTo_ = -1;
    std::fill(cellLight_.begin(), cellLight_.end(), 0);
    std::fill(cellGone_.begin(), cellGone_.end(), false);
    landedBonus_ = 0;
    bool spun = false, rites = false;
    if (run.events) {
        for (const rules::RunEvent& e : *run.events) {
            spun = spun || e.type == rules::EventType::Spun;
            rites = rites || e.type == rules::EventType::LastRites || e.type == rules::EventType::LastRitesSnuffed;
            // If several such events carry a path, the last one is kept.
            if (e.type == rules::EventType::Fired && e.fields.contains("path")) firedPath_ = e.fields["path"].get<rules::Path>();
        }
    }
    reels_.clear();
    if (spun) {
        // The columns on show are passed in, so they must still be those from before the spin;
        // land replaces them one reel at a time.
        reels_ = planSpin(run, shown_cols_, timings_);
        spinning_ = true;
        parts_.sounds.play("spin", 1);
        parts_.controller.sceneReport([](state::ViewState& v) { v.spinning = true; });
    }
    TimelineFacts facts;
    const std::string& speed = parts_.controller.game().settings ? parts_.controller.game().settings->speed : std::string("normal");
    // A speed other than slow or fast, or no settings at all, gives a pace of 1.
    facts.pace = speed == "slow" ? css::LOOK().PACE_SLOW : speed == "fast" ? css::LOOK().PACE_FAST : 1;
    // Has to follow planSpin: the timeline needs to know how long the reels will still turn.
    // Without a spin the reel list is empty.
    facts.spinLeft = spinLeft(reels_);
    // Read before ritesSeen_ is set below, so the first rites of a run are still told apart from
    // later ones. The newRun signal clears the flag.
    facts.firstRites = !ritesSeen_;
    facts.reels = run.reels;
    if (rites) ritesSeen_ = true;
    player_.start(buildTimeline(run, facts, TimelineLook::shipped()));
    lineDirty_ = true;
}

// Runs on the controller's hurry signal. The time saved on the reels is also taken off the
// timeline; otherwise the beats after the spin would wait for reels that already stand.
void MachineScene::hurry() {
    if (!spinning_) return;
    double saved = hurrySpin(reels_, timings_);
    player_.pullForward(saved);
    shake_ = std::min(SHAKE_MAX, shake_ + 0.2);
}

// Stops one reel: bounce, sounds, and the switch from its moving strip to the landed column.
// Clearing moving makes drawReels read shown_cols_, so that column has to be set in the same call.
void MachineScene::land(int reel) {
    ReelMotion& m = reels_[static_cast<std::size_t>(reel)];
    m.moving = false;
    bounce_[static_cast<std::size_t>(reel)] = 1;
    // Two semitones higher for each reel further right: reel 0 plays at 1, reel 3 at 2^(6/12),
    // about 1.41.
    double rate = std::pow(std::pow(2.0, 2.0 / 12), reel);
    parts_.sounds.play(m.bonusLanded ? "trigger-stop" : "stop", rate);
    // Semitones above the base pitch for successive bonus symbols in one spin: the first plays at
    // rate 1, the fourth at 2. From the ninth on the last step repeats.
    static constexpr int LAND_STEPS[] = {0, 5, 7, 12, 17, 19, 24, 29, 31};
    const rules::Run& run = *parts_.controller.game().run;
    for (int i = 0; i < run.rows && run.grid; ++i) {
        const rules::Cell& c = (*run.grid)[static_cast<std::size_t>(reel * run.rows + i)];
        if (c && c->def && c->def->bonus) {
            parts_.sounds.play("land", std::pow(2.0, LAND_STEPS[std::min(landedBonus_, 8)] / 12.0));
            ++landedBonus_;
        }
    }
    if (m.teasing) parts_.sounds.play(m.bonusLanded ? "tease-hit" : "tease-miss", 1);
    std::size_t next = static_cast<std::size_t>(reel) + 1;
    // The tease sound for the next reel starts when this one stops, and rises by 0.08 per reel:
    // after reel 1 it plays at 1.08.
    if (next < reels_.size() && reels_[next].teasing && reels_[next].moving) parts_.sounds.play("tease", 1 + (reel) * 0.08);
    shown_cols_[static_cast<std::size_t>(reel)] = landedColumns(run)[static_cast<std::size_t>(reel)];
    // The spin ends with the last moving reel, whichever that is, while the timeline goes on until
    // its End beat.
    if (std::none_of(reels_.begin(), reels_.end(), [](const ReelMotion& r) { return r.moving; })) {
        spinning_ = false;
        parts_.controller.sceneReport([](state::ViewState& v) { v.spinning = false; });
    }
}

// Turns one timeline beat into sound and into the values that frame fades and draws. It is called
// from inside the player's advance.
void MachineScene::runBeat(const Beat& b) {
    if (!b.sound.empty()) parts_.sounds.play(b.sound, b.rate);
    gfx::Size size = cabinetSize(shape_, look_);
    gfx::Point middle{size.width / 2, size.height * 0.45f};
    // Beats without a valid cell put their text near the middle of the cabinet.
    auto over = [&](int cell) { return cell >= 0 && cell < shape_.reels * shape_.rows ? cellCentre(cell, shape_, look_) : middle; };
    switch (b.kind) {
        case BeatKind::Act:
        case BeatKind::Blank: {
            auto at = std::find(firedPath_.begin(), firedPath_.end(), b.cell);
            // The maximum keeps the drawn line from shrinking when a beat returns to an earlier
            // cell. With a fired path of 0, 4, 8, a beat on cell 4 sets 1, and drawLine shows 0
            // and 4.
            if (at != firedPath_.end()) linedUpTo_ = std::max(linedUpTo_, static_cast<int>(at - firedPath_.begin()));
            // A Blank beat moves the line on like an Act but leaves its cell unlit.
            if (b.kind == BeatKind::Act && b.cell >= 0 && b.cell < static_cast<int>(cellLight_.size())) cellLight_[static_cast<std::size_t>(b.cell)] = 1;
            if (!b.text.empty()) floatText(b.text, over(b.cell), b.text == "0" ? 0xd9c9aa : 0xfff27a, 30);
            lineDirty_ = true;
            break;
        }
        case BeatKind::Break:
        case BeatKind::Shatter:
            // One check covers both arrays, as rebuild gives them the same size. The break value
            // is a short flash; the gone flag keeps the cell empty until its reel falls or the
            // reveal ends.
            if (b.cell >= 0 && b.cell < static_cast<int>(cellBreak_.size())) {
                cellBreak_[static_cast<std::size_t>(b.cell)] = 1;
                cellGone_[static_cast<std::size_t>(b.cell)] = true;
            }
            shake_ = std::min(SHAKE_MAX, shake_ + 0.08);
            break;
        case BeatKind::Fall:
            // For this kind the step is a reel index. A Fall beat without a sound changes nothing
            // here.
            if (b.step < shape_.reels && !b.sound.empty()) {
                // The blocks above the holes land: the reel shows the grid the cascade left.
                const rules::Run& run = *parts_.controller.game().run;
                shown_cols_[static_cast<std::size_t>(b.step)] = landedColumns(run)[static_cast<std::size_t>(b.step)];
                for (int i = 0; i < shape_.rows; ++i) cellGone_[static_cast<std::size_t>(b.step * shape_.rows + i)] = false;
                bounce_[static_cast<std::size_t>(b.step)] = 1;
            }
            break;
        case BeatKind::Cascade:
            // The fired path belongs to the blocks before the cascade. With it emptied, later Act
            // beats find no place in it and draw no line.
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
        case BeatKind::End:
            endReveal();
            break;
        default:
            if (!b.text.empty()) floatText(b.text, over(b.cell), 0xfff8e9, 30);
            break;
    }
}

// Settles everything on the run's final grid and tells the controller. Called from the End beat.
void MachineScene::endReveal() {
    playing_ = false;
    spinning_ = false;
    revealing_ = false;
    std::fill(cellLight_.begin(), cellLight_.end(), 0);
    std::fill(cellGone_.begin(), cellGone_.end(), false);
    firedPath_.clear();
    const rules::Run& run = *parts_.controller.game().run;
    shown_cols_ = landedColumns(run);
    lineDirty_ = true;
    // Guards against a second report for the same reveal; startReveal clears the flag.
    if (doneSent_) return;
    doneSent_ = true;
    // Comes last because the controller may call back into storesChanged, which then finds the
    // scene at rest. The view's revealing flag has to be off by then, or the reveal would start
    // over.
    parts_.controller.revealDone();
}

// ---- Each frame ----

bool MachineScene::frame(double step) {
    // While hidden, time stands still here: reels and beats resume where they were.
    if (!shown_ || !root_->shown()) return false;
    clock_ += step;
    bool moving = false;
    // Reels land before beats play, so a beat due in the same frame already meets the landed
    // column.
    for (std::size_t r = 0; r < reels_.size(); ++r) {
        ReelMotion& m = reels_[r];
        if (!m.moving) continue;
        m.elapsed += step;
        moving = true;
        if (m.elapsed >= m.duration) land(static_cast<int>(r));
    }
    if (playing_) {
        moving = true;
        player_.advance(step, [this](const Beat& b) { runBeat(b); });
    }
    for (double& b : bounce_) {
        if (b > 0) {
            b = std::max(0.0, b - BOUNCE_DECAY * step);
            moving = true;
        }
    }
    for (std::size_t i = 0; i < cellLight_.size(); ++i) {
        // Lights hold at full strength while the timeline plays. endReveal zeroes them at once, so
        // this fade shows when storesChanged cut the reveal short.
        if (cellLight_[i] > 0 && !playing_) cellLight_[i] = std::max(0.0, cellLight_[i] - LIGHT_DECAY * step);
        if (cellBreak_[i] > 0) {
            cellBreak_[i] = std::max(0.0, cellBreak_[i] - BREAK_FADE * step);
            moving = true;
        }
    }
    // The calm setting suppresses the movement alone; the shake value still runs down, so turning
    // calm off doesn't release an old shake.
    bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    if (shake_ > 0) {
        shake_ = std::max(0.0, shake_ - SHAKE_DECAY * step);
        moving = true;
    }
    // Different speeds for x and y keep the cabinet from swinging along one straight line. Neither
    // offset exceeds 0.9 of SHAKE_PX.
    float sx = calm ? 0 : static_cast<float>(std::sin(91 * clock_) * css::LOOK().SHAKE_PX * shake_);
    float sy = calm ? 0 : static_cast<float>(std::cos(77 * clock_) * css::LOOK().SHAKE_PX * shake_);
    shaker_->setPosition(sx, sy);
    for (auto it = floatList_.begin(); it != floatList_.end();) {
        Float& f = **it;
        f.age += step;
        if (f.age >= FLOAT_S) {
            // The node goes first, while the entry still holds its pointer; erase then yields the
            // next entry, so the loop must not step on again.
            floats_->destroyChild(*f.text);
            it = floatList_.erase(it);
            continue;
        }
        double p = f.age / FLOAT_S;
        // The root makes the text start fast and slow down: after a quarter of its life it has
        // risen 23 of the 46 px.
        f.text->setPosition(f.at.x, f.at.y - static_cast<float>(FLOAT_RISE_PX * std::sqrt(p)));
        // Fully opaque for 70% of its life, then fading evenly: at 0.85 the alpha is 0.5.
        f.text->setAlpha(static_cast<float>(p < 0.7 ? 1 : 1 - (p - 0.7) / 0.3));
        moving = true;
        ++it;
    }
    if (swipe_) {
        swipe_->held += step;
        // Keeps frames coming for as long as a pointer is held down.
        moving = true;
    }
    drawReels();
    drawDim(step);
    // Line and badges build many nodes and strokes, so they are redone on a change; reels and
    // dimming have cheaper checks of their own.
    if (lineDirty_) {
        drawLine();
        drawBadges();
        lineDirty_ = false;
    }
    return moving;
}

void MachineScene::drawReels() {
    const rules::Run* run = parts_.controller.game().run.get();
    for (int r = 0; r < shape_.reels; ++r) {
        // Null for a reel at rest, which then takes its symbols from shown_cols_ instead of a
        // strip.
        const ReelMotion* m = static_cast<std::size_t>(r) < reels_.size() && reels_[static_cast<std::size_t>(r)].moving ? &reels_[static_cast<std::size_t>(r)] : nullptr;
        // The strip position, in cells and with a fraction, at the window's top edge. At rest any
        // whole number would do, since it cancels out in the tile's y.
        double top = m ? reelTop(*m, timings_) : 1;
        float speed = 0;
        if (m) {
            // Measures the speed on a copy moved on by 1/60 s, leaving the real motion untouched.
            // With a pitch of 100 px, 0.05 cells in that time make 300 px per second, enough to
            // blur.
            ReelMotion ahead = *m;
            ahead.elapsed += 1.0 / 60;
            speed = static_cast<float>(std::abs(reelTop(ahead, timings_) - top) * 60 * (look_.cellH + look_.gap));
        }
        // As the value falls from 1 to 0 this makes one damped swing: nothing at 1, 7.5 px up at
        // 0.75, 2.5 px down at 0.25, and back to rest.
        float bounce = static_cast<float>(std::sin(2 * M_PI * bounce_[static_cast<std::size_t>(r)]) * bounce_[static_cast<std::size_t>(r)] * BOUNCE_PX);
        double first = std::floor(top);
        float x = look_.pad + r * (look_.cellW + look_.gap) + look_.cellW / 2;
        auto& slots = tiles_[static_cast<std::size_t>(r)];
        for (int i = 0; i <= shape_.rows; ++i) {
            Tile& t = *slots[static_cast<std::size_t>(i)];
            double entry = first + i;
            std::string id;
            if (m) {
                long k = static_cast<long>(entry);
                // Positions before or past the strip's ends leave the id empty and show a bare
                // tile.
                if (k >= 0 && static_cast<std::size_t>(k) < m->strip.size()) id = m->strip[static_cast<std::size_t>(k)];
            } else if (i < shape_.rows) {
                const auto& col = shown_cols_.size() > static_cast<std::size_t>(r) ? shown_cols_[static_cast<std::size_t>(r)] : std::vector<StripEntry>{};
                if (static_cast<std::size_t>(i) < col.size()) id = col[static_cast<std::size_t>(i)];
                // Broken cells stay blank here even though the column still names their symbol.
                if (cellGone_[static_cast<std::size_t>(r * shape_.rows + i)]) id.clear();
            }
            // The fraction slides the tiles: at a strip top of 2.4, the first tile is entry 2 and
            // sits 0.4 of a pitch above the top row.
            float y = look_.pad + static_cast<float>((entry - top) * (look_.cellH + look_.gap)) + look_.cellH / 2 + bounce;
            // The extra tile is needed by a moving strip and hidden at rest, where it would lie
            // below the last row.
            bool visible = m || i < shape_.rows;
            t.node->setVisible(visible);
            t.node->setPosition(x, y);
            int cell = r * shape_.rows + i;
            // The index passes this reel's cells for the extra tile, hence the row check. Light
            // and break flash add up and may exceed 1; drawTile clamps the result.
            float lit = (!m && i < shape_.rows) ? static_cast<float>(cellLight_[static_cast<std::size_t>(cell)] + cellBreak_[static_cast<std::size_t>(cell)]) : 0;
            if (visible) drawTile(t, id, speed > BLUR_SPEED_PX ? 1.f : 0.f, lit);
        }
        (void)run;
    }
}

void MachineScene::drawTile(Tile& t, const std::string& id, float blur, float lit) {
    // Light is compared with the value last drawn, not the last one asked for, so a slow fade adds
    // up until it passes 0.02 and is drawn.
    if (t.id == id && t.blur == blur && std::abs(t.lit - lit) < 0.02f) return;
    // Must be worked out before the next lines overwrite the remembered id and blur.
    bool sameArt = t.id == id && t.blur == blur;
    t.id = id;
    t.blur = blur;
    t.lit = lit;
    const content::SymbolDef* def = symbolNamed(id);
    float w = look_.cellW, h = look_.cellH;
    t.plate->clear();
    gfx::Rgb face = colour("--reel-face", 0xfff8e9);
    t.plate->roundRect(-w / 2, -h / 2, w, h, 12).fill(gfx::LinearGradient{{0, -h / 2}, {0, h / 2}, {{0, face}, {1, colour("--reel-shade", 0xd9c9aa)}}});
    if (def) {
        t.plate->roundRect(-w / 2 + 5, -h / 2 + 5, w - 10, h - 10, 10).fill({tileColour(def), 0.9f}).stroke({3, trimColour(def, 0), 1});
        t.plate->roundRect(-w / 2 + 9, -h / 2 + 8, w - 18, h * 0.28f, 8).fill({0xffffff, 0.16f});
    }
    if (lit > 0) t.plate->roundRect(-w / 2, -h / 2, w, h, 12).stroke({5, 0xfff27a, std::min(1.f, lit)});
    // A change in light alone redraws the plate but leaves picture and size as they are.
    if (!sameArt) {
        if (def) {
            std::string name = "symbol-" + id;
            t.art->setPicture(getPicture(name));
            float px = static_cast<float>(css::LOOK().REEL_SYMBOL_PX) * SYMBOL_SHARE;
            // The blurred look is a stretch of 12% in height, without a separate picture.
            t.art->setSize(gfx::Size{px, px * (blur > 0 ? 1.12f : 1.f)});
            t.art->setPosition(0, -h * SYMBOL_RAISE + (def->wild ? -4.f : 0.f));
            t.art->setVisible(true);
        } else {
            t.art->setVisible(false);
        }
    }
    t.wild->setVisible(def && def->wild && blur == 0);
}

// Eases each cell's darkness towards its goal: 0 on the line or when no line is being picked, a
// weaker share where a cell could extend the line, full depth elsewhere.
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
            // A cell extends the line when the rules hand back a longer path; shortening or
            // restarting it doesn't count.
            bool extends = run && rules::extendPath(v.line, c, machine, false).size() > v.line.size();
            want = depth * (extends ? EXTEND_DIM : 1);
        }
        double& d = cellDim_[static_cast<std::size_t>(c)];
        double before = d;
        // Closes a share of the gap per frame: rate * step = 0.25 covers a quarter of it. The cap
        // at 1 stops a long frame from overshooting.
        d += (want - d) * std::min(1.0, rate * step);
        // Easing alone would never quite arrive; the snap ends the redraws.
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

// Shows the player's line, or during a reveal as much of the fired path as the beats have reached.
void MachineScene::drawLine() {
    const state::ViewState& v = parts_.controller.view();
    rules::Path path = v.line;
    if (revealing_) {
        path.clear();
        for (int i = 0; i <= linedUpTo_ && i < static_cast<int>(firedPath_.size()); ++i) path.push_back(firedPath_[static_cast<std::size_t>(i)]);
    }
    // Kept before the early return, so facts reports an empty line as well.
    lineShown_ = path;
    line_->clear();
    if (path.empty()) return;
    float scale = revealing_ ? 0.8f : 1.f;
    gfx::Rgb lineColour = 0xffc640, hot = 0xff7a2a;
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
    // Painted from wide to narrow, each over the last: two glows, a dark band, the line and a
    // white core. The 6 px line on the 10 px band leaves a 2 px rim on both sides.
    const Pass passes[] = {{40, hot, 0.12f}, {18, lineColour, 0.2f}, {10, 0x1e0f0a, 0.85f}, {6, lineColour, 1}, {2, 0xffffff, 0.85f}};
    for (const Pass& p : passes) {
        line_->poly(points, false).stroke({p.width * scale, p.colour, p.alpha, gfx::LineJoin::Round, gfx::LineCap::Round});
    }
    // The chain's links between cells that carry it.
    const rules::Run* run = parts_.controller.game().run.get();
    if (!revealing_ && run) {
        std::vector<rules::LineLink> links = rules::lineLinks(*run, path);
        // Link i joins path cells i and i + 1, so its mark goes halfway between those two points.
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

void MachineScene::drawBadges() {
    const state::ViewState& v = parts_.controller.view();
    const rules::RunPtr& run = parts_.controller.game().run;
    // Recorded before the early return; otherwise storesChanged would see a difference each time
    // while no badges are shown.
    badgeRun_ = run;
    badgeLine_ = v.line;
    // Old badges go before the picking check, so none stay behind once a line can no longer be
    // picked.
    badges_->destroyChildren();
    if (!run || !picking()) return;
    std::vector<rules::SlotRange> slots = rules::previewSlots(*run);
    std::vector<rules::SlotRange> onPath = v.line.empty() ? std::vector<rules::SlotRange>{} : rules::previewPath(*run, v.line);
    rules::Machine machine{shape_.reels, shape_.rows};
    float px = static_cast<float>(css::LOOK().BADGE_PX);
    for (int c = 0; c < shape_.reels * shape_.rows && static_cast<std::size_t>(c) < slots.size(); ++c) {
        bool inPath = std::find(v.line.begin(), v.line.end(), c) != v.line.end();
        // Cells on the line show what they give as part of it; the others show their plain
        // preview. Both lists are indexed by cell.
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
        std::sort(rewards.begin(), rewards.end(), [](const Reward& a, const Reward& b) { return a.high > b.high; });
        // Cells that can't join the line keep just their largest reward, which the sort has put
        // first.
        if (!(inPath || extends) && rewards.size() > 1) rewards.resize(1);
        gfx::Point centre = cellCentre(c, shape_, look_);
        float y = centre.y + look_.cellH / 2 - px * 0.9f;
        float width = 34, gap = 3;
        // Centres the row of badges on the cell: two of 34 px with a gap of 3 span 71, so their
        // centres lie 18.5 px to either side.
        float x = centre.x - (static_cast<float>(rewards.size()) * (width + gap) - gap) / 2 + width / 2;
        float alpha = !v.line.empty() && !inPath ? 0.35f : 1.f;
        for (const Reward& r : rewards) {
            gfx::Node& badge = badges_->add<gfx::Node>();
            badge.setPosition(x, y);
            badge.setAlpha(alpha);
            auto& plate = badge.add<gfx::Graphics>();
            // A plus marks a reward that isn't fixed: a range of 2 to 5 reads "2+" and gets the
            // bright rim.
            bool chance = s.chance || r.low != r.high;
            plate.roundRect(-width / 2, -px * 0.62f, width, px * 1.24f, px * 0.62f).fill({r.colour}).stroke({2, chance ? 0xfff27au : 0x1e0f0au, 1});
            auto& text = badge.add<gfx::Text>(parts_.renderer.measurer(), fmt::format("{}{}", r.low, chance ? "+" : ""), textStyle(px, 0xffffff));
            text.setAnchor({0.5f, 0.5f});
            x += width + gap;
        }
        // On a cell off the line the hex is shown only when there is no reward to show.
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

// Starts a text that frame then lifts, fades and destroys; the node and its list entry have to be
// made together.
void MachineScene::floatText(const std::string& text, gfx::Point at, gfx::Rgb fill, float size) {
    auto f = std::make_unique<Float>();
    f->text = &floats_->add<gfx::Text>(parts_.renderer.measurer(), text, textStyle(size, fill, 900));
    f->text->setAnchor({0.5f, 0.5f});
    f->at = at;
    f->text->setPosition(at);
    floatList_.push_back(std::move(f));
}

// ---- Picking a line with the pointer ----

void MachineScene::feed(int cell, bool dragging) {
    // Offers one cell to the rules and passes the resulting path to the controller if it differs.
    // Taps and drags both end up here.
    const state::ViewState& v = parts_.controller.view();
    rules::Path next = rules::extendPath(v.line, cell, {shape_.reels, shape_.rows}, dragging);
    // A dragged path keeps its first cell unless the new one restarts it on the first reel.
    if (dragging && !v.line.empty() && !next.empty() && next.front() != v.line.front() && cell / shape_.rows != 0) return;
    if (next != v.line) parts_.controller.setLine(next);
}

void MachineScene::pointerDown(gfx::PointerEvent& e) {
    if (swipe_) return;  // one finger draws at a time
    if (spinning_) {
        // The hurry is asked of the controller, not done here; the scene shortens its reels on the
        // signal.
        parts_.controller.hurrySpin();
        return;
    }
    if (!picking()) return;
    gfx::Point p = e.localIn(*root_);
    swipe_ = std::make_unique<Swipe>();
    swipe_->pointer = e.pointerId();
    swipe_->start = swipe_->last = p;
    swipe_->pressed = cellAt(p, shape_, look_);
    swipe_->before = parts_.controller.view().line;
    // With the pointer captured, a drag that leaves the cabinet still reports its moves and its
    // release to the root.
    if (gfx::Stage* stage = e.stage()) stage->capture(e.pointerId(), *root_);
}

void MachineScene::pointerMove(gfx::PointerEvent& e) {
    if (!swipe_ || e.pointerId() != swipe_->pointer) return;
    if (!picking()) {
        swipe_.reset();
        return;
    }
    gfx::Point p = e.localIn(*root_);
    Swipe& s = *swipe_;
    // The distance is in cabinet units, so the fit's scale turns it into design px: 20 units at a
    // scale of 0.5 are 10 px, past the threshold of 8.
    float moved = std::hypot(p.x - s.start.x, p.y - s.start.y) * fit_.k;
    if (!s.swiping && moved < SWIPE_START_PX) return;
    if (!s.swiping) {
        s.swiping = true;
        const state::ViewState& v = parts_.controller.view();
        // A swipe that starts over the first reel starts the path there.
        float firstX = look_.pad + look_.cellW / 2;
        if (std::abs(s.start.x - firstX) <= look_.cellW * FIRST_REEL_REACH + look_.gap) {
            s.started = true;
            rules::Path start;
            // Starting beside the first reel, but not on a cell of it, clears the line and lets
            // the samples below choose the first cell.
            if (s.pressed && *s.pressed / shape_.rows == 0) start = {*s.pressed};
            if (start != v.line) parts_.controller.setLine(start);
        } else {
            // A swipe from elsewhere can only carry on a line that already exists.
            s.started = !v.line.empty();
        }
    }
    // Samples every fifth of a cell along the pointer's way.
    float dist = std::hypot(p.x - s.last.x, p.y - s.last.y);
    // Without samples between two events a fast swipe could jump over a reel. With 100 px wide
    // cells, a move of 90 px gives 5 samples.
    int samples = std::max(1, static_cast<int>(std::ceil(dist / (look_.cellW / 5))));
    for (int k = 1; k <= samples; ++k) {
        gfx::Point q{s.last.x + (p.x - s.last.x) * k / samples, s.last.y + (p.y - s.last.y) * k / samples};
        float pitchX = look_.cellW + look_.gap, pitchY = look_.cellH + look_.gap;
        int reel = static_cast<int>(std::lround((q.x - look_.pad - look_.cellW / 2) / pitchX));
        if (reel < 0 || reel >= shape_.reels) continue;
        float centreX = look_.pad + reel * pitchX + look_.cellW / 2;
        // Leaves a neutral strip between reels, so a slanting drag doesn't pick a cell before it
        // is well over the next reel.
        if (std::abs(q.x - centreX) > look_.cellW * FIRST_REEL_REACH) continue;
        // Read anew for each sample, since the sample before may have changed the line.
        const rules::Path& line = parts_.controller.view().line;
        float rowF = (q.y - look_.pad - look_.cellH / 2) / pitchY;
        float beyond = line.empty() ? 0.5f : ROW_BEYOND;
        // With 3 rows and a line begun, positions from -0.6 to 2.6 count; the clamp below then
        // brings them to a real row.
        if (rowF < -beyond || rowF > shape_.rows - 1 + beyond) continue;
        int row = std::clamp(static_cast<int>(std::lround(rowF)), 0, shape_.rows - 1);
        if (!line.empty()) {
            int lastReel = line.back() / shape_.rows, lastRow = line.back() % shape_.rows;
            // Holds the row on the way to the next reel: from row 1, a position of 1.6 would round
            // to 2 but stays at 1.
            if (reel == lastReel + 1 && std::abs(rowF - lastRow) <= ROW_STAY) row = lastRow;
            // Limits a step to a neighbouring row: from row 0, a position on row 2 gives row 1.
            // The clamp moves towards the last row, so the result stays on the grid.
            if (reel != lastReel) row = std::clamp(row, lastRow - 1, lastRow + 1);
        } else if (!s.started && reel != 0) {
            continue;  // the line begins on the first reel
        }
        if (line.empty() && reel == 0) s.started = true;
        if (line.empty() && reel == 0) {
            parts_.controller.setLine({row});
            continue;
        }
        feed(reel * shape_.rows + row, true);
    }
    s.last = p;
}

void MachineScene::pointerUp(gfx::PointerEvent& e, bool cancelled) {
    if (!swipe_ || e.pointerId() != swipe_->pointer) return;
    // Taken out of the member first, so the press is over on every path below, and a store change
    // set off by setLine can't destroy it midway.
    std::unique_ptr<Swipe> s = std::move(swipe_);
    if (gfx::Stage* stage = e.stage()) stage->release(e.pointerId());
    if (!picking()) return;
    if (cancelled) {
        // A swipe cut short leaves no half-drawn line: the line goes back to what it was.
        if (parts_.controller.view().line != s->before) parts_.controller.setLine(s->before);
        return;
    }
    // A press that never became a swipe is a tap and picks the cell it went down on, not the one
    // under the release.
    if (!s->swiping && s->pressed) feed(*s->pressed, false);
}

// ---- For the page's test calls ----

nlohmann::json MachineScene::facts() const {
    // The cell centres are given in global coordinates, so a test can press them directly.
    nlohmann::json cells = nlohmann::json::array();
    for (int c = 0; c < shape_.reels * shape_.rows; ++c) {
        gfx::Point p = root_->toGlobal(cellCentre(c, shape_, look_));
        cells.push_back({p.x, p.y});
    }
    nlohmann::json beats = nlohmann::json::array();
    // beatsLeft is a flag, not a count: 1 while the timeline still has something to play, else 0.
    return {{"shown", shown_},     {"reels", shape_.reels}, {"rows", shape_.rows},   {"cells", cells},
            {"revealing", revealing_}, {"spinning", spinning_}, {"playing", playing_}, {"beatsLeft", player_.done() ? 0 : 1},
            {"line", lineShown_},  {"scale", fit_.k}};
}

}  // namespace view
