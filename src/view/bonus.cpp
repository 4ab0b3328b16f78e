/*
 * Plays the bonus rounds over the machine's reel window, turning a run's events into timed steps
 * and taps into moves for the controller. storesChanged() follows the stores: it opens or closes
 * the scene, starts a reveal's steps and animates boards stored outside a reveal. frame() advances
 * the clocks, runs the steps that are due, lets the round on show animate, then draws it afresh
 * from shownRun_ and the scene's own animation state. A reveal ends in stepsDone(), either at once
 * or after the result card. Controller calls can end the round, so shown_ is tested again after
 * them.
 */
#include "src/view/bonus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/rules/events.h"
#include "src/view/machine_reels.h"
#include "src/view/pictures.h"

namespace view {

using rules::Phase;
using K = BonusStepKind;

namespace {

// Seconds. A rising text lives for FLOAT_S; a call stands for CALL_SHOW_S and fades over its last
// quarter second, as draw() multiplies the time left by 4 and caps it at 1.
constexpr double FLOAT_S = 1.1, CALL_SHOW_S = 1.2;
constexpr float FLOAT_RISE_PX = 46;
// How many times faster the steps run once the player hurries a round. It is applied just to
// rounds that are not interactive, since a faster clock would change the timing a player has to
// judge.
constexpr double HURRY_X = 4;
// The least time between two shots of the hunt, so one quick double press cannot spend two of
// them.
constexpr double HUNT_SHOT_GAP_S = 0.15;
// Light lost per second: a cell lit to 1 is dark again after 1 / 1.6 = 0.625 s.
constexpr double LIGHT_DECAY = 1.6;
constexpr double DROP_STEP_S = 1.0 / 60;  // the flight's points are this far apart
// Presses the piñata takes before balls can be dropped. open() sets the count straight to this
// when balls have already landed, so a reopened round does not ask for them again.
constexpr int PINATA_HITS = 3;
constexpr float DEFAULT_TOP_PX = 150, DEFAULT_FOOT_PX = 170;  // the machine's area without the HUD's box
constexpr double PI = 3.141592653589793, TWO_PI = 2 * PI;

// Reads a colour from the page's tokens and falls back to the given one when the token is not
// known, so drawing never depends on the sheet having it.
gfx::Rgb tokenColour(std::string_view name, gfx::Rgb fallback) {
    css::Color c = css::token(name);
    return c == css::NO_COLOR ? fallback : static_cast<gfx::Rgb>(c);
}

// One table for several vocabularies: the symbols' suits, the hunt's cards and the drop's bucket
// kinds, which is why "cowboy", "attack" and "shoot" share a colour. A name that is not listed
// takes Sin's colour.
gfx::Rgb suitColour(std::string_view suit) {
    if (suit == "cowboy" || suit == "attack" || suit == "shoot") return tokenColour("--tile-cowboy", 0xa8243f);
    if (suit == "desert" || suit == "guard") return tokenColour("--tile-desert", 0x36c3ff);
    if (suit == "gold" || suit == "coins" || suit == "pays") return tokenColour("--tile-gold", 0x36c23a);
    if (suit == "wild" || suit == "multiplier") return tokenColour("--tile-wild", 0xf2b632);
    if (suit == "reducer") return 0x7a2f8f;
    return tokenColour("--tile-sin", 0x41434a);
}

// The wild flag wins over the symbol's own suit. An empty cell or one without a definition gives
// an empty name, which suitColour() then paints as Sin.
std::string suitOf(const rules::Cell& c) { return c && c->def ? (c->def->wild ? std::string("wild") : c->def->suit) : std::string(); }

double ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 3);
}

// The herd document's coin colours.
gfx::Rgb coinColour(std::string_view coin) {
    if (coin == "nugget") return tokenColour("--tile-cowboy", 0xa8243f);
    if (coin == "shield") return tokenColour("--tile-desert", 0x36c3ff);
    return tokenColour("--gold", 0xffcf3a);
}

// An id without bonus information counts as a round to watch: it may be hurried, and a tap on it
// is not taken as a move.
bool interactive(std::string_view id) {
    const rules::BonusInfo* info = rules::bonusInfo(id);
    return info && info->interactive;
}

// The heavy outlined letters every call, count and float of the rounds is written in.
gfx::TextStyle callStyle(float size, gfx::Rgb colour) {
    gfx::TextStyle s;
    s.size = size;
    s.weight = 900;
    s.colour = colour;
    s.align = gfx::TextAlign::Center;
    s.strokeColour = 0x1e0f0a;
    // The outline grows with the letters but stays at least 2 wide: size 40 gets about 5.7, size
    // 11 stays at 2.
    s.strokeWidth = std::max(2.0f, size / 7);
    return s;
}

// The names are static because a reference is returned. A suit that is not one of the three gives
// the empty NONE, not a null.
const std::string& suitName(const std::string& suit) {
    static const std::string COWBOY = "COWBOY", DESERT = "DESERT", MONEY = "MONEY", NONE;
    return suit == "cowboy" ? COWBOY : suit == "desert" ? DESERT : suit == "gold" ? MONEY : NONE;
}

// The duel's two faces: the player's gunslinger and the outlaw of the fight.
gfx::PictureHandle gunslingerPortrait(std::string_view id) {
    if (id == "cowboy") return getPicture("townsfolk-gunslinger-cowboy");
    if (id == "scout") return getPicture("townsfolk-gunslinger-scout");
    if (id == "trapper") return getPicture("townsfolk-gunslinger-trapper");
    if (id == "powderman") return getPicture("townsfolk-gunslinger-powderman");
    if (id == "croupier") return getPicture("townsfolk-gunslinger-croupier");
    if (id == "prospector") return getPicture("townsfolk-gunslinger-prospector");
    if (id == "sheriff") return getPicture("townsfolk-gunslinger-sheriff");
    if (id == "rancher") return getPicture("townsfolk-gunslinger-rancher");
    if (id == "vaquero") return getPicture("townsfolk-gunslinger-vaquero");
    // An id not in the list still gets a face, so the duel can be drawn for it.
    return getPicture("townsfolk-gunslinger-random");
}

gfx::PictureHandle outlawFace(std::string_view id) {
    if (id == "sloth") return getPicture("outlaw-sloth");
    if (id == "gluttony") return getPicture("outlaw-gluttony");
    if (id == "greed") return getPicture("outlaw-greed");
    if (id == "envy") return getPicture("outlaw-envy");
    if (id == "lust") return getPicture("outlaw-lust");
    if (id == "wrath") return getPicture("outlaw-wrath");
    if (id == "pride") return getPicture("outlaw-pride");
    if (id == "devil") return getPicture("outlaw-devil");
    return getPicture("outlaw-tin-cans");
}

// A pentatonic climb: the semitones of each step up.
double pentatonic(int step) {
    static constexpr int SEMITONES[] = {0, 2, 4, 7, 9};
    // Five notes to an octave. Step 7 is octave 1, note 2: 12 + 4 = 16 semitones, a rate of about
    // 2.52. The step must not be negative, as the remainder would then index before the table;
    // frameSky() clamps it to 0 or more.
    int octave = step / 5, within = step % 5;
    return std::pow(2.0, (12 * octave + SEMITONES[within]) / 12.0);
}

// FLY_S is the life of a text flying into a box, in place of FLOAT_S; MULT_PULSE_S is how long the
// multiplier plate swells after a wild.
constexpr double FLY_S = 0.6, MULT_PULSE_S = 0.4;

// The picture a paying wedge of the buffalo spin carries.
std::optional<gfx::PictureHandle> wedgePicture(std::string_view wedge) {
    if (wedge == "cowboy") return getPicture("symbol-six-shooter");
    if (wedge == "desert") return getPicture("ui-shield");
    if (wedge == "gold") return getPicture("ui-coin");
    if (wedge == "wild") return getPicture("symbol-golden-buffalo");
    // Sin, and a wedge that is not known, has no picture, and drawWheel() then leaves the picture
    // out.
    return std::nullopt;
}

}  // namespace

// A text on its way up or into a box. The text node belongs to texts_ and this just points at it,
// so the node has to be destroyed along with the entry, or by clearing texts_ and floats_
// together.
struct BonusScene::Float {
    gfx::Text* text = nullptr;
    gfx::Point at;  // where it rose from, as a share of the reel window: it follows a resize
    double age = 0;
    std::optional<gfx::Point> to;  // a flight into a tally box rather than a rise
};

// A dropped ball. Its result is settled before it is seen to fall: the path, the bucket and the
// words to show are filled in when it is launched, and frameDrop() just plays them back. Path
// points are in board columns, with y counted down from the first row of pegs.
struct BonusScene::Ball {
    std::vector<std::array<double, 2>> path;
    double age = 0;
    int bucket = -1;
    std::string pop;
    bool landed = false;
};

// Texts and sprites reused frame to frame: the board is drawn afresh every frame it moves.
struct BonusScene::Pool {
    // These point at children of texts_ and sprites_. Whoever destroys those children must clear
    // the matching list too, or the next label() or symbol() would write to a dead node.
    std::vector<gfx::Text*> texts;
    std::vector<gfx::Sprite*> sprites;
    // How many of each the current frame has taken. draw() sets both to zero before drawing and
    // afterwards hides the nodes beyond them.
    std::size_t textsUsed = 0, spritesUsed = 0;
};

// Builds the scene's nodes once and hides them until a round opens. The nodes are added from back
// to front: the shade over the street, the board's shapes, the symbols, then the texts.
BonusScene::BonusScene(BonusParts parts) : parts_(std::move(parts)), t_(BonusTimings::shipped()), pool_(std::make_unique<Pool>()) {
    gfx::Node& layer = parts_.renderer.stage().layer(gfx::Layer::machine);
    root_ = &layer.add<gfx::Node>();
    root_->setLabel("bonus");
    root_->setVisible(false);
    root_->setPointerMode(gfx::PointerMode::Static);
    root_->setCursor("pointer");
    root_->on(gfx::PointerEventType::Down, [this](gfx::PointerEvent& e) { tap(e.localIn(*root_)); });
    root_->on(gfx::PointerEventType::Move, [this](gfx::PointerEvent& e) { aim(e.localIn(*root_)); });
    shade_ = &root_->add<gfx::Graphics>();
    board_ = &root_->add<gfx::Graphics>();
    sprites_ = &root_->add<gfx::Node>();
    texts_ = &root_->add<gfx::Node>();
    // The frame callback holds a weak reference to alive_ and tests it before touching the scene,
    // so a call that arrives after the scene is gone does nothing.
    std::weak_ptr<bool> alive = alive_;
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) { return !alive.expired() && frame(step); });
    // Last in the constructor because a run may already be in a round, and opening it needs the
    // nodes made above.
    storesChanged();
}

BonusScene::~BonusScene() {
    // The frames stop before the nodes go, so that no frame can draw into destroyed ones.
    if (stopFrames_) stopFrames_();
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
}

void BonusScene::play(const std::string& id, double rate) {
    // Steps without a sound carry an empty id, so the test is here and the callers need none.
    if (!id.empty()) parts_.sounds.play(id, rate);
}

// ---- Following the stores ----

void BonusScene::storesChanged() {
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    if (resultUp_ && !v.bonusResult) {
        // The card was closed from the HUD: the reveal ends here.
        resultUp_ = false;
        finale_.reset();
        // resultUp_ is already false at this point, so if this call leads back into
        // storesChanged() the branch is not taken a second time.
        if (v.revealing) parts_.controller.revealDone();
        return;
    }
    // The round shows just while a fight's run is on the run screen with a bonus mode set and no
    // history open. Looking at the history therefore closes the scene, and coming back goes
    // through open(), which rebuilds the board from the run.
    bool want = g.run && g.run->fight && v.screen == state::Screen::Run && v.bonusMode.has_value() && !v.history;
    if (want != shown_) {
        shown_ = want;
        root_->setVisible(want);
        if (want) open();
        else close();
    }
    if (!shown_) return;
    const rules::Run& run = *g.run;
    // Another round may follow while the scene stays shown. Right after the open() above the ids
    // agree, so nothing is opened twice.
    if (*v.bonusMode != id_) open();
    // Before boardChanged(), since the texts it sends up are placed by window_, which place()
    // works out.
    place();
    if (g.run != seenRun_) {
        seenRun_ = g.run;
        // shownRun_ is what gets drawn. It keeps the last run that was still in a bonus phase, so
        // the final board stays up for its reveal and finale after the run itself has moved on.
        // With nothing shown yet, whatever run there is will do.
        if (rules::bonusPhase(run.phase) || !shownRun_) shownRun_ = g.run;
        boardChanged();
    }
    // While the run still waits in phase "bonus" its events are the spin's that called the herd: the
    // machine played those, and the round's own come with its start.
    if (v.revealing && !playing_ && !resultUp_ && !finale_ && run.phase != Phase::Bonus) {
        // Events are told apart by pointer. A store change that leaves the same events in place
        // does not replay them, and they are marked as played before their steps start.
        if (run.events && !run.events->empty() && run.events != playedEvents_) {
            playedEvents_ = run.events;
            // The first reveal since the round opened gets the intro; startSteps() then sets
            // introSeen_, so later ones go straight to their own steps.
            startSteps(*run.events, !introSeen_);
        }
    }
    parts_.renderer.input();
}

void BonusScene::open() {
    const state::ViewState& v = parts_.controller.view();
    id_ = v.bonusMode.value_or("");
    introSeen_ = false;
    playing_ = false;
    steps_.clear();
    finale_.reset();
    resultUp_ = false;
    floats_.clear();
    // This destroys the pooled labels along with the floats, which is why both lists are emptied
    // around it. The sprites stay and are used again.
    texts_->destroyChildren();
    pool_->texts.clear();
    wheel_ = Wheel::Idle;
    wildLandings_ = payLandings_ = 0;
    wheelTouched_ = false;
    // Well past the length of a pulse, so the multiplier plate starts at its normal size.
    multPulse_ = 99;
    skyStamped_ = false;
    flights_ = skyStamps_ = 0;
    faces_.clear();
    drawing_ = false;
    duelHold_ = 0;
    skyAnimating_ = false;
    skyWait_ = 0;
    pinataHits_ = 0;
    pinataAge_ = 0;
    balls_.clear();
    launched_ = 0;
    // For this hold, as for fuse_ and headsAt_ below, -1 means not running; 0 would be a hold that
    // has just begun, the first cell or the start of the heads' run.
    dropHold_ = -1;
    hopping_ = false;
    fuse_ = -1;
    headsAt_ = -1;
    dark_ = darkTo_ = 0;
    call_.clear();
    const rules::RunPtr& run = parts_.controller.game().run;
    // Marking the run as seen here keeps storesChanged() from calling boardChanged() for it, so a
    // reopened board is not animated as if it had just changed.
    seenRun_ = run;
    shownRun_ = run;
    seenBoard_ = nullptr;
    // A round being entered plays its intro; one reopened mid-way (a reload) rebuilds itself from its
    // board: no intro, nothing replayed.
    bool entering = run && run->phase == Phase::Bonus;
    // A round opened mid-way counts its intro as seen and its present events as played. A round
    // being entered leaves playedEvents_ null, so the first events that come with its start are
    // sure to be new.
    introSeen_ = !entering;
    playedEvents_ = entering ? nullptr : (run ? run->events : nullptr);
    if (run && run->dropRound && !run->dropRound->landed.empty()) pinataHits_ = PINATA_HITS;
    // The counts and amounts taken from here on are starting points. Later changes are shown as
    // the difference from them, so what was won before a reload does not fly into the boxes again.
    if (run) launched_ = run->dropRound ? static_cast<int>(run->dropRound->landed.size()) : 0;
    if (run) skySpins_ = run->skyRound ? run->skyRound->spins : 0;
    duelWon_ = run && run->duelRound ? run->duelRound->won : rules::Amounts{};
    if (run && run->spinRound) wheelPaid_ = {run->spinRound->totals.shoot, run->spinRound->totals.guard, run->spinRound->totals.pays};
    else wheelPaid_ = {};
    syncFromRun();
    if (entering || !run) return;
    // No steps play for a reopened round, so the Ready step that would let the player pick never
    // comes; the stage is set here instead.
    if (run->huntRound) parts_.controller.sceneReport([](state::ViewState& n) { n.huntStage = state::PickStage::Ready; });
    // With no cell chosen yet the dynamite goes straight back to hopping. After a choice it must
    // not.
    if (run->blastRound && !run->blastRound->chosen) {
        hopping_ = true;
        parts_.controller.sceneReport([](state::ViewState& n) { n.blastStage = state::PickStage::Ready; });
    }
    // Reopened while the controller waits for a reveal with nothing left to play: the next frame lets
    // it go on.
    resumeNudge_ = true;
}

void BonusScene::close() {
    playing_ = false;
    steps_.clear();
    floats_.clear();
    texts_->destroyChildren();
    pool_->texts.clear();
    // Unlike open(), closing drops the sprites as well, and their pool list with them.
    sprites_->destroyChildren();
    pool_->sprites.clear();
    balls_.clear();
    finale_.reset();
    resultUp_ = false;
    id_.clear();
    shownRun_.reset();
}

// The shown cells follow the run whenever no steps are changing them.
void BonusScene::syncFromRun() {
    const rules::Run& run = *parts_.controller.game().run;
    reels_ = run.reels;
    rows_ = run.rows;
    // Cells are numbered down each reel in turn: cell = reel * rows + row. The per-cell lists
    // below share this size, which lets runStep() check an index against one of them and use it in
    // the others.
    const std::size_t cells = static_cast<std::size_t>(reels_ * rows_);
    lit_.assign(cells, 0);
    gone_.assign(cells, false);
    open_.assign(cells, false);
    turned_.assign(cells, false);
    cellText_.assign(cells, "");
    cellColour_.assign(cells, 0);
    whirl_ = false;
    line_.clear();
    grid_ = run.grid ? *run.grid : rules::Grid(cells);
    // A grid shorter than the window is filled out with empty cells, so drawing can index it by
    // cell.
    grid_.resize(cells);
    if (run.stampedeRound) {
        for (const rules::StampedeCoin& c : run.stampedeRound->locked) {
            std::size_t at = static_cast<std::size_t>(c.slot);
            // A slot outside the present window is skipped instead of written past the end.
            if (at >= cells) continue;
            // A coin carries its value in the field of its own kind: damage for a nugget, guard
            // for a shield, pays for anything else.
            int value = c.coin == "nugget" ? c.damage : c.coin == "shield" ? c.guard : c.pays;
            cellText_[at] = fmt::format("{}", value);
            cellColour_[at] = coinColour(c.coin);
        }
    }
    // Outside the rush there are no sticky cells, and any left from an earlier state are dropped.
    sticky_ = run.rushRound ? run.rushRound->sticky : std::vector<int>{};
    if (run.blastRound && run.blastRound->grid) {
        // The blast has its own grid behind the boulders, which replaces the run's. The marked
        // cell and the dynamite's hops are worked out from the same run, so they agree with what
        // is drawn.
        grid_ = *run.blastRound->grid;
        ten_ = blastTenCell(run);
        hops_ = dynamiteHops(run, static_cast<int>(cells), 600);
    }
    if (run.huntRound) {
        for (int c : run.huntRound->picked) {
            // The picks are checked on both sides before they are used as an index, since a
            // negative one would become huge once unsigned.
            if (c >= 0 && static_cast<std::size_t>(c) < cells) turned_[static_cast<std::size_t>(c)] = true;
        }
    }
    // One glow for each bucket, in the buckets' order; frameDrop() fades them and drawDrop() reads
    // them.
    bucketGlow_.assign(run.dropRound ? run.dropRound->buckets.size() : 0, 0);
}

// A step taken outside a reveal (the wheel, the duel, the sky, the drop store their boards as they
// go): the scene animates what the board now says.
void BonusScene::boardChanged() {
    const rules::Run& run = *parts_.controller.game().run;
    if (run.spinRound && run.spinRound.get() != seenBoard_) {
        seenBoard_ = run.spinRound.get();
        const rules::SpinRound& s = *run.spinRound;
        // A landed wedge means a spin to show. While the wheel is already spinning or holding it
        // is left alone, so a store change in mid-spin does not start the turn again.
        if (s.landed && wheel_ != Wheel::Spinning && wheel_ != Wheel::Holding) spinWheelTo(s);
    }
    // The count of spins tells a new sky from any other change of the run. The animation starts
    // from zero and its stamp is still to come.
    if (run.skyRound && run.skyRound->spins != skySpins_) {
        skySpins_ = run.skyRound->spins;
        skyAnimating_ = true;
        skyStamped_ = false;
        skyAge_ = 0;
        play("sky-suit");
    }
    if (run.duelRound && run.events) {
        for (const rules::RunEvent& e : *run.events) {
            if (e.type != rules::EventType::DuelDraw) continue;
            bool hit = e.as<rules::DuelDrawFields>().hit.has_value();
            floatText(hit ? "BANG!" : "MISSED", {window_.x + window_.w / 2, duelBar().y - 30}, hit ? 0xfff27a : 0xff6a4a, 34);
            // A miss is named by the side of the bar it fell on: "MISSED" before the middle, "TOO
            // SLOW!" from the middle on. duelPlace_ was set by the tap that made this draw.
            call_ = hit ? duelCall(e) : std::string(duelPlace_ < 0.5 ? "MISSED" : "TOO SLOW!");
            callAge_ = 0;
            play(hit ? "showdown-shot" : "bonus-empty");
            const rules::Amounts& won = run.duelRound->won;
            // The run holds totals, so what flies is the growth since the last draw: with 6 attack
            // before and 10 now, "+4" goes to the attack box.
            flyAmounts({won.shoot - duelWon_.shoot, won.guard - duelWon_.guard, won.pays - duelWon_.pays}, {window_.x + window_.w / 2, duelBar().y});
            duelWon_ = won;
            // The marker stops for the result. frameDuel() waits out the hold, then either ends
            // the duel or starts the next draw because drawing_ is false.
            drawing_ = false;
            duelHold_ = t_.duel.resultHoldS;
        }
    }
}

// ---- Steps ----

void BonusScene::startSteps(const rules::Events& events, bool intro) {
    const rules::Run& run = *parts_.controller.game().run;
    // The whole reveal becomes one list of steps with their times, and frame() walks it with
    // clock_ and next_, both of which restart here.
    steps_ = bonusSteps(run, events, t_, intro);
    next_ = 0;
    clock_ = 0;
    playing_ = true;
    // True from the start of an intro that opens in the dark until its Lift step; tap() ignores
    // presses meanwhile.
    introUnder_ = intro && !steps_.empty() && steps_.front().kind == K::Dark;
    introSeen_ = true;
    // The cells start from what the board showed before this reveal.
    for (const rules::RunEvent& e : events) {
        // The coins already locked when the spin began are written back first. The new ones appear
        // one by one as their Stop steps run.
        if (e.type == rules::EventType::StampedeSpin) {
            std::fill(cellText_.begin(), cellText_.end(), "");
            for (const rules::StampedeCoin& c : e.as<rules::StampedeSpinFields>().locked) {
                std::size_t at = static_cast<std::size_t>(c.slot);
                if (at >= cellText_.size()) continue;
                const std::string& coin = c.coin;
                int v = coin == "nugget" ? c.damage : coin == "shield" ? c.guard : c.pays;
                cellText_[at] = fmt::format("{}", v);
                cellColour_[at] = coinColour(coin);
            }
        }
        // The round is ending, so no more picks may be made while its reveal plays. The blast
        // below is treated the same once its cell is chosen, and its dynamite stops hopping.
        if (e.type == rules::EventType::HuntEnd) parts_.controller.sceneReport([](state::ViewState& n) { n.huntStage = state::PickStage::None; });
        if (e.type == rules::EventType::BlastChoice) {
            hopping_ = false;
            parts_.controller.sceneReport([](state::ViewState& n) { n.blastStage = state::PickStage::None; });
        }
    }
}

// Carries out one step: its sound first, then the change it makes to the cells, the call, the
// darkness or the finale. It mostly sets state for draw() and the frame functions, so a step
// itself takes no time.
void BonusScene::runStep(const BonusStep& s) {
    play(s.sound, s.rate);
    gfx::Point middle{window_.x + window_.w / 2, window_.y + window_.h / 2};
    auto centreOf = [&](int cell) {
        gfx::Rect r = cellRect(cell);
        return gfx::Point{r.x + r.w / 2, r.y + r.h / 2};
    };
    // Runs a function on the step's cells, leaving out those outside the window. The cases below
    // can index the per-cell lists without checking again.
    auto each = [&](auto&& f) {
        for (int c : s.cells) {
            if (c >= 0 && static_cast<std::size_t>(c) < gone_.size()) f(static_cast<std::size_t>(c));
        }
    };
    switch (s.kind) {
        case K::Dark: darkTo_ = t_.dark; break;
        case K::Title:
            call_ = s.text;
            callAge_ = 0;
            break;
        case K::Lift:
            darkTo_ = 0;
            introUnder_ = false;
            break;
        case K::Whirl:
            whirl_ = true;
            each([&](std::size_t c) { open_[c] = true; });
            break;
        case K::Stop:
            each([&](std::size_t c) {
                open_[c] = false;
                // A stopping cell keeps its text as the coin's value. "+1×" is not a value of the
                // cell, so it just floats up and the cell stays unlocked.
                if (!s.text.empty() && s.text != "+1×") {
                    cellText_[c] = s.text;
                    cellColour_[c] = tokenColour("--gold", 0xffcf3a);
                }
                if (!s.text.empty()) floatText(s.text, centreOf(static_cast<int>(c)), 0xfff27a);
                lit_[c] = 1;
            });
            break;
        case K::Clear:
            // One row across the reels. With three rows, row 2 is cells 2, 5, 8 and so on.
            for (int reel = 0; reel < reels_; ++reel) gone_[static_cast<std::size_t>(reel * rows_ + s.row)] = true;
            break;
        case K::Fill:
            grid_ = s.grid;
            grid_.resize(gone_.size());
            std::fill(gone_.begin(), gone_.end(), false);
            // The cells of a Fill are the ones that stick. In the rush an empty list means none
            // stick and clears them; in other rounds it says nothing, and the old ones stay.
            if (!s.cells.empty() || parts_.controller.game().run->rushRound) sticky_ = s.cells;
            line_.clear();
            break;
        case K::Light:
            each([&](std::size_t c) { lit_[c] = 1; });
            if (!s.text.empty()) {
                call_ = s.text;
                callAge_ = 0;
            }
            break;
        case K::Rise:
        case K::Act:
        case K::Card:
        case K::Stick:
            if (!s.text.empty()) {
                gfx::Point at = s.cells.empty() ? middle : centreOf(s.cells.front());
                floatText(s.text, at, s.kind == K::Card && s.text == "SPOOKED!" ? 0xff6a4a : 0xfff27a);
            }
            each([&](std::size_t c) {
                lit_[c] = 1;
                if (s.kind == K::Card) turned_[c] = true;
                // A cell that acts is visible again even if an earlier step had cleared it.
                if (s.kind == K::Act) gone_[c] = false;
            });
            if (s.kind == K::Stick) each([&](std::size_t c) { sticky_.push_back(static_cast<int>(c)); });
            break;
        case K::Shatter:
        case K::Burst:
            each([&](std::size_t c) {
                // Both kinds open the cell and light it, but a shattered one is left empty while a
                // burst one shows its symbol.
                gone_[c] = s.kind == K::Shatter;
                turned_[c] = true;
                lit_[c] = 1;
            });
            break;
        case K::Fuse: fuse_ = s.cells.empty() ? -1 : s.cells.front(); break;
        case K::Explode:
            each([&](std::size_t c) {
                turned_[c] = true;
                lit_[c] = 1;
            });
            // The fuse has burnt out, so the dynamite is no longer drawn, and the dark lifts for
            // the blast.
            fuse_ = -1;
            darkTo_ = 0;
            floatText("BOOM!", middle, 0xff6a4a, 44);
            break;
        case K::Call:
            if (!s.text.empty()) {
                call_ = s.text;
                callAge_ = 0;
            }
            break;
        // Starts the heads' run-in: from 0 on, frame() adds to headsAt_ and drawHunt() turns it
        // into how far off the heads still are.
        case K::Heads: headsAt_ = 0; break;
        case K::Ready:
            // The intro is over and the player may act. The stage goes to the controller's view,
            // which tap() reads back before it accepts a shot.
            if (id_ == "buffalo-hunt") parts_.controller.sceneReport([](state::ViewState& n) { n.huntStage = state::PickStage::Ready; });
            if (id_ == "buffalo-blast") {
                hopping_ = true;
                hopClock_ = 0;
                parts_.controller.sceneReport([](state::ViewState& n) { n.blastStage = state::PickStage::Ready; });
            }
            break;
        case K::Shot:
            sinceShot_ = 0;
            floatText("BLAM!", s.cells.empty() ? middle : centreOf(s.cells.front()), 0xfff8e9, 26);
            break;
        case K::Turn:
            for (int reel = 0; reel < reels_; ++reel) turned_[static_cast<std::size_t>(reel * rows_ + s.row)] = true;
            break;
        case K::Boulders:
        case K::Pass:
        case K::Roll:
            if (s.kind == K::Roll) {
                wheel_ = Wheel::Rolling;
                wheelAge_ = 0;
                // The start angle is set back by whole fall turns. frameWheel() adds the same
                // turns while the wheel rolls in, so it comes to rest at exactly the angle it had.
                wheelFrom_ = wheelAngle_ - t_.wheel.fallTurns * TWO_PI;
            }
            break;
        case K::Slam: floatText("GOLD RUSH!", middle, 0xffcf3a, 40); break;
        case K::Fly: {
            gfx::Point from = s.cells.empty() ? middle : centreOf(s.cells.front());
            gfx::Rgb colour = s.box == "attack" ? suitColour("cowboy") : s.box == "block" ? suitColour("desert") : s.box == "coins" ? suitColour("gold") : tokenColour("--gold", 0xffcf3a);
            flyText(s.text, from, tallyBox(s.box), colour);
            break;
        }
        case K::Line:
            line_ = s.cells;
            floatText(s.text, middle, s.text == "NO LUCK" ? 0xd9c9aa : 0xfff27a, 28);
            break;
        case K::Finale: {
            const rules::Run& run = *parts_.controller.game().run;
            rules::Amounts banked;
            std::string id = id_;
            // The round just finished is the last one in the fight's draft, and its totals are
            // what the finale counts up. Its id also replaces the scene's, so the words match the
            // amounts.
            if (run.fight && run.fight->draft && !run.fight->draft->bonuses.empty()) {
                banked = run.fight->draft->bonuses.back().totals;
                id = run.fight->draft->bonuses.back().id;
            }
            finale_ = bonusFinale(id, banked);
            finaleAge_ = 0;
            // The whole board is laid open for the finale, including what the player did not pick.
            std::fill(turned_.begin(), turned_.end(), true);
            double rest = 0;
            // frame() has already moved next_ past this step, so the loop sees just the later
            // ones. With the finale at 4.0 s and the last step at 6.5 s it lasts 2.5 s; it never
            // gets less than half a second.
            for (std::size_t k = next_; k < steps_.size(); ++k) rest = std::max(rest, steps_[k].at - s.at);
            finaleLength_ = std::max(0.5, rest);
            break;
        }
        case K::End: stepsDone(); break;
    }
}

void BonusScene::stepsDone() {
    playing_ = false;
    whirl_ = false;
    // After a finale the reveal stays open: the result card goes up first and closeResult()
    // reports the end. Without one the controller is told at once.
    if (finale_) {
        resultUp_ = true;
        receiptAge_ = 0;
        parts_.controller.showBonusResult();
        return;
    }
    parts_.controller.revealDone();
}

void BonusScene::closeResult() {
    if (!resultUp_) return;
    // Cleared before the controller closes the card. Otherwise storesChanged() would find the card
    // gone with resultUp_ still set and end the reveal itself, and it would be ended twice.
    resultUp_ = false;
    finale_.reset();
    parts_.controller.closeBonusResult();
    // Asked again here, because closing the card may already have ended the reveal.
    if (parts_.controller.view().revealing) parts_.controller.revealDone();
}

// ---- Input ----

void BonusScene::tap(gfx::Point at) {
    if (!shown_) return;
    const state::ViewState& v = parts_.controller.view();
    const rules::RunPtr& runPtr = parts_.controller.game().run;
    // While a panel is open its presses are not moves in the round beneath it.
    if (!runPtr || v.panel != state::Panel::None) return;
    const rules::Run& run = *runPtr;
    if (introUnder_) return;  // taps during the intro do nothing
    if (resultUp_) {
        closeResult();
        return;
    }
    if (finale_ && playing_) {
        // The count jumps to the whole amount and the celebration is cut short.
        finaleAge_ = finaleLength_;
        // The time left until the last step. rushCut is the share of it to skip: with 2 s left and
        // a share of 0.5, the clock jumps 1 s ahead. The steps passed over still run on the next
        // frame, in order.
        double left = steps_.empty() ? 0 : steps_.back().at - clock_;
        clock_ += left * t_.rushCut;
        return;
    }
    if (!interactive(id_)) {
        // A round that is just watched has no moves, so a press during its steps asks for the
        // faster clock.
        if (playing_) parts_.controller.hurryBonus();
        return;
    }
    switch (run.phase) {
        case Phase::BuffaloHunt:
            // A shot needs the stage to be ready, no steps playing and a short gap since the last.
            // A press between two cells is no shot and does not restart that gap.
            if (v.huntStage != state::PickStage::Ready || playing_ || sinceShot_ < HUNT_SHOT_GAP_S) return;
            if (auto cell = cellAt(at)) {
                sinceShot_ = 0;
                parts_.controller.huntShootView(*cell);
            }
            return;
        case Phase::BuffaloBlast:
            if (!hopping_ || playing_) return;
            // The cell under the dynamite at this moment is stored just before it is confirmed, so
            // what the player saw is what gets blown up.
            parts_.controller.setBlastChoice(dynamite_);
            parts_.controller.confirmBlast();
            return;
        case Phase::BuffaloSpin:
            // A press during a spin hurries it. One that comes while the wheel rolls in or holds
            // is dropped by the next line, which asks for an idle wheel.
            if (wheel_ == Wheel::Spinning && run.spinRound && run.spinRound->landed) return hurryWheel(*run.spinRound);
            if (v.spinStage != state::SpinStage::Wheel || wheel_ != Wheel::Idle || v.revealing) return;
            if (run.spinRound && !run.spinRound->landed) parts_.controller.spinBuffaloWheelView();
            return;
        case Phase::QuickDraw:
            if (!drawing_ || v.revealing) return;
            // The marker's place comes from the duel's own clock and is kept, because
            // boardChanged() reads it to say which side a miss was on. The controller gets it as
            // an offset worked out with the size of the zone.
            duelPlace_ = duelMarker(duelClock_, run.duelRound ? run.duelRound->draws : 0);
            parts_.controller.duelDrawView(duelOffset(duelPlace_, duelZone(run)));
            return;
        case Phase::BigSky:
            if (v.skyReady && !skyAnimating_) parts_.controller.skyGo();
            return;
        case Phase::Drop: {
            if (v.revealing) return;
            // The first three presses break the piñata and launch nothing. The pitch goes up with
            // each: 1.1, 1.2, then 1.3.
            if (pinataHits_ < PINATA_HITS) {
                ++pinataHits_;
                play(pinataHits_ < PINATA_HITS ? "drop-pinata-hit" : "drop-pinata-burst", 1 + 0.1 * pinataHits_);
                gfx::Point mid{window_.x + window_.w / 2, window_.y + window_.h * 0.35f};
                if (pinataHits_ == 1) floatText("WHACK IT AGAIN!", mid, 0xfff27a, 26);
                else if (pinataHits_ == 2) floatText("ONE MORE!", mid, 0xfff27a, 26);
                else floatText("DROP!", mid, 0xffcf3a, 40);
                return;
            }
            // Counted by balls launched here, so one still in the air is already spent. The
            // cooldown keeps two from falling on top of each other.
            if (!run.dropRound || launched_ >= run.dropRound->balls || dropCooldown_ > 0) return;
            aim(at);
            // The flight is worked out before the controller stores the ball, from the same run
            // and aim that will decide it. Afterwards the run already has this ball in it and
            // would give the next one's flight.
            rules::DropFlight flight = dropFlightFor(run, dropAim_);
            std::optional<int> bucket = parts_.controller.dropBallView(dropAim_);
            // The controller refused the ball: nothing is launched and no cooldown starts.
            if (!bucket) return;
            auto ball = std::make_unique<Ball>();
            ball->path = std::move(flight.path);
            ball->bucket = *bucket;
            // The run is fetched again, as the controller may have replaced it, and run above must
            // not be used after that.
            const rules::RunPtr& after = parts_.controller.game().run;
            if (after->events) {
                for (const rules::RunEvent& e : *after->events) {
                    if (e.type != rules::EventType::DropBall) continue;
                    const rules::DropBallFields& told = e.as<rules::DropBallFields>();
                    const std::string& kind = told.kind;
                    int m = told.multiplier, paid = told.paid;
                    // A bucket that changes the multiplier tells the new one, a paying one its
                    // amount. frameDrop() later looks for the leading "+" to decide whether the
                    // words fly to a box.
                    ball->pop = kind == "multiplier" || kind == "reducer" ? fmt::format("NOW ×{}", m)
                                : paid > 0                                ? fmt::format("+{}", paid)
                                                                          : std::string("NOTHING");
                }
            }
            balls_.push_back(std::move(ball));
            ++launched_;
            dropCooldown_ = t_.drop.cooldownS;
            // The HUD's count goes down at the launch, not at the landing.
            parts_.controller.setBallsLeft(after->dropRound ? after->dropRound->balls - launched_ : 0);
            return;
        }
        default:
            return;
    }
}

bool BonusScene::pressKey() {
    // In the other rounds the key is not taken, and the caller is told so by false.
    if (!shown_ || (id_ != "quick-draw" && id_ != "drop")) return false;
    // A tap where the aim stands: the duel takes it wherever it lands.
    gfx::Rect b = dropBoard();
    // The press is put at the pixel that aim() turns back into the same dropAim_, so using the key
    // does not move the aim.
    tap({static_cast<float>(b.x + dropAim_ * b.w / rules::RULES.DROP_COLUMNS), b.y});
    return true;
}

bool BonusScene::aimKey(int way) {
    if (!shown_ || id_ != "drop") return false;
    // Half a column for each press, kept between the board's two edges.
    dropAim_ = std::clamp(dropAim_ + 0.5 * way, 0.0, static_cast<double>(rules::RULES.DROP_COLUMNS));
    parts_.renderer.input();
    return true;
}

void BonusScene::aim(gfx::Point at) {
    if (!shown_ || id_ != "drop") return;
    gfx::Rect b = dropBoard();
    double unit = b.w / rules::RULES.DROP_COLUMNS;
    // From pixels to columns: the left edge is 0, the right edge DROP_COLUMNS, and a pointer
    // outside the board aims at the nearer edge.
    dropAim_ = std::clamp((at.x - b.x) / unit, 0.0, static_cast<double>(rules::RULES.DROP_COLUMNS));
}

// ---- Geometry ----

void BonusScene::place() {
    float scale = parts_.renderer.stage().scale();
    gfx::Size screen = parts_.renderer.size();
    gfx::Point offset = parts_.renderer.stage().offset();
    // The whole screen in the stage's own units. With a scale of 2, an offset of 100 and 1000
    // pixels across, it starts at -50 and is 500 wide. A scale of zero would divide by zero, so
    // the last screen is kept.
    if (scale > 0) screen_ = {-offset.x / scale, -offset.y / scale, screen.width / scale, screen.height / scale};
    const rules::Run& run = *parts_.controller.game().run;
    reels_ = run.reels;
    rows_ = run.rows;
    // The cabinet fitted as the machine fits it, into the HUD's machine box (or the default area): the
    // rounds play in its reel window whatever the machine shows meanwhile.
    const CabinetLook look = CabinetLook::shipped();
    MachineShape shape{reels_, rows_, false};
    std::optional<gfx::Rect> box = parts_.mark ? parts_.mark("machine") : std::nullopt;
    // When the HUD gives no box, the area is the screen less a strip at the top and one at the
    // foot.
    gfx::Rect area = box ? *box : gfx::Rect{screen_.x, screen_.y + DEFAULT_TOP_PX, screen_.w, screen_.h - DEFAULT_TOP_PX - DEFAULT_FOOT_PX};
    CabinetFit fit = fitCabinet(cabinetSize(shape, look), area, std::min(screen_.w, area.x + area.w + 2 - std::min(0.0f, area.x)), look.tuck);
    // The reel window inside the fitted cabinet: the padding in from its corner, then the cells
    // and the gaps between them, one gap fewer than cells each way, all times the fit's scale.
    window_ = {fit.at.x + look.pad * fit.k, fit.at.y + look.pad * fit.k, (reels_ * look.cellW + (reels_ - 1) * look.gap) * fit.k,
               (rows_ * look.cellH + (rows_ - 1) * look.gap) * fit.k};
    // Presses count anywhere on the screen, not just on the board, which the rounds with a single
    // action rely on.
    root_->setHitArea(gfx::HitArea::box(screen_));
}

gfx::Rect BonusScene::cellRect(int cell) const {
    // The gap is a share of the window, so the cells keep their proportions at each size. The
    // counts are held to at least 1 below, so a window without reels or rows does not divide by
    // zero.
    float gap = window_.w * 0.012f;
    float w = (window_.w - (reels_ - 1) * gap) / std::max(1, reels_), h = (window_.h - (rows_ - 1) * gap) / std::max(1, rows_);
    // The reverse of reel * rows + row: with three rows, cell 7 is reel 2, row 1.
    int reel = cell / std::max(1, rows_), row = cell % std::max(1, rows_);
    return {window_.x + reel * (w + gap), window_.y + row * (h + gap), w, h};
}

std::optional<int> BonusScene::cellAt(gfx::Point p) const {
    for (int c = 0; c < reels_ * rows_; ++c) {
        gfx::Rect r = cellRect(c);
        // The gaps between cells belong to none of them, so a press there finds nothing instead of
        // the nearest cell.
        if (p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h) return c;
    }
    return std::nullopt;
}

// The drop's board over the street: as wide as the reel window allows, at most the screen less a
// margin, its height by the pegs' rows and the buckets.
gfx::Rect BonusScene::dropBoard() const {
    const auto& R = rules::RULES;
    float w = std::min(screen_.w - 16, std::max(window_.w, 340.0f));
    float unit = w / R.DROP_COLUMNS;
    // The height in column widths: the rows of pegs, 0.7 from the last row to the buckets' top,
    // and 2.2 more for the space above the pegs and the buckets. drawDrop() lays the board out by
    // the same figures.
    float h = unit * static_cast<float>((R.DROP_ROWS - 1) * R.DROP_ROW_GAP + 0.7 + 2.2);
    // Centred on the reel window, but not higher than 130 below the top of the screen.
    float top = std::max(screen_.y + 130, window_.y + window_.h / 2 - h / 2);
    return {screen_.x + (screen_.w - w) / 2, top, w, h};
}

gfx::Rect BonusScene::duelBar() const {
    // Room is kept either side for the two gunslingers.
    float w = std::min(window_.w - 96, static_cast<float>(t_.duel.barPx));
    // The 96 taken off the width above is 48 for each side. drawDuel() puts a face's centre 24
    // beyond the bar with a circle of radius 22, so it reaches 46 and stays inside the window.
    float h = static_cast<float>(t_.duel.barHighPx);
    return {window_.x + (window_.w - w) / 2, window_.y + window_.h / 2 - h / 2, w, h};
}

// ---- Each frame ----

bool BonusScene::frame(double step) {
    if (!shown_) return false;
    const state::ViewState& v = parts_.controller.view();
    const rules::RunPtr& run = parts_.controller.game().run;
    if (!run) return false;
    place();  // the window may have been resized
    // dt runs the round and may be hurried; step is real time and drives the floats, the lights
    // and the receipt, which keep their pace.
    double dt = step * (v.bonusFast && !interactive(id_) ? HURRY_X : 1);
    if (playing_) {
        clock_ += dt;
        // The steps have to be in order of time, as the loop stops at the first that is not due. A
        // long frame runs several in one go. playing_ is tested each time because a step can end
        // the reveal.
        while (playing_ && next_ < steps_.size() && steps_[next_].at <= clock_) {
            // A step may end the reveal and start the next one's steps: it is taken off the list first.
            const BonusStep s = steps_[next_++];
            runStep(s);
        }
    }
    if (resultUp_) {
        receiptAge_ += step;
        // The hunt's receipt waits for the player.
        if (id_ != "buffalo-hunt" && receiptAge_ >= t_.receiptS) closeResult();
        // Closing the card can close the whole scene, and its board is then gone.
        if (!shown_) return false;
    }
    if (finale_) finaleAge_ += dt;
    // Each frame goes a share of the way to the wanted darkness, so it nears it ever more slowly.
    // The share is capped at 1, so a long frame cannot overshoot, and the 0.05 keeps a zero
    // setting from dividing by zero.
    dark_ += (darkTo_ - dark_) * std::min(1.0, step / std::max(0.05, t_.darkInS));
    callAge_ += step;
    sinceShot_ += step;
    // A small multiplicative random sequence for looks alone; no rule reads it. The product stays
    // below 2 to the 53rd, so a double holds it exactly. It must not start from zero, where it
    // would stay.
    viewSeed_ = std::fmod(viewSeed_ * 16807, 2147483647);
    if (headsAt_ >= 0) headsAt_ += dt;
    for (double& l : lit_) l = std::max(0.0, l - step * LIGHT_DECAY);
    for (auto it = floats_.begin(); it != floats_.end();) {
        Float& f = **it;
        f.age += step;
        const double length = f.to ? FLY_S : FLOAT_S;
        if (f.age >= length) {
            // The node goes first, while the entry still points at it. Erasing the entry alone
            // would leave the text standing on the board.
            texts_->destroyChild(*f.text);
            it = floats_.erase(it);
            continue;
        }
        const double k = f.age / length;
        // The start is kept as a share of the window and turned back into a place each frame, so
        // floats stay over their cell when the window changes size.
        const gfx::Point from{window_.x + f.at.x * window_.w, window_.y + f.at.y * window_.h};
        if (f.to) {
            // Up and over into its box, shrinking as it lands.
            float e = static_cast<float>(ease(k)), arc = static_cast<float>(std::sin(k * PI)) * 30;
            // The text eases towards its box while the arc lifts it, by 30 at the middle of the
            // flight and by nothing at either end. It holds full strength for the first four
            // fifths, then fades.
            f.text->setPosition(from.x + (f.to->x - from.x) * e, from.y + (f.to->y - from.y) * e - arc);
            f.text->setScale(static_cast<float>(1 - 0.4 * k));
            f.text->setAlpha(static_cast<float>(std::min(1.0, 5 * (1 - k))));
        } else {
            f.text->setPosition(from.x, from.y - static_cast<float>(k) * FLOAT_RISE_PX);
            // Full strength for the first two thirds of the rise, then out.
            f.text->setAlpha(static_cast<float>(std::min(1.0, 3 * (1 - k))));
        }
        ++it;
    }
    if (resumeNudge_) {
        resumeNudge_ = false;
        const rules::Run& r = *run;
        // Just a round still in its bonus phase, with no events left to show, may be nudged on;
        // otherwise the steps about to play will end the reveal themselves. The flag is cleared
        // first, so this happens once for each opening.
        if (v.revealing && !playing_ && !finale_ && rules::bonusPhase(r.phase) && (!r.events || r.events == playedEvents_)) {
            parts_.controller.revealDone();
        }
        if (!shown_) return false;
    }
    frameBlast(dt);
    frameWheel(dt);
    frameDuel(dt);
    frameSky(dt);
    frameDrop(dt);
    // Each of the calls above returns at once unless its own round is up, but the one that acts
    // may have ended the round.
    if (!shown_) return false;
    draw();
    return true;
}

void BonusScene::frameBlast(double dt) {
    if (!hopping_ || id_ != "buffalo-blast") return;
    hopClock_ += dt;
    // The hops are read from a fixed schedule by time, so the cell does not depend on the frame
    // rate. The clock is wrapped at 590, below the 600 that syncFromRun() gave to dynamiteHops().
    int cell = hops_.cellAt(std::fmod(hopClock_, 590.0));
    // The controller hears of a new cell, not of each frame. The marked cell has its own sound, so
    // an attentive player can hear when the dynamite stands on it.
    if (cell != dynamite_) {
        dynamite_ = cell;
        parts_.controller.setBlastChoice(cell);
        play(ten_ && cell == *ten_ ? "blast-hop-ten" : "blast-hop");
    }
}

void BonusScene::frameWheel(double dt) {
    if (id_ != "buffalo-spin") return;
    const rules::Run& run = *parts_.controller.game().run;
    // wheelAge_ is the time in the present state, and it is set back to zero where a roll, a spin,
    // a hurry or a hold begins.
    wheelAge_ += dt;
    multPulse_ += dt;
    wheelPeg_.spring(dt, WheelSceneLook::shipped());
    switch (wheel_) {
        case Wheel::Rolling: {
            double k = std::min(1.0, wheelAge_ / t_.wheel.fallS);
            wheelAngle_ = wheelFrom_ + (t_.wheel.fallTurns * TWO_PI) * ease(k);
            // It falls in and bounces, each bounce a share of the one before.
            double fall = 1 - ease(std::min(1.0, k * 1.6));
            // From 0.62 of the way the wheel makes three hops, each the absolute half wave of a
            // sine. At 0.81 it is in the middle of the second: 0.5 * 3 = 1.5 waves in, so the hop
            // is bouncePx times the decay to the power 1.5.
            double bounce = k < 0.62 ? 0 : std::abs(std::sin((k - 0.62) / 0.38 * 3 * PI)) * t_.wheel.bouncePx * std::pow(t_.wheel.bounceDecay, (k - 0.62) / 0.38 * 3);
            wheelDrop_ = fall * screen_.h - bounce;
            // A frame may step over the exact moment, so the landing sound goes with the first
            // frame past it and the flag stops a second one.
            if (k >= 0.62 && !wheelTouched_) {
                wheelTouched_ = true;
                play(BonusWheelLook::shipped().landSound);
            }
            if (k >= 1) {
                wheel_ = Wheel::Idle;
                wheelDrop_ = 0;
            }
            break;
        }
        case Wheel::Spinning: {
            const WheelSceneLook& look = WheelSceneLook::shipped();
            double before = wheelAngle_;
            // The angle is worked out from the age instead of being added up, so it ends exactly
            // where the plan says at any frame rate. The speed for the pegs is then the difference
            // between two frames.
            wheelAngle_ = wheelTurn(wheelAge_);
            wheelSpeed_ = (wheelAngle_ - before) / std::max(dt, 1e-6);
            std::size_t n = run.spinRound ? std::max<std::size_t>(1, run.spinRound->wedges.size()) : 1;
            bool driving = wheelAge_ < wheelSpinLength() - look.spin.teaseTipS;
            if (auto pitch = wheelPeg_.turned(before, wheelAngle_, wheelSpeed_, static_cast<int>(n), look, driving)) play(look.pegSound, *pitch);
            // A tease hangs against the peg: the pointer is held bent over it, trembling, until the
            // wheel tips over or falls back.
            const double hangFrom = look.spin.windS + wheelPlan_.spinS;
            // Just a tease has this stretch: not a plain landing, nor a spin the player has
            // hurried. The pointer is set by hand with no speed, so its spring does not pull it
            // upright meanwhile.
            if (!wheelFast_ && wheelPlan_.tease != Tease::Land && wheelAge_ >= hangFrom && wheelAge_ < hangFrom + look.spin.teaseHangS) {
                wheelPeg_.angle = (-1.15 * look.pointerKickDeg + 1.2 * std::sin(55 * (wheelAge_ - hangFrom))) * PI / 180;
                wheelPeg_.speed = 0;
            }
            // The turn is over once its whole length has passed. The state changes before
            // wheelLanded() shows the reward, and the hold is counted from here.
            if (wheelAge_ >= wheelSpinLength()) {
                wheel_ = Wheel::Holding;
                wheelAge_ = 0;
                // The pointer snaps past upright, the other way after falling back.
                wheelPeg_.angle = (wheelPlan_.tease == Tease::Back && !wheelFast_ ? -1 : 1) * look.stopOvershootDeg * PI / 180;
                wheelPeg_.speed = 0;
                wheelLanded(run);
            }
            break;
        }
        case Wheel::Holding:
            if (wheelAge_ >= t_.wheel.holdS + t_.wheel.nextS) {
                // Idle comes before the call: boardChanged() passes over a landed wedge while the
                // wheel is holding, and tap() will not spin one that is not idle.
                wheel_ = Wheel::Idle;
                // Clears the wedge, or ends the round after the last spin.
                parts_.controller.spinBuffaloWheelView();
            }
            break;
        case Wheel::Idle: break;
    }
}

// The buffalo spin's wheel spins as the wheel of second chances does: wound back, whole turns and the
// landed wedge under the pointer, teasing only when a wild lies beside it or on the round's last spin.
void BonusScene::spinWheelTo(const rules::SpinRound& s) {
    const WheelSceneLook& look = WheelSceneLook::shipped();
    const int n = std::max<int>(1, static_cast<int>(s.wedges.size()));
    std::vector<bool> wild(static_cast<std::size_t>(n), false);
    for (int i = 0; i < static_cast<int>(s.wedges.size()); ++i) wild[static_cast<std::size_t>(i)] = s.wedges[static_cast<std::size_t>(i)] == "wild";
    // The landed wedge is held inside the wheel. The caller has made sure that there is one.
    const int k = std::clamp(*s.landed, 0, n - 1);
    // The wheel is a ring, so the neighbours wrap: with 12 wedges, -1 becomes 11 and 12 becomes 0.
    auto wildAt = [&](int i) { return wild[static_cast<std::size_t>(((i % n) + n) % n)]; };
    bool tease = s.remaining == 0 || wildAt(k - 1) || wildAt(k) || wildAt(k + 1);
    SpinLook spin = look.spin;
    spin.spinS = tease ? t_.wheel.teaseS : t_.wheel.spinS;
    // Planned from the angle the wheel stands at, which is also kept as the start of the turn
    // below, so there is no jump between two spins.
    wheelPlan_ = planSpin(wheelAngle_, k, wild, tease, spin);
    wheelWedges_ = n;
    // The bonus spin is quicker than the plan's length allows for a hang: the hang and tip come out of it.
    wheelPlan_.spinS = std::max(0.4, wheelPlan_.spinS);
    wheelFast_ = false;
    wheelFrom_ = wheelAngle_;
    wheelAge_ = 0;
    wheel_ = Wheel::Spinning;
    play("bonus-spin");
}

// A press while the wheel turns runs it straight on to the middle of the landed wedge.
void BonusScene::hurryWheel(const rules::SpinRound& s) {
    // A second press must not start the quick turn again from where it now is, as that would draw
    // it out.
    if (wheelFast_) return;
    const int n = std::max<int>(1, static_cast<int>(s.wedges.size()));
    // The angle that brings the middle of the landed wedge under the pointer. It is negative
    // because the wedges are laid out clockwise from the top.
    const double h = TWO_PI / n, middle = -(std::clamp(*s.landed, 0, n - 1) + 0.5) * h;
    wheelFast_ = true;
    fastFrom_ = wheelAngle_;
    // The first such angle at or ahead of the present one, so the wheel never turns back. With 12
    // wedges and wedge 3 landed the middle is -105 degrees; from 400 the sum gives 505 / 360,
    // rounded up to 2 turns, so it runs to 615.
    fastTo_ = middle + std::ceil((fastFrom_ - middle) / TWO_PI) * TWO_PI;
    // The time goes by the share of a turn left, so the quick turn has one speed however far it
    // has to go. The floor keeps wheelTurn() from dividing by zero when the wheel is already
    // there.
    fastS_ = std::max(0.05, (fastTo_ - fastFrom_) / TWO_PI * BonusWheelLook::shipped().fastTurnS);
    wheelAge_ = 0;
}

// The length of the turn, which has to add up the same stretches as wheelTurn(): the winding back,
// the spin, then the rock of a plain landing or the hang and tip of a tease. If they differ, the
// wheel stops short or stands still at the end.
double BonusScene::wheelSpinLength() const {
    if (wheelFast_) return fastS_;
    const SpinLook& s = WheelSceneLook::shipped().spin;
    bool land = wheelPlan_.tease == Tease::Land;
    return s.windS + wheelPlan_.spinS + (land ? s.rockS : s.teaseHangS + s.teaseTipS);
}

// The wheel's angle at a given age. It takes the stretches in turn, each time subtracting the one
// that has passed, and each begins at the angle where the last one ended, so the motion has no
// jumps.
double BonusScene::wheelTurn(double age) const {
    if (wheelFast_) return fastFrom_ + (fastTo_ - fastFrom_) * std::min(1.0, age / fastS_);
    const SpinLook& s = WheelSceneLook::shipped().spin;
    const SpinPlan& p = wheelPlan_;
    const bool land = p.tease == Tease::Land;
    // A plain landing spins a little past its mark by the rock's angle and then settles back; a
    // tease stops at the peg instead.
    const double rockTo = p.spinTo + (land ? s.rockDeg * PI / 180 : 0);
    auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
    auto smooth = [&](double x) { x = clamp01(x); return x * x * (3 - 2 * x); };
    if (age < s.windS) return wheelFrom_ + (p.windTo - wheelFrom_) * (1 - std::pow(1 - age / s.windS, 2));
    age -= s.windS;
    if (age < p.spinS) return p.windTo + (rockTo - p.windTo) * (1 - std::pow(1 - age / p.spinS, p.ease));
    age -= p.spinS;
    // The hang is not quite still: the wheel trembles by a quarter of a hundredth of a wedge
    // either way, which with 12 wedges is 0.075 degrees.
    if (!land && age < s.teaseHangS) return p.spinTo + 0.0025 * (TWO_PI / wheelWedges_) * std::sin(40 * age);
    if (!land) age -= s.teaseHangS;
    double x = clamp01(age / (land ? s.rockS : s.teaseTipS));
    if (land) return rockTo + (p.finalTo - rockTo) * smooth(x);
    // Tipping over starts at once and slows into the wedge. Falling back, below, starts gently and
    // ends gently.
    if (p.tease == Tease::Tip) return p.spinTo + (p.finalTo - p.spinTo) * (1 - (1 - x) * (1 - x));
    return p.spinTo + (p.finalTo - p.spinTo) * smooth(x);
}

void BonusScene::frameDuel(double dt) {
    if (id_ != "quick-draw") return;
    const state::ViewState& v = parts_.controller.view();
    const rules::Run& run = *parts_.controller.game().run;
    // The marker stands still while a reveal plays. Clearing drawing_ makes the next draw start
    // afresh, with its call and its clock at zero.
    if (v.revealing || !run.duelRound) {
        drawing_ = false;
        return;
    }
    // The result of the last draw stays up for its hold before anything else happens. The frame
    // that uses it up goes straight on to the end of the duel or the next draw.
    if (duelHold_ > 0) {
        duelHold_ -= dt;
        if (duelHold_ > 0) return;
        if (run.duelRound->over) {
            parts_.controller.duelEndView();
            return;
        }
    }
    // Also reached without a hold, when a duel that is already over has been reopened.
    if (run.duelRound->over) {
        parts_.controller.duelEndView();
        return;
    }
    if (!drawing_) {
        drawing_ = true;
        duelClock_ = 0;
        call_ = "DRAW!";
        callAge_ = 0;
        play("showdown-wail");
    }
    double before = duelMarker(duelClock_, run.duelRound->draws);
    duelClock_ += dt;
    double now = duelMarker(duelClock_, run.duelRound->draws);
    // A look one millisecond ahead gives the direction the marker is now going.
    double later = duelMarker(duelClock_ + 1e-3, run.duelRound->draws);
    // The product is negative when the last movement and the next go opposite ways, which is where
    // the marker turns round. The tick is a tenth higher for each draw already made.
    if ((now - before) * (later - now) < 0) play("tick", 1 + 0.1 * run.duelRound->draws);
    duelPlace_ = now;
}

void BonusScene::frameSky(double dt) {
    if (id_ != "big-sky") return;
    const state::ViewState& v = parts_.controller.view();
    const rules::Run& run = *parts_.controller.game().run;
    if (v.revealing || run.phase != Phase::BigSky || !run.skyRound) return;
    if (skyAnimating_) {
        skyAge_ += dt;
        const SkyLook& s = t_.sky;
        int hits = static_cast<int>(run.skyRound->hits.size());
        double fire = std::min(s.fireMaxS, hits * s.fireGapS);
        // When the multiplier lands: the suit's pick, the spin, the last reel's stop, the drop and
        // the firing of the hits. The firing grows with the hits up to its cap. drawSky() adds up
        // the same times, so the two must change together.
        double stampAt = s.pickS + s.spinS + (reels_ - 1) * s.stopGapS + s.dropS + fire;
        double length = stampAt + s.multS;
        if (skyAge_ >= stampAt && !skyStamped_) {
            // The multiplier stamps onto the win, each multiplier a pentatonic step higher.
            skyStamped_ = true;
            ++skyStamps_;
            // A multiplier of 1 plays the base note and 4 the third step up, 7 semitones. The
            // clamp keeps the step from going below zero or climbing past the set height.
            play("bonus-mult", pentatonic(std::clamp(run.skyRound->mult - 1, 0, static_cast<int>(s.multClimbMax))));
            flyAmounts(run.skyRound->won, {window_.x + window_.w / 2, window_.y + window_.h});
            if (run.skyRound->spins > 1) floatText("+1 SPIN", {window_.x + window_.w / 2, window_.y + window_.h * 0.3f}, 0xfff8e9, 26);
        }
        if (skyAge_ >= length) {
            skyAnimating_ = false;
            skyWait_ = 0;
            // The cheer goes by hits times the multiplier, so 6 hits at ×3 count as 18. The larger
            // limit is tried first, so a huge win does not get the smaller cheer.
            int fired = hits * run.skyRound->mult;
            if (fired >= s.hugeHits) play("cheer-huge");
            else if (fired >= s.bigHits) play("cheer-big");
            if (fired >= s.bigHits) floatText("BIG SKY!", {window_.x + window_.w / 2, window_.y + window_.h / 2}, 0xffcf3a, 40);
            if (run.skyRound->remaining == 1) floatText("FINAL SPIN", {window_.x + window_.w / 2, window_.y + 24}, 0xfff8e9, 26);
        }
        return;
    }
    // The player is told that the sky is ready once the animation is over, and the wait for the
    // spin by itself counts from the frames after that.
    if (!v.skyReady) {
        parts_.controller.sceneReport([](state::ViewState& n) { n.skyReady = true; });
        return;
    }
    // Each spin goes by itself when the player does not tap.
    skyWait_ += dt;
    // The first spin has a wait of its own, apart from the one between spins.
    double wait = run.skyRound->spins == 0 ? t_.sky.autoFirstS : t_.sky.autoS;
    if (skyWait_ >= wait) {
        skyWait_ = 0;
        parts_.controller.skyGo();
    }
}

void BonusScene::frameDrop(double dt) {
    if (id_ != "drop") return;
    const state::ViewState& v = parts_.controller.view();
    const rules::Run& run = *parts_.controller.game().run;
    if (pinataHits_ < PINATA_HITS) pinataAge_ += dt;
    dropCooldown_ = std::max(0.0, dropCooldown_ - dt);
    tickGap_ = std::max(0.0, tickGap_ - dt);
    for (double& g : bucketGlow_) g = std::max(0.0, g - dt / t_.drop.glowS);
    gfx::Rect b = dropBoard();
    float unit = b.w / rules::RULES.DROP_COLUMNS;
    for (auto& ball : balls_) {
        if (ball->landed) continue;
        ball->age += dt;
        // The path has a point for each sixtieth of a second, so at 0.5 s the ball is at point 30.
        // Going by age keeps the fall at the same speed at any frame rate.
        std::size_t at = static_cast<std::size_t>(ball->age / DROP_STEP_S);
        if (at >= ball->path.size()) {
            ball->landed = true;
            if (ball->bucket >= 0 && static_cast<std::size_t>(ball->bucket) < bucketGlow_.size()) bucketGlow_[static_cast<std::size_t>(ball->bucket)] = 1;
            // A path without points still needs somewhere to put its words, so a place near the
            // middle of the board stands in for the last one.
            const auto& last = ball->path.empty() ? std::array<double, 2>{6, 9} : ball->path.back();
            gfx::Point pop{b.x + static_cast<float>(last[0]) * unit, b.y + b.h - unit * 1.4f};
            floatText(ball->pop, pop, 0xfff27a, 22);
            // Just an amount flies on into a tally box; a changed multiplier or a miss is told on
            // the spot and goes no further.
            const bool paid = !ball->pop.empty() && ball->pop.front() == '+';
            if (paid && run.dropRound && ball->bucket >= 0 && static_cast<std::size_t>(ball->bucket) < run.dropRound->buckets.size()) {
                const std::string& kind = run.dropRound->buckets[static_cast<std::size_t>(ball->bucket)].kind;
                flyText(ball->pop, pop, tallyBox(kind == "attack" ? "attack" : kind == "guard" ? "block" : "coins"), suitColour(kind));
            }
            play("coin-plop");
        } else if (tickGap_ <= 0 && at % 9 == 0) {
            // Ticks stand for the pegs: tried at each ninth point of the path, with a shared gap
            // so several balls falling together do not rattle.
            play("tick", 1.3);
            tickGap_ = t_.drop.tickGapS;
        }
    }
    if (!run.dropRound || v.revealing || run.phase != Phase::Drop) return;
    // The run counts a ball as landed as soon as it is dropped. The balls on the board must have
    // come down too, or the round would end with one still in the air.
    bool allDown = static_cast<int>(run.dropRound->landed.size()) >= run.dropRound->balls &&
                   std::all_of(balls_.begin(), balls_.end(), [](const auto& ball) { return ball->landed; });
    if (!allDown) return;
    if (dropHold_ < 0) dropHold_ = 0;
    dropHold_ += dt;
    if (dropHold_ >= t_.drop.resultHoldS) {
        // Put back to not running before the round is ended, so the same hold cannot end it twice.
        dropHold_ = -1;
        parts_.controller.dropEndView();
    }
}

// ---- Drawing ----

void BonusScene::label(const std::string& text, gfx::Point at, float size, gfx::Rgb colour, float alpha) {
    Pool& p = *pool_;
    // The pool grows just when a frame needs more labels than any before it; otherwise the next
    // unused node is taken. A node may serve another label than last frame, so everything about it
    // is set below.
    if (p.textsUsed >= p.texts.size()) {
        p.texts.push_back(&texts_->add<gfx::Text>(parts_.renderer.measurer(), "", gfx::TextStyle{}));
        p.texts.back()->setAnchor({0.5f, 0.5f});
    }
    gfx::Text& t = *p.texts[p.textsUsed++];
    gfx::TextStyle s = callStyle(size, colour);
    // Style and text are set just when they differ, so a label that stands still is not laid out
    // again each frame.
    if (t.style() != s) t.setStyle(s);
    if (t.text() != text) t.setText(text);
    t.setPosition(at);
    t.setAlpha(alpha);
    t.setVisible(true);
}

void BonusScene::symbol(const rules::Cell& c, gfx::Point at, float px, float alpha) {
    // Dust shows as nothing, like an empty cell, and takes no sprite from the pool.
    if (!c || !c->def || c->def->dust) return;
    Pool& p = *pool_;
    if (p.spritesUsed >= p.sprites.size()) {
        p.sprites.push_back(&sprites_->add<gfx::Sprite>());
        p.sprites.back()->setAnchor({0.5f, 0.5f});
    }
    gfx::Sprite& s = *p.sprites[p.spritesUsed++];
    std::string picture = "symbol-" + c->def->id;  // every symbol's picture, checked by the art's own tests
    s.setPicture(getPicture(picture));
    s.setSize(gfx::Size{px, px});
    s.setPosition(at);
    s.setAlpha(alpha);
    s.setVisible(true);
}

void BonusScene::floatText(const std::string& text, gfx::Point at, gfx::Rgb colour, float size) {
    if (text.empty()) return;
    auto f = std::make_unique<Float>();
    // A float gets a node of its own and not one from the pool: it lives over many frames, while
    // draw() hands the pooled ones out anew each time.
    f->text = &texts_->add<gfx::Text>(parts_.renderer.measurer(), text, callStyle(size, colour));
    f->text->setAnchor({0.5f, 0.5f});
    // Stored as a share of the window. The floors avoid dividing by zero before the window has a
    // size.
    f->at = {(at.x - window_.x) / std::max(1.0f, window_.w), (at.y - window_.y) / std::max(1.0f, window_.h)};
    f->text->setPosition(at);
    floats_.push_back(std::move(f));
}

void BonusScene::flyText(const std::string& text, gfx::Point from, gfx::Point to, gfx::Rgb colour) {
    // Tested here as well as in floatText(), which adds nothing for an empty text; floats_.back()
    // would then be some other float, or there would be none.
    if (text.empty()) return;
    floatText(text, from, colour, 22);
    floats_.back()->to = to;
    ++flights_;
}

void BonusScene::flyAmounts(const rules::Amounts& won, gfx::Point from) {
    // Just what grew is flown: a zero sends nothing. The three start together and part on the way
    // to their boxes.
    if (won.shoot > 0) flyText(fmt::format("+{}", won.shoot), from, tallyBox("attack"), suitColour("cowboy"));
    if (won.guard > 0) flyText(fmt::format("+{}", won.guard), from, tallyBox("block"), suitColour("desert"));
    if (won.pays > 0) flyText(fmt::format("+{}", won.pays), from, tallyBox("coins"), suitColour("gold"));
}

// The tally's boxes: the HUD's attack, block and coin boxes when it shows them, else along its strip
// (attack, block, coins, then the multiplier).
gfx::Point BonusScene::tallyBox(std::string_view box) const {
    static constexpr std::string_view BOXES[] = {"attack", "block", "coins", "multiplier"};
    static constexpr std::string_view MARKS[] = {"ledger-attack", "ledger-block", "ledger-coins", ""};
    // A box that is not in the table is treated as the first one.
    int at = 0;
    for (int k = 0; k < 4; ++k) {
        if (BOXES[k] == box) at = k;
    }
    auto mark = [&](std::string_view name) { return parts_.mark && !name.empty() ? parts_.mark(name) : std::nullopt; };
    // A mark without width counts as not shown. The multiplier has no mark of its own and goes on
    // to the strip.
    if (std::optional<gfx::Rect> r = mark(MARKS[at]); r && r->w > 0) return {r->x + r->w / 2, r->y + r->h / 2};
    std::optional<gfx::Rect> strip = mark("strip-tally");
    gfx::Rect r = strip && strip->w > 0 ? *strip : gfx::Rect{window_.x, window_.y - 44, window_.w, 32};
    // The strip is cut in four and the middle of the part is taken: 1/8, 3/8, 5/8 and 7/8 of the
    // way along.
    return {r.x + r.w * (2 * at + 1) / 8, r.y + r.h / 2};
}

void BonusScene::draw() {
    pool_->textsUsed = pool_->spritesUsed = 0;
    shade_->clear();
    board_->clear();
    const rules::Run& run = *shownRun_;
    // The street darkens behind the boards that open over it, and for the intro.
    double street = 0;
    if (id_ == "quick-draw") street = t_.duel.dark;
    if (id_ == "drop") street = t_.drop.dark;
    if (id_ == "big-sky") street = t_.sky.nightAlpha;
    if (street > 0) shade_->rect(screen_.x, screen_.y, screen_.w, screen_.h).fill({0x05040a, static_cast<float>(street)});
    // The reel window's own plate, over the machine's cells.
    gfx::Rgb plate = id_ == "big-sky" ? 0x1b1f45 : 0x120c14;
    board_->roundRect(window_.x - 4, window_.y - 4, window_.w + 8, window_.h + 8, 10).fill({plate}).stroke({2, tokenColour("--frame-gold", 0xfff0b2), 0.8f});
    // Picked by the data the run holds, except for the buffalo spin. That goes by its id, because
    // its wheel already rolls in before there is a round to read; whatever is left plays on the
    // cells.
    if (run.huntRound) drawHunt();
    else if (run.blastRound) drawBlast();
    else if (id_ == "buffalo-spin") drawWheel();
    else if (run.duelRound) drawDuel();
    else if (run.skyRound) drawSky();
    else if (run.dropRound) drawDrop();
    else drawGrid();
    // Drawn into the board after the round's shapes, so the darkness lies over them.
    if (dark_ > 0.01) board_->rect(screen_.x, screen_.y, screen_.w, screen_.h).fill({0x000000, static_cast<float>(dark_)});
    if (callAge_ < CALL_SHOW_S && !call_.empty()) {
        float a = static_cast<float>(std::min(1.0, 4 * (CALL_SHOW_S - callAge_)));
        label(call_, {window_.x + window_.w / 2, window_.y + window_.h / 2}, 40, 0xffcf3a, a);
    }
    drawFinale();
    // Nodes used in an earlier frame but not in this one are hidden, not destroyed, and wait for
    // the next frame that needs them.
    for (std::size_t i = pool_->textsUsed; i < pool_->texts.size(); ++i) pool_->texts[i]->setVisible(false);
    for (std::size_t i = pool_->spritesUsed; i < pool_->sprites.size(); ++i) pool_->sprites[i]->setVisible(false);
}

// The rounds that play on the machine's own cells: stampede, jump and rush.
void BonusScene::drawGrid() {
    const rules::Run& run = *shownRun_;
    const rules::Bag& bag = run.bag ? *run.bag : rules::Bag{};
    for (int c = 0; c < reels_ * rows_; ++c) {
        std::size_t i = static_cast<std::size_t>(c);
        gfx::Rect r = cellRect(c);
        gfx::Point mid{r.x + r.w / 2, r.y + r.h / 2};
        float lit = static_cast<float>(i < lit_.size() ? lit_[i] : 0);
        // By the id as well, so that the coin cells are already there during the intro, before the
        // run has its stampede.
        if (run.stampedeRound || id_ == "stampede") {
            // A cell with a value is a locked coin; there is no separate flag for it.
            bool locked = i < cellText_.size() && !cellText_[i].empty();
            board_->roundRect(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 8).fill({locked ? 0x3a2a10u : 0x2a2230u});
            if (locked) {
                board_->circle(mid.x, mid.y, r.w * 0.34f).fill({cellColour_[i]}).stroke({3, 0xfff0b2, 0.9f});
                label(cellText_[i], mid, r.h * 0.3f, 0xfff8e9);
            } else if (whirl_ && open_[i] && !bag.empty()) {
                // A whirling cell flicks through the bag.
                std::size_t pick = static_cast<std::size_t>(viewSeed_ + c * 7919) % bag.size();
                // The cell's number is mixed into the random value, so the whirling cells do not
                // all show the same symbol, and the value changes with each frame.
                rules::Cell flick = bag[pick];
                symbol(flick, mid, r.w * 0.6f, 0.55f);
            }
        } else {
            bool sticky = std::find(sticky_.begin(), sticky_.end(), c) != sticky_.end();
            gfx::Rgb tile = suitColour(suitOf(grid_[i]));
            board_->roundRect(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 8).fill({gone_[i] ? 0x120c14u : 0xfff8e9u});
            bool blank = !grid_[i] || !grid_[i]->def || grid_[i]->def->dust;  // Dust shows as blank
            if (!gone_[i] && !blank) {
                // The tile behind a symbol goes from 0.35 at rest to 0.85 when just lit, and sinks
                // back as the light fades.
                board_->roundRect(r.x + 6, r.y + 6, r.w - 12, r.h - 12, 6).fill({tile, 0.35f + 0.5f * lit});
                symbol(grid_[i], mid, r.w * 0.66f);
            }
            if (sticky) board_->roundRect(r.x + 1, r.y + 1, r.w - 2, r.h - 2, 8).stroke({4, tokenColour("--gold", 0xffcf3a)});
        }
        if (lit > 0) board_->roundRect(r.x, r.y, r.w, r.h, 8).stroke({3, 0xfff27a, lit});
    }
    // A line needs two cells to be drawn between. It runs through their middles in the order the
    // step gave them.
    if (line_.size() > 1) {
        for (std::size_t k = 0; k < line_.size(); ++k) {
            gfx::Rect r = cellRect(line_[k]);
            if (k == 0) board_->moveTo(r.x + r.w / 2, r.y + r.h / 2);
            else board_->lineTo(r.x + r.w / 2, r.y + r.h / 2);
        }
        board_->stroke({6, tokenColour("--gold", 0xffcf3a), 0.9f, gfx::LineJoin::Round, gfx::LineCap::Round});
    }
    // Just while the Slam is the next step to come, that is, during the lead-in and not after it.
    if (run.rushRound && headsAt_ < 0 && playing_ && next_ < steps_.size() && steps_[next_].kind == K::Slam) {
        // The lead-in's nuggets fly across.
        double k = std::fmod(clock_, t_.rushPassS) / t_.rushPassS;
        // The first pass goes from left to right; from rushPass2AtS on it is turned round and
        // comes back.
        float x = window_.x + static_cast<float>(clock_ < t_.rushPass2AtS ? k : 1 - k) * window_.w;
        board_->circle(x, window_.y + window_.h * 0.4f, 14).fill({tokenColour("--gold", 0xffcf3a)});
    }
}

void BonusScene::drawHunt() {
    const rules::HuntRound& h = *shownRun_->huntRound;
    // The heads' distance from their cells, as a share: 1 when the run-in starts, which puts them
    // 1.2 windows to the left, easing to 0 after 3.15 s. Without a run-in they stand in place.
    float run = headsAt_ >= 0 && playing_ ? static_cast<float>(1 - ease(headsAt_ / 3.15)) : 0;
    for (int c = 0; c < reels_ * rows_; ++c) {
        std::size_t i = static_cast<std::size_t>(c);
        gfx::Rect r = cellRect(c);
        gfx::Point mid{r.x + r.w / 2 - run * window_.w * 1.2f, r.y + r.h / 2};
        bool picked = std::find(h.picked.begin(), h.picked.end(), c) != h.picked.end();
        bool golden = i < h.golden.size() && h.golden[i] > 0;
        // A shot cell shows its card at once. The others show theirs when they have been turned
        // and no steps are playing, or during the finale, and then paler, so the player's own
        // picks stand out.
        if (picked || (i < turned_.size() && turned_[i] && !playing_) || (finale_ && i < turned_.size())) {
            float a = picked ? 1.0f : 0.45f;
            const auto& card = i < h.deck.size() ? h.deck[i] : std::optional<std::string>{};
            // A golden head shows its multiplier in place of the card beneath. Where the deck has
            // no card the plate stays empty.
            std::string text = golden ? fmt::format("+{}×", h.golden[i])
                               : !card            ? std::string()
                               : *card == "spooked" ? std::string("SPOOKED")
                               : *card == "shoot"   ? fmt::format("+{}", h.values.shoot)
                               : *card == "guard"   ? fmt::format("+{}", h.values.guard)
                                                    : fmt::format("+{}", h.values.pays);
            gfx::Rgb colour = golden ? tokenColour("--gold", 0xffcf3a) : card ? suitColour(*card == "spooked" ? "sin" : *card) : 0x41434a;
            board_->roundRect(r.x + 3, r.y + 3, r.w - 6, r.h - 6, 8).fill({tokenColour("--parchment", 0xf6e6c4), a});
            board_->roundRect(r.x + 9, r.y + 9, r.w - 18, r.h - 18, 6).fill({colour, 0.8f * a});
            label(text, {r.x + r.w / 2, r.y + r.h / 2}, r.h * 0.24f, 0xfff8e9, a);
        } else {
            // A buffalo head standing in the cell, golden ones tinted gold.
            gfx::Rgb hide = golden ? tokenColour("--gold", 0xffcf3a) : 0x6b3d1f;
            board_->ellipse(mid.x, mid.y + r.h * 0.05f, r.w * 0.3f, r.h * 0.28f).fill({hide});
            board_->ellipse(mid.x, mid.y + r.h * 0.2f, r.w * 0.16f, r.h * 0.12f).fill({0x3a1f0f});
            board_->moveTo(mid.x - r.w * 0.28f, mid.y - r.h * 0.12f).quadTo(mid.x - r.w * 0.42f, mid.y - r.h * 0.34f, mid.x - r.w * 0.2f, mid.y - r.h * 0.3f);
            board_->moveTo(mid.x + r.w * 0.28f, mid.y - r.h * 0.12f).quadTo(mid.x + r.w * 0.42f, mid.y - r.h * 0.34f, mid.x + r.w * 0.2f, mid.y - r.h * 0.3f);
            board_->stroke({4, 0xfff0d0, 1, gfx::LineJoin::Round, gfx::LineCap::Round});
            board_->circle(mid.x - r.w * 0.1f, mid.y - r.h * 0.03f, 3).circle(mid.x + r.w * 0.1f, mid.y - r.h * 0.03f, 3).fill({0x120c14});
        }
        float lit = static_cast<float>(i < lit_.size() ? lit_[i] : 0);
        if (lit > 0) board_->roundRect(r.x, r.y, r.w, r.h, 8).stroke({3, 0xfff27a, lit});
    }
}

void BonusScene::drawBlast() {
    const rules::Run& run = *shownRun_;
    const rules::BlastRound& b = *run.blastRound;
    // With no steps playing the time is put well past the fall, so the boulders lie at rest.
    double since = playing_ ? clock_ : 99;
    for (int c = 0; c < reels_ * rows_; ++c) {
        std::size_t i = static_cast<std::size_t>(c);
        gfx::Rect r = cellRect(c);
        gfx::Point mid{r.x + r.w / 2, r.y + r.h / 2};
        // Once the choice is made and its steps are over the whole board counts as open, which
        // covers a round reopened after the blast.
        bool open = (i < turned_.size() && turned_[i]) || (b.chosen && !playing_);
        board_->roundRect(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 8).fill({open ? 0xfff8e9u : 0x2a2230u});
        if (open) {
            if (i < grid_.size() && grid_[i] && grid_[i]->def && !grid_[i]->def->dust) {
                board_->roundRect(r.x + 6, r.y + 6, r.w - 12, r.h - 12, 6).fill({suitColour(suitOf(grid_[i])), 0.4f});
                symbol(grid_[i], mid, r.w * 0.66f);
                if (grid_[i] && grid_[i]->kind() == "blast-multiplier") label("×10", mid, r.h * 0.3f, 0xffcf3a);
            }
        } else {
            // A boulder: one of three shapes, turned and sized by a seed of the run, the spin and the cell.
            int seed = run.origin * 31 + run.spins * 7 + (i < grid_.size() && grid_[i] ? grid_[i]->uid : c) * 13;
            // The seed depends on the run and not on the frame, so a boulder keeps its shape while
            // it is redrawn. With 47: shape 2, so eight corners; 47 / 3 is 15, whose remainder is
            // 0, so it gets the smallest size.
            int shape = std::abs(seed) % 3;
            float s = r.w * (0.34f + 0.04f * static_cast<float>(std::abs(seed / 3) % 3));
            float drop = 0;
            int row = c % std::max(1, rows_);
            // The boulders fall in from two cells up, each row 0.08 s after the one above, taking
            // 0.35 s. In row 2 at 0.335 s the fall is half done, so the boulder is one cell height
            // above its place.
            if (playing_ && !b.chosen) drop = static_cast<float>(std::max(0.0, 1 - (since - row * 0.08) / 0.35)) * r.h * 2;
            std::vector<gfx::Point> pts;
            int corners = 6 + shape;
            for (int k = 0; k < corners; ++k) {
                double a = TWO_PI * k / corners + seed % 7;
                double rad = s * (0.8 + 0.2 * std::sin(k * 2.3 + seed));
                pts.push_back({mid.x + static_cast<float>(std::cos(a) * rad), mid.y - drop + static_cast<float>(std::sin(a) * rad * 0.85)});
            }
            board_->poly(pts).fill({0x8a7a6a}).stroke({2, 0x3a3028});
        }
        if (ten_ && c == *ten_ && !open) {
            // The hidden ×10 cell gives itself away with a brief sparkle now and then.
            double phase = std::fmod(hopClock_, t_.blastTellS) / t_.blastTellS;
            // The sparkle fills the first 15 hundredths of each period, and stops once the cell is
            // open.
            if (phase < 0.15) board_->circle(mid.x + r.w * 0.25f, mid.y - r.h * 0.25f, 5).fill({0xfff8e9, static_cast<float>(t_.blastTellAlpha)});
        }
        float lit = static_cast<float>(i < lit_.size() ? lit_[i] : 0);
        if (lit > 0) board_->roundRect(r.x, r.y, r.w, r.h, 8).stroke({3, 0xff9a3a, lit});
    }
    // The dynamite is drawn at the hopping cell while the player chooses, then at the cell with
    // the burning fuse; with neither there is none.
    int stick = hopping_ ? dynamite_ : fuse_;
    if (stick >= 0) {
        gfx::Rect r = cellRect(stick);
        float hop = hopping_ ? static_cast<float>(std::abs(std::sin(hopClock_ * 16))) * r.h * 0.12f : 0;
        board_->roundRect(r.x + r.w * 0.42f, r.y + r.h * 0.3f - hop, r.w * 0.16f, r.h * 0.42f, 3).fill({0xc8281e}).stroke({2, 0x3a0f0a});
        board_->circle(r.x + r.w * 0.5f, r.y + r.h * 0.26f - hop, 4).fill({0xffcf3a});
    }
}

// The croupier's wheel: parchment wedges for the paying suits and leather for Sin, each suit inlaid
// round the hub, the paying ones with their picture and value, on a brass rim of pegs under the
// spring pointer.
void BonusScene::drawWheel() {
    const rules::Run& run = *shownRun_;
    const WheelSceneLook& look = WheelSceneLook::shipped();
    const BonusWheelLook& colours = BonusWheelLook::shipped();
    // Before the round has its wedges the wheel still rolls in, drawn with a single Sin wedge.
    // Having at least one also keeps the wedge angle below from dividing by zero.
    std::vector<std::string> wedges = run.spinRound ? run.spinRound->wedges : std::vector<std::string>{"sin"};
    if (wedges.empty()) wedges = {"sin"};
    const int n = static_cast<int>(wedges.size());
    float radius = std::min(window_.w, window_.h) * 0.47f;
    const float rim = std::max(8.0f, radius * static_cast<float>(look.rimPx / (look.sizePx / 2)));
    gfx::Point c{window_.x + window_.w / 2, window_.y + window_.h / 2 - static_cast<float>(wheelDrop_)};
    const double h = TWO_PI / n;
    // A point on the wheel for an angle counted clockwise from the top. The arcs count from the
    // right, which is why a quarter turn is taken off for them.
    auto at = [&](double a, float r) { return gfx::Point{c.x + static_cast<float>(std::sin(a)) * r, c.y - static_cast<float>(std::cos(a)) * r}; };
    for (int k = 0; k < n; ++k) {
        const std::string& w = wedges[static_cast<std::size_t>(k)];
        bool dead = w == "sin" || w.empty();
        float a0 = static_cast<float>(wheelAngle_ + k * h - PI / 2), a1 = static_cast<float>(wheelAngle_ + (k + 1) * h - PI / 2);
        gfx::Rgb face = dead ? (k % 2 ? colours.deadAlt : colours.dead) : (k % 2 ? colours.bodyAlt : colours.body);
        board_->moveTo(c.x, c.y).arc(c.x, c.y, radius - rim, a0, a1).closePath().fill({face});
        gfx::Rgb inlay = w.empty() ? colours.blank : suitColour(w);
        board_->moveTo(c.x, c.y).arc(c.x, c.y, (radius - rim) * static_cast<float>(t_.wheel.inlay), a0, a1).closePath().fill({inlay});
        board_->moveTo(c.x, c.y).lineTo(at(wheelAngle_ + k * h, radius - rim).x, at(wheelAngle_ + k * h, radius - rim).y).stroke({2, 0x1e0f0a});
        // Dead wedges carry nothing, and on a wheel of more than 24 the wedges are too narrow for
        // a picture and a plate.
        if (dead || n > 24) continue;
        double mid = wheelAngle_ + (k + 0.5) * h;
        // The picture is as wide as the wheel's size allows or the wedge's own width at that
        // distance, whichever is less, so neighbours do not overlap.
        float across = std::min(radius * 0.26f, static_cast<float>(h) * radius * 0.55f);
        if (auto pic = wedgePicture(w)) picture(*pic, at(mid, radius * 0.72f), across);
        std::string plate = wedgePlate(run, w);
        gfx::Point p = at(mid, radius * 0.5f);
        float size = std::max(9.0f, std::min(16.0f, across * 0.5f));
        float pw = size * (0.7f * static_cast<float>(plate.size()) + 0.8f), ph = size * 1.3f;
        board_->roundRect(p.x - pw / 2, p.y - ph / 2, pw, ph, 4).fill({tokenColour("--parchment", 0xf6e6c4)}).stroke({1.5f, 0x1e0f0a});
        label(plate, p, size, 0x1e0f0a);
    }
    board_->circle(c.x, c.y, radius - rim / 2).stroke({rim, look.rimColor});
    board_->circle(c.x, c.y, radius - rim * 0.3f).stroke({2, look.rimShine, 0.8f});
    board_->circle(c.x, c.y, radius).stroke({2, 0x1e0f0a});
    int b = pegsPerWedge(n, look.pegsMax);
    for (int p = 0; p < n * b; ++p) {
        gfx::Point peg = at(wheelAngle_ + p * h / b, radius - rim / 2);
        // The first peg of each wedge stands on its edge and is drawn larger than those between.
        board_->circle(peg.x, peg.y, static_cast<float>(look.pegPx) * (p % b == 0 ? 1.15f : 0.85f) * radius / 150).fill({look.pegColor}).stroke({1.5f, 0x1e0f0a});
    }
    float hub = std::max(10.0f, radius * static_cast<float>(look.hubPx / look.sizePx));
    board_->circle(c.x, c.y, hub).fill({look.rimColor}).stroke({2, 0x1e0f0a});
    board_->circle(c.x, c.y, hub * 0.7f).fill({look.rimShine});
    // The pointer at the top, on its spring over the pegs.
    float len = static_cast<float>(look.pointerPx) * radius / 150, wide = static_cast<float>(look.pointerWidePx) * radius / 300;
    gfx::Point pivot{c.x, c.y - radius - len * 0.25f};
    double tilt = wheelPeg_.angle;
    // Turns a point of the upright pointer about its pivot by the angle of the spring, so the
    // shape can be written down as if it hung straight.
    auto turn = [&](float x, float y) {
        return gfx::Point{pivot.x + x * static_cast<float>(std::cos(tilt)) - y * static_cast<float>(std::sin(tilt)),
                          pivot.y + x * static_cast<float>(std::sin(tilt)) + y * static_cast<float>(std::cos(tilt))};
    };
    board_->poly({turn(-wide, 0), turn(0, -wide), turn(wide, 0), turn(0, len * 0.75f)}).fill({look.pointerColor}).stroke({2, 0x1e0f0a});
    board_->circle(pivot.x, pivot.y, wide * 0.38f).fill({look.rimShine}).stroke({1.5f, look.rimColor});
    // Under the wheel (the HUD's poster stands over the reel window's top): its titles and the prompt.
    const float foot = window_.y + window_.h;
    label("CROUPIER’S", {c.x, foot + 16}, 12, tokenColour("--gold", 0xffcf3a));
    label("SPIN", {c.x, foot + 34}, 20, tokenColour("--gold", 0xffcf3a));
    label("WILDS RAISE THE STAKES", {c.x, foot + 54}, 11, tokenColour("--dim", 0xe2c8a0));
    drawWheelPlates();
    const state::ViewState& v = parts_.controller.view();
    if (v.spinStage == state::SpinStage::Wheel && !v.revealing && run.spinRound) {
        bool idle = wheel_ == Wheel::Idle && !run.spinRound->landed;
        float pulse = 0.6f + 0.4f * static_cast<float>(std::sin(wheelAge_ * 4));
        // The prompt goes under the wheel's titles when the plates stand at the sides, and below
        // the row of plates when they are under the wheel. The test has to be the same as in
        // wheelPlate().
        const float below = screen_.w - window_.w >= 2 * 190 ? foot + 80 : wheelPlate(0).y + wheelPlate(0).h + 20;
        if (idle || wheel_ == Wheel::Spinning) label(idle ? "SPIN" : "STOP", {c.x, below}, 20, 0xfff27a, idle ? pulse : 1);
    }
}

// The wheel's five plates: the running totals (attack, block, coins), SPINS LEFT and MULTIPLIER. On a
// wide screen they stand in two columns either side of the wheel; on a narrow one, in a row under
// its titles.
gfx::Rect BonusScene::wheelPlate(int k) const {
    const float foot = window_.y + window_.h;
    // Room for a column each side takes 190: a plate of 150, 20 between it and the window, and 20
    // to spare.
    if (screen_.w - window_.w >= 2 * 190) {
        const float w = 150, h = 50, gap = 8;
        const bool left = k < 3;
        // Three plates on the left, two on the right, each column centred on the window by its own
        // height: 3 * 50 + 2 * 8 = 166 for the left, 108 for the right.
        const int at = left ? k : k - 3, count = left ? 3 : 2;
        const float top = window_.y + window_.h / 2 - (count * h + (count - 1) * gap) / 2;
        return {left ? window_.x - 20 - w : window_.x + window_.w + 20, top + at * (h + gap), w, h};
    }
    // The five share the screen's width less a margin, up to 72 each: a screen of 390 gives 370 /
    // 5 - 4 = 70. The row is then 5 * 70 + 4 * 4 = 366 wide and centred on the window.
    const float w = std::min(72.0f, (screen_.w - 20) / 5 - 4), h = 42;
    const float x0 = window_.x + window_.w / 2 - (5 * w + 4 * 4) / 2;
    return {x0 + k * (w + 4), foot + 64, w, h};
}

void BonusScene::drawWheelPlates() {
    const rules::Run& run = *shownRun_;
    if (!run.spinRound) return;
    const WheelPlates p = wheelPlates(*run.spinRound);
    const gfx::Rgb ink = 0x1e0f0a, plaque = tokenColour("--plaque", 0x2c1208), gold = tokenColour("--gold", 0xffcf3a);
    struct Plate {
        std::string_view title;
        std::string value;
        gfx::Rgb fill, text;
    };
    const Plate plates[] = {{"ATTACK", std::to_string(p.attack), suitColour("cowboy"), 0xfff8e9},
                            {"BLOCK", std::to_string(p.guard), suitColour("desert"), 0xfff8e9},
                            {"COINS", std::to_string(p.coins), suitColour("gold"), 0xfff8e9},
                            {"SPINS LEFT", std::to_string(p.spinsLeft), plaque, gold},
                            {"MULTIPLIER", fmt::format("×{}", p.multiplier), plaque, gold}};
    // The multiplier plate swells on a wild's landing.
    const float swell = multPulse_ < MULT_PULSE_S ? 1 + 0.15f * static_cast<float>(std::sin(multPulse_ / MULT_PULSE_S * PI)) : 1;
    for (int k = 0; k < 5; ++k) {
        const Plate& plate = plates[k];
        gfx::Rect r = wheelPlate(k);
        // Just the multiplier's plate swells, up to 1.15 times its size halfway through the pulse.
        // It grows about its middle, so its neighbours do not move.
        const float grow = k == 4 ? swell : 1, w = r.w * grow, h = r.h * grow;
        const gfx::Point c{r.x + r.w / 2, r.y + r.h / 2};
        board_->roundRect(c.x - w / 2, c.y - h / 2, w, h, 8).fill({plate.fill, 0.95f}).stroke({2.5f, k >= 3 ? tokenColour("--frame-gold", 0xfff0b2) : ink});
        const float title = std::min(11.0f, r.w / 7.5f) * grow;
        label(std::string(plate.title), {c.x, c.y - h / 2 + title}, title, 0xfff8e9);
        label(plate.value, {c.x, c.y + h * 0.18f}, std::min(20.0f, r.h * 0.42f) * grow, plate.text);
    }
}

// Where the wedge's reward goes once the wheel stops: its landing sound, climbing with each landing of
// its family, and its value flying down to the total or the multiplier it raised.
void BonusScene::wheelLanded(const rules::Run& run) {
    if (!run.spinRound || !run.spinRound->landed) return;
    const BonusWheelLook& look = BonusWheelLook::shipped();
    const auto& wedges = run.spinRound->wedges;
    std::size_t at = static_cast<std::size_t>(*run.spinRound->landed);
    // A landed number past the end of the wedges is shown as Sin, which pays nothing.
    const std::string w = at < wedges.size() ? wedges[at] : "sin";
    const double step = t_.wheel.pitchStep;
    double rate = 1;
    // The count goes up after it is used, so the first wild plays at its own pitch and each later
    // one is pitchStep semitones higher. The paying wedges climb by a count of their own, and Sin
    // does not climb.
    if (w == "wild") rate = std::pow(2.0, step * wildLandings_++ / 12);
    else if (w != "sin") rate = std::pow(2.0, step * payLandings_++ / 12);
    if (look.stopSound != "none") play(look.stopSound);
    play(look.landingSound(w), rate);
    gfx::Point pointer{window_.x + window_.w / 2, window_.y + window_.h * 0.3f};
    auto plateMiddle = [&](int k) {
        gfx::Rect r = wheelPlate(k);
        return gfx::Point{r.x + r.w / 2, r.y + r.h / 2};
    };
    if (w == "wild") {
        // Starts the swell of the multiplier plate, which the "+1×" flies to.
        multPulse_ = 0;
        flyText("+1×", pointer, plateMiddle(4), tokenColour("--gold", 0xffcf3a));
        return;
    }
    if (w == "sin") {
        floatText("NOTHING", pointer, 0xd9c9aa, 26);
        return;
    }
    // What the wedge paid is what its total grew by since the last landing shown.
    const rules::Amounts& t = run.spinRound->totals;
    const int column = w == "cowboy" ? 0 : w == "desert" ? 1 : 2;
    const int value = column == 0 ? t.shoot : column == 1 ? t.guard : t.pays;
    // With 7 attack shown so far and 12 now, "+5" flies. The totals are then stored as the new
    // starting point.
    flyText(fmt::format("+{}", value - wheelPaid_[static_cast<std::size_t>(column)]), pointer, plateMiddle(column), suitColour(w));
    wheelPaid_ = {t.shoot, t.guard, t.pays};
}

void BonusScene::picture(const gfx::PictureHandle& handle, gfx::Point at, float px, float alpha) {
    // Takes its sprite from the same pool as symbol(), so the picture is set each time: last frame
    // this sprite may have been something else.
    Pool& p = *pool_;
    if (p.spritesUsed >= p.sprites.size()) {
        p.sprites.push_back(&sprites_->add<gfx::Sprite>());
        p.sprites.back()->setAnchor({0.5f, 0.5f});
    }
    gfx::Sprite& s = *p.sprites[p.spritesUsed++];
    s.setPicture(handle);
    s.setSize(gfx::Size{px, px});
    s.setPosition(at);
    s.setAlpha(alpha);
    s.setVisible(true);
}

void BonusScene::drawDuel() {
    const rules::Run& run = *shownRun_;
    const rules::DuelRound& d = *run.duelRound;
    gfx::Rect bar = duelBar();
    double zone = duelZone(run);
    // The zone is a share of the bar, centred on it. Its golden centre is in turn a percentage of
    // the zone, so both shrink together when the zone does.
    float zw = bar.w * static_cast<float>(zone), zx = bar.x + bar.w / 2 - zw / 2;
    float centre = zw * rules::RULES.DUEL_CENTRE_PCT / 100.0f;
    board_->roundRect(bar.x - 6, bar.y - 6, bar.w + 12, bar.h + 12, 10).fill({0x2c1208}).stroke({3, tokenColour("--frame-gold", 0xfff0b2)});
    board_->rect(bar.x, bar.y, bar.w, bar.h).fill({0x4a3a30});
    // The left half of the zone is attack and the right half guard, with the centre drawn over
    // where they meet.
    board_->rect(zx, bar.y, zw / 2, bar.h).fill({suitColour("cowboy")});
    board_->rect(zx + zw / 2, bar.y, zw / 2, bar.h).fill({suitColour("desert")});
    board_->rect(bar.x + bar.w / 2 - centre / 2, bar.y, centre, bar.h).fill({tokenColour("--gold", 0xffcf3a)});
    float mx = bar.x + static_cast<float>(duelPlace_) * bar.w;
    board_->rect(mx - 3, bar.y - 10, 6, bar.h + 20).fill({0xfff8e9}).stroke({1.5f, 0x120c14});
    // The two gunslingers face each other across the bar: the player's portrait and the outlaw's face.
    const float face = 40, side = 24;
    const gfx::Point you{bar.x - side, bar.y + bar.h / 2}, them{bar.x + bar.w + side, bar.y + bar.h / 2};
    board_->circle(you.x, you.y, face / 2 + 2).fill({suitColour("cowboy")}).stroke({2, 0xfff0b2});
    board_->circle(them.x, them.y, face / 2 + 2).fill({0x41434a}).stroke({2, 0xfff0b2});
    picture(gunslingerPortrait(run.gunslinger), you, face);
    picture(outlawFace(rules::outlawOf(run).id), them, face);
    // Kept for facts(), so the page's tests can see who was drawn.
    faces_ = {run.gunslinger, rules::outlawOf(run).id};
    label("YOU", {you.x, you.y + face / 2 + 10}, 11, 0xfff8e9);
    label("THEM", {them.x, them.y + face / 2 + 10}, 10, 0xfff8e9);
    // Draws are counted once made, so the present one is a further one on. After the last that
    // would say one too many, and it is held at the number of turns.
    label(fmt::format("DRAW {} OF {}", std::min(d.draws + 1, d.turns), d.turns), {bar.x + bar.w / 2, bar.y + bar.h + 26}, 16, 0xfff8e9);
    if (d.x > 0) label(fmt::format("×{}", d.x), {bar.x + bar.w / 2, bar.y - 28}, 22, 0xffcf3a);
}

void BonusScene::drawSky() {
    const rules::Run& run = *shownRun_;
    const rules::SkyRound& s = *run.skyRound;
    const SkyLook& k = t_.sky;
    // The towers: every reel the full height of the window with its symbols shared down it.
    float gap = window_.w * 0.04f;
    float tw = (window_.w - (reels_ - 1) * gap) / std::max(1, reels_);
    double fireAt = k.pickS + k.spinS + (reels_ - 1) * k.stopGapS + k.dropS;
    for (int r = 0; r < reels_; ++r) {
        float x = window_.x + r * (tw + gap);
        board_->roundRect(x, window_.y, tw, window_.h, 8).fill({0x9fd8ff, 0.18f}).stroke({2, 0xcfeaff, 0.7f});
        if (static_cast<std::size_t>(r) >= s.reels.size()) continue;
        const auto& tower = s.reels[static_cast<std::size_t>(r)];
        double stopsAt = k.pickS + k.spinS + r * k.stopGapS;
        bool stopped = !skyAnimating_ || skyAge_ >= stopsAt;
        if (skyAnimating_ && std::abs(skyAge_ - stopsAt) < 0.02) play("sky-stop", std::pow(2.0, 2.0 * r / 12));
        // A tower's symbols share the height of the window, so one with more of them has smaller
        // ones. An empty tower counts as one to avoid dividing by zero.
        float cell = window_.h / std::max<std::size_t>(1, tower.size());
        if (tower.size() >= static_cast<std::size_t>(k.tallRows) && stopped) {
            board_->roundRect(x - 2, window_.y - 2, tw + 4, window_.h + 4, 9).stroke({3, tokenColour("--tease", 0xffe14a), 0.8f});
        }
        for (std::size_t j = 0; j < tower.size(); ++j) {
            bool hit = std::any_of(s.hits.begin(), s.hits.end(), [&](const auto& h) { return h[0] == r && h[1] == static_cast<int>(j); });
            float drop = 0;
            // A reel that has not stopped scrolls by time, wrapped at the height of the window.
            // The spacing of the symbols is added in, so they do not move as one block.
            if (skyAnimating_ && !stopped) drop = static_cast<float>(std::fmod(skyAge_ * 900 + j * cell, window_.h));
            else if (skyAnimating_ && skyAge_ < stopsAt + k.dropS) drop = static_cast<float>((1 - (skyAge_ - stopsAt) / k.dropS) * -k.bouncePx);
            bool firing = skyAnimating_ && skyAge_ >= fireAt;
            float alpha = firing && !hit ? static_cast<float>(k.dimAlpha) : 1.0f;
            gfx::Point at{x + tw / 2, window_.y + cell * (j + 0.5f) + drop};
            // A symbol pushed past the foot comes in again at the top.
            if (at.y > window_.y + window_.h) at.y -= window_.h;
            // A hit glows once the firing starts, or at once when no animation runs. The suit can
            // be read here because hits come from a spin, and a spin has picked one.
            if (hit && (firing || !skyAnimating_)) board_->circle(at.x, at.y, std::min(tw, cell) * 0.45f).fill({suitColour(*s.suit), 0.6f});
            symbol(tower[j], at, std::min(tw * 0.8f, cell * 0.9f), alpha);
        }
    }
    // The suit plaque flicks through the suits and lands on the spin's.
    std::string plaque = "STARGAZE";
    if (s.suit) {
        static const std::string SUITS[] = {"cowboy", "desert", "gold"};
        std::string shown = *s.suit;
        // Time is cut into pickFlicks equal parts and the names go round by threes. With 9 flicks,
        // halfway through is part 4, whose remainder is 1: the second name.
        if (skyAnimating_ && skyAge_ < k.pickS) shown = SUITS[static_cast<std::size_t>(skyAge_ / k.pickS * k.pickFlicks) % 3];
        plaque = fmt::format("{} · {}", suitName(shown), s.hits.size());
        if (skyAnimating_ && skyAge_ < k.pickS) plaque = suitName(shown);
    }
    board_->roundRect(window_.x + window_.w / 2 - 90, window_.y - 40, 180, 32, 10).fill({0x2c1208}).stroke({2, tokenColour("--frame-gold", 0xfff0b2)});
    label(plaque, {window_.x + window_.w / 2, window_.y - 24}, 18, 0xfff8e9);
    // The amount is held back while the reels turn, as it would give the result away.
    if (s.spins > 0 && (!skyAnimating_ || skyAge_ >= fireAt)) {
        int amount = s.amounts.shoot + s.amounts.guard + s.amounts.pays;
        const gfx::Point win{window_.x + window_.w / 2, window_.y + window_.h + 20};
        label(fmt::format("+{}", amount), {win.x - 30, win.y}, 22, 0xfff8e9);
        // The multiplier's stamp: slammed onto the win, big to its size, once the hits have fired.
        double stampAt = fireAt + std::min(k.fireMaxS, s.hits.size() * k.fireGapS);
        if (!skyAnimating_ || skyAge_ >= stampAt) {
            double x = skyAnimating_ ? std::clamp((skyAge_ - stampAt) / k.multS, 0.0, 1.0) : 1;
            // The stamp comes down from 2.4 times its size, about 62, to 26, and gains strength on
            // the way.
            float size = 26 * static_cast<float>(1 + 1.4 * (1 - ease(x)));
            label(fmt::format("×{}", s.mult), {win.x + 34, win.y}, size, 0xffcf3a, static_cast<float>(std::min(1.0, 0.3 + x)));
        }
    }
}

void BonusScene::drawDrop() {
    const rules::Run& run = *shownRun_;
    const rules::DropRound& d = *run.dropRound;
    const auto& R = rules::RULES;
    // Until the piñata has burst there is no board to see, so the rest is not drawn.
    if (pinataHits_ < PINATA_HITS) {
        // The burro piñata on its rope.
        float size = window_.w * static_cast<float>(t_.pinataSize);
        double fall = std::min(1.0, pinataAge_ / t_.pinataFallS);
        // A slow swing of 6 either way from the start, with a quick shake of 4 more on top after
        // the first hit.
        float sway = static_cast<float>(std::sin(pinataAge_ * 3) * 6 + (pinataHits_ > 0 ? std::sin(pinataAge_ * 20) * 4 : 0));
        gfx::Point c{window_.x + window_.w / 2 + sway, window_.y + window_.h * 0.45f - static_cast<float>(1 - ease(fall)) * screen_.h * 0.5f};
        board_->moveTo(c.x, screen_.y).lineTo(c.x, c.y - size * 0.3f).stroke({2, 0xd9c9aa});
        board_->roundRect(c.x - size * 0.4f, c.y - size * 0.2f, size * 0.8f, size * 0.4f, 14).fill({0xff6ab0}).stroke({3, 0x7a1f4a});
        board_->roundRect(c.x + size * 0.26f, c.y - size * 0.42f, size * 0.22f, size * 0.3f, 8).fill({0xffd84a}).stroke({3, 0x7a1f4a});
        for (int leg = 0; leg < 4; ++leg) board_->rect(c.x - size * 0.32f + leg * size * 0.2f, c.y + size * 0.18f, size * 0.08f, size * 0.2f).fill({0x36c3ff});
        label("TAP TO DROP", {window_.x + window_.w / 2, window_.y + window_.h + 18}, 18, 0xfff27a);
        return;
    }
    gfx::Rect b = dropBoard();
    float u = b.w / R.DROP_COLUMNS;
    // The height of the first row of pegs. The balls' paths count down from this line and not from
    // the board's edge.
    float top = b.y + u * 1.2f;
    board_->roundRect(b.x - 8, b.y - 8, b.w + 16, b.h + 16, 12).fill({0x2c1208, 0.92f}).stroke({3, tokenColour("--frame-gold", 0xfff0b2)});
    for (int row = 0; row < R.DROP_ROWS; ++row) {
        float y = top + static_cast<float>(row * R.DROP_ROW_GAP) * u;
        // The rows are staggered. Even ones have pegs on the whole columns; odd ones stand half a
        // column over and have a bumper on each wall, which closes the gap left there.
        if (row % 2 == 0) {
            for (int x = 1; x <= 11; ++x) board_->circle(b.x + x * u, y, static_cast<float>(R.DROP_PEG_R) * u + 1);
        } else {
            for (int x = 1; x < 11; ++x) board_->circle(b.x + (x + 0.5f) * u, y, static_cast<float>(R.DROP_PEG_R) * u + 1);
            board_->circle(b.x, y, static_cast<float>(R.DROP_BUMPER_R) * u).circle(b.x + b.w, y, static_cast<float>(R.DROP_BUMPER_R) * u);
        }
    }
    // The circles of the rows above are gathered first and filled together here.
    board_->fill({0xfff0b2});
    // The buckets with their values, and the legend under them.
    float floorY = top + static_cast<float>((R.DROP_ROWS - 1) * R.DROP_ROW_GAP + 0.7) * u;
    float x = b.x;
    for (std::size_t k = 0; k < d.buckets.size(); ++k) {
        const rules::DropBucket& bucket = d.buckets[k];
        float w = static_cast<float>(bucket.width) * u;
        float glow = static_cast<float>(k < bucketGlow_.size() ? bucketGlow_[k] : 0);
        board_->rect(x + 1, floorY, w - 2, u * 1.1f).fill({suitColour(bucket.kind), 0.7f + 0.3f * glow}).stroke({1.5f, 0xfff0b2, 0.6f + 0.4f * glow});
        std::string value = bucket.kind == "multiplier" ? fmt::format("+{}×", bucket.value)
                            : bucket.kind == "reducer"  ? fmt::format("−{}×", bucket.value)
                            : bucket.kind == "empty"    ? std::string()
                                                        : fmt::format("{}", bucket.value);
        // A bucket of 0.8 columns or less has no room for its value and goes without; the legend
        // still lists its kind.
        if (w > u * 0.8f) label(value, {x + w / 2, floorY + u * 0.55f}, std::min(16.0f, u * 0.55f), 0xfff8e9);
        x += w;
    }
    // The aim and the balls.
    float ax = b.x + static_cast<float>(dropAim_) * u;
    // Counted by launches, as in tap(), so a ball in the air is no longer among those left.
    int left = d.balls - launched_;
    if (left > 0) board_->circle(ax, b.y + u * 0.3f, static_cast<float>(R.DROP_BALL_R) * u).fill({0xfff8e9, 0.6f});
    for (const auto& ball : balls_) {
        if (ball->path.empty()) continue;
        std::size_t at = std::min(ball->path.size() - 1, static_cast<std::size_t>(ball->age / DROP_STEP_S));
        if (ball->landed) continue;
        const auto& p = ball->path[at];
        board_->circle(b.x + static_cast<float>(p[0]) * u, top + static_cast<float>(p[1]) * u, static_cast<float>(R.DROP_BALL_R) * u)
            .fill({0xffd84a})
            .stroke({1.5f, 0x7a4a10});
    }
    // The legend: one chip a kind, with its value and its share of the board's width.
    std::vector<std::pair<std::string, double>> kinds;
    for (const rules::DropBucket& bucket : d.buckets) {
        // Buckets of one kind are added together, and the kinds stay in the order in which they
        // first appear on the board.
        auto at = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == bucket.kind; });
        if (at == kinds.end()) kinds.push_back({bucket.kind, bucket.width});
        else at->second += bucket.width;
    }
    // The chips share the board's width with 4 between them, up to 72 each. Six of them on a board
    // of 374 get (374 - 20) / 6 = 59.
    float chipW = std::min(72.0f, (b.w - 4 * (kinds.size() - 1)) / std::max<std::size_t>(1, kinds.size()));
    float chipX = b.x + b.w / 2 - (chipW * kinds.size() + 4 * (kinds.size() - 1)) / 2;
    for (const auto& [kind, width] : kinds) {
        board_->roundRect(chipX, b.y + b.h + 12, chipW, 22, 6).fill({suitColour(kind), 0.85f});
        // The part of the board's width that the kind takes up: 3 columns of 12 is 25%. It is not
        // a chance of landing there.
        int pct = static_cast<int>(std::round(width / R.DROP_COLUMNS * 100));
        label(fmt::format("{} · {}%", kind == "empty" ? std::string("—") : kind == "multiplier" ? "×" : kind == "reducer" ? "÷" : kind == "attack" ? "ATK" : kind == "guard" ? "BLK" : "$", pct),
              {chipX + chipW / 2, b.y + b.h + 23}, 11, 0xfff8e9);
        chipX += chipW + 4;
    }
    label(fmt::format("{} {} LEFT", left, left == 1 ? "BALL" : "BALLS"), {b.x + b.w / 2, b.y + b.h + 48}, 16, 0xfff8e9);
    if (d.mult > 1) label(fmt::format("×{}", d.mult), {b.x + b.w - 24, b.y + 14}, 18, 0xffcf3a);
}

// The celebration: the round's word over the board and the banked amounts counting up.
void BonusScene::drawFinale() {
    if (!finale_) return;
    gfx::Point c{window_.x + window_.w / 2, window_.y + window_.h / 2};
    float w = std::min(screen_.w - 24, std::max(window_.w, 300.0f));
    // 60 for the title and the edges, 34 for each line: three lines make 162. An empty result
    // still has one line to show.
    float h = 60.0f + 34.0f * std::max<std::size_t>(1, finale_->lines.size());
    board_->roundRect(c.x - w / 2, c.y - h / 2, w, h, 14).fill({0x1e0f0a, 0.92f}).stroke({3, tokenColour("--gold", 0xffcf3a)});
    label(finale_->title, {c.x, c.y - h / 2 + 28}, 32, 0xffcf3a);
    // The amounts are complete after 60 hundredths of the finale, and the rest of it is for
    // reading them. A tap sets the age to the full length, so the count is complete at once.
    double k = std::min(1.0, finaleAge_ / std::max(0.1, finaleLength_ * 0.6));
    if (finale_->lines.empty()) {
        label(finale_->nothing, {c.x, c.y + 16}, 22, 0xfff8e9);
        return;
    }
    for (std::size_t i = 0; i < finale_->lines.size(); ++i) {
        const auto& [amount, text] = finale_->lines[i];
        // Each amount grows along the same ease, so the lines arrive at their totals together.
        int shown = static_cast<int>(std::round(amount * ease(k)));
        label(fmt::format("+{} {}", shown, text), {c.x, c.y - h / 2 + 66 + 34.0f * i}, 20, 0xfff8e9);
    }
}

// ---- Facts for the page's tests ----

nlohmann::json BonusScene::facts() const {
    nlohmann::json cells = nlohmann::json::array();
    for (int c = 0; c < reels_ * rows_; ++c) {
        gfx::Rect r = cellRect(c);
        // Places are given in global coordinates, so a test can press on a cell or the board's
        // edges without knowing the layout.
        gfx::Point p = root_->toGlobal({r.x + r.w / 2, r.y + r.h / 2});
        cells.push_back({p.x, p.y});
    }
    gfx::Rect b = dropBoard();
    gfx::Point left = root_->toGlobal({b.x, b.y + 4}), right = root_->toGlobal({b.x + b.w, b.y + 4});
    gfx::Point middle = root_->toGlobal({window_.x + window_.w / 2, window_.y + window_.h / 2});
    nlohmann::json plates = nullptr;
    // A round without a wheel reports null for the plates instead of zeros.
    if (shownRun_ && shownRun_->spinRound) {
        WheelPlates p = wheelPlates(*shownRun_->spinRound);
        plates = {{"attack", p.attack}, {"guard", p.guard}, {"coins", p.coins}, {"spinsLeft", p.spinsLeft}, {"multiplier", p.multiplier}};
    }
    std::string wheel = wheel_ == Wheel::Idle ? "idle" : wheel_ == Wheel::Rolling ? "rolling" : wheel_ == Wheel::Spinning ? "spinning" : "holding";
    return {{"shown", shown_},
            {"round", id_},
            {"playing", playing_},
            {"intro", introUnder_},
            {"finale", finale_.has_value()},
            {"result", resultUp_},
            {"cells", cells},
            {"middle", {middle.x, middle.y}},
            {"dropLeft", {left.x, left.y}},
            {"dropRight", {right.x, right.y}},
            {"pinata", pinataHits_},
            {"balls", balls_.size()},
            {"ballsFlying", std::count_if(balls_.begin(), balls_.end(), [](const auto& ball) { return !ball->landed; })},
            {"drawing", drawing_},
            {"duelPlace", duelPlace_},
            {"dropAim", dropAim_},
            {"hopping", hopping_},
            {"dynamite", dynamite_},
            {"wheel", wheel},
            {"wheelUnder", wedgeUnder(wheelAngle_, shownRun_ && shownRun_->spinRound ? static_cast<int>(shownRun_->spinRound->wedges.size()) : 1)},
            {"wheelFast", wheelFast_},
            {"skyAnimating", skyAnimating_},
            {"skyStamps", skyStamps_},
            {"flights", flights_},
            {"faces", faces_},
            {"plates", plates}};
}

}  // namespace view
