/*
 * Carries the game from one scene to the next behind a cover of old-scene pictures and a colour. A
 * scene switch is first only noted as pending, with the old scene pictured if need be; the next
 * frame decides on it, then advances the running change and draws it. A change goes through out,
 * hold and in, and the new scene is prepared during the hold, or at once under a dissolve or
 * slide. The pending switch and the running change are separate state, because a switch can arrive
 * while a change is still playing. Epoch numbers tie each prepare's answer to the change that
 * asked for it.
 */
#include "src/view/scenes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace view {

namespace {

// Both names are used twice: capture adopts the textures under them and dropCover releases them by
// the same names.
constexpr const char* BACK_PICTURE = "scene-change:back";
constexpr const char* FRONT_PICTURE = "scene-change:front";
// The colour rectangle reaches this far past the window, so no edge of it ever shows.
constexpr float COVER_BLEED_PX = 40;
// A picture shape's hole without a core: its radius against the picture's smaller side.
constexpr double SHAPE_CORE_SHARE = 2.2;
// How much faster the front layers of a zoom fade than they swell.
constexpr double FRONT_FADE = 1.6;

int texels(float v) { return std::max(1, static_cast<int>(std::ceil(v))); }

}  // namespace

std::string_view changePhaseName(ChangePhase phase) {
    switch (phase) {
        case ChangePhase::none: return "none";
        case ChangePhase::out: return "out";
        case ChangePhase::hold: return "hold";
        case ChangePhase::in: return "in";
    }
    return "none";
}

// previous_ is copied from current_, and members are initialised in the order the class declares
// them, so current_ must stay declared before previous_.
SceneDirector::SceneDirector(SceneDirectorParts parts, std::string first)
    : parts_(std::move(parts)), current_(std::move(first)), previous_(current_) {
    gfx::Node& layer = parts_.renderer.stage().layer(gfx::Layer::cover);
    cover_ = &layer.add<gfx::Node>();
    cover_->setLabel("scene-change");
    // The pictures are added before the colour because a fade or zoom lays the colour over them.
    back_ = &cover_->add<gfx::Sprite>();
    front_ = &cover_->add<gfx::Sprite>();
    colour_ = &cover_->add<gfx::Graphics>();
    hole_ = &cover_->add<gfx::Sprite>();
    // Centred, so that draw can place a picture's hole by its middle and scale it about that
    // point.
    hole_->setAnchor({0.5f, 0.5f});
    cover_->setVisible(false);
    // While a change runs, the cover takes every tap: nothing under it may be pressed half-seen.
    cover_->setPointerMode(gfx::PointerMode::Static);
    cover_->on(gfx::PointerEventType::Down, [](gfx::PointerEvent& e) { e.stopPropagation(); });
    // The frame callback holds only a weak reference, so a call arriving after the director is
    // gone returns before it touches this.
    std::weak_ptr<bool> alive = alive_;
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) {
        if (alive.expired()) return false;
        return frame(step);
    });
    rendererFollows();
}

// Frames stop first, so none can run on a cover being taken apart. The cover is destroyed through
// its present parent, because placeCover may have moved it to another layer.
SceneDirector::~SceneDirector() {
    if (stopFrames_) stopFrames_();
    dropCover();
    if (cover_ && cover_->parent()) cover_->parent()->destroyChild(*cover_);
}

// Answers by phase, not by how far the colour has closed: true from the first moment of a fade,
// iris or zoom going out, false once the in begins. A dissolve or slide does not count, since the
// new scene is already there under the old picture.
bool SceneDirector::isCovered() const {
    if (!change_) return false;
    if (change_->phase == ChangePhase::hold) return true;
    return change_->phase == ChangePhase::out && change_->s.out != OutKind::dissolve && change_->s.out != OutKind::slide;
}

// True only for a live change, during the pause of its out. With 1.5 s, a pause at 0.8 and 0.5 s
// long, that is from 1.2 s up to but not including 1.7 s.
bool SceneDirector::irisPaused() const {
    if (!change_ || !change_->live || change_->phase != ChangePhase::out) return false;
    const ChangeSide& o = change_->s.outSide;
    double before = o.seconds * o.pauseAt;
    return o.pauseS > 0 && change_->t >= before && change_->t < before + o.pauseS;
}

// The whole window in design units, found by converting its two opposite corners. It is worked out
// anew on each call, so draw follows a window that changes size.
gfx::Rect SceneDirector::area() const {
    gfx::Stage& stage = parts_.renderer.stage();
    gfx::Size screen = parts_.renderer.size();
    gfx::Point a = stage.toDesign({0, 0});
    gfx::Point b = stage.toDesign({screen.width, screen.height});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

gfx::Point SceneDirector::pointOf(const ChangePoint& p) const {
    gfx::Rect a = area();
    gfx::Point middle{a.x + a.w / 2, a.y + a.h / 2};
    if (!p.mark.empty()) {
        auto box = parts_.mark ? parts_.mark(p.mark) : std::nullopt;
        if (!box || box->empty()) return middle;
        return {box->x + box->w / 2, box->y + box->h / 2};
    }
    return {static_cast<float>(a.x + p.x * a.w), static_cast<float>(a.y + p.y * a.h)};
}

// Turns the pause's size into motion progress. A mark's size becomes the aperture whose hole just
// fits the mark, and an out then gets the complement, as its progress counts closing. A missing or
// empty mark holds at half.
double SceneDirector::heldAperture(const ChangeSide& side, gfx::Point at, bool out) const {
    double held = side.pauseShare;
    if (!side.pauseMark.empty()) {
        auto box = parts_.mark ? parts_.mark(side.pauseMark) : std::nullopt;
        double reach = reachFrom(at, area());
        if (!box || box->empty() || reach <= 0) {
            held = 0.5;
        } else if (side.shape == "circle") {
            // Half the smaller side is the radius wanted, and aperture times reach is the radius
            // drawn. A box of 100 by 80 with a reach of 400 gives 0.1, a radius of 40.
            held = std::min(box->w, box->h) / (2 * reach);
        } else {
            gfx::Size pic = pictureSize(side.shape);
            // The core size comes from the running change, so change_ must be set before this is
            // called; otherwise the share of the picture's smaller side is used.
            double core = change_ && change_->s.shapeCorePx > 0 ? change_->s.shapeCorePx
                                                                : std::min(pic.width, pic.height) / SHAPE_CORE_SHARE;
            // The inverse of the scaling in draw: the scale that fits the picture inside the mark,
            // times the core, is the radius. A 440 by 220 picture with a core of 100 and a box of
            // 88 by 66 takes scale 0.2, radius 20, so 0.05 at a reach of 400.
            held = pic.width > 0 && pic.height > 0 ? std::min(box->w / pic.width, box->h / pic.height) * core / reach : 0.5;
        }
    }
    // A mark larger than the reach would ask for more than a fully open hole.
    held = std::clamp(held, 0.0, 1.0);
    // The motion's progress while it holds: an out has closed the hole by 1 - held.
    return out ? 1 - held : held;
}

// The result points at the side's easing, so it must not outlive the side passed in. The held
// progress is the one begin or enterIn stored, not measured again each frame.
PhaseMotion SceneDirector::motion(const ChangeSide& side, bool out) const {
    PhaseMotion m;
    m.seconds = side.seconds;
    m.ease = &side.ease;
    m.pauseS = side.pauseS;
    m.pauseAt = side.pauseAt;
    m.held = change_ ? (out ? change_->outHeld : change_->inHeld) : 0.5;
    return m;
}

// ---- Starting ----

void SceneDirector::sceneIs(const std::string& scene, bool calm) {
    // A second switch before the next frame only changes the target. The picture from the first
    // call stays, as it shows the scene the player is leaving.
    if (pending_) {
        pending_->to = scene;
        pending_->calm = calm;
        return;
    }
    if (scene == current_) return;
    // The music stays frozen until decide has settled what happens to it, or contextLost drops the
    // switch.
    if (parts_.music) parts_.music->freeze(true);
    Pending p;
    p.to = scene;
    p.calm = calm;
    // A change still going out or holding takes the new scene as its target on the next frame.
    if (change_ && change_->phase != ChangePhase::in) {
        p.retarget = true;
        pending_ = p;
        parts_.renderer.input();
        return;
    }
    ChangeSettings s = parts_.sheet.resolve(current_, scene, calm);
    if (current_ == "fight" && scene == "map" && !change_ && s.out != OutKind::cut) {
        // The fight plays on live under the closing iris; the map is readied during the hold.
        p.live = true;
        p.mustPrepare = true;
    } else if (s.out != OutKind::cut) {
        // Pictured here, before decide makes the new scene current and has it prepared. A zoom
        // needs two pictures, so that its front layers can swell faster than the back.
        p.pictured = capture(s.out == OutKind::zoom, s.snapshotRes);
        if (current_ == "title") p.mustPrepare = true;
    }
    // With no picture the plain colour covers instead. Only when there is no picture, no hold and
    // a cut in is the cover left alone.
    if (p.pictured || s.in != InKind::cut || s.holdS > 0) showCover(!p.pictured);
    pending_ = p;
    parts_.renderer.input();
}

// Settles the pending switch at the start of a frame, in one of three ways: drop it if the scene
// flipped back, redirect a change that has not reached its in, or start a new change. Any change
// still in its in is then counted as interrupted.
void SceneDirector::decide() {
    Pending p = *pending_;
    pending_.reset();
    if (p.to == current_ && !p.retarget) {
        // The scene flipped back before anything showed: as if nothing happened.
        if (!change_) dropCover();
        if (parts_.music) parts_.music->freeze(false);
        return;
    }
    // Resolved while current_ still names the scene being left; it moves on only further down.
    ChangeSettings s = parts_.sheet.resolve(current_, p.to, p.calm);
    // musicOut_ remembers that the music is already out, so a redirected change does not take it
    // out twice and it is brought back once.
    if (s.music == MusicMove::dark && !musicOut_) {
        if (parts_.music) parts_.music->takeOut(s.musicOutS);
        musicOut_ = true;
    }
    if (parts_.music) parts_.music->freeze(false);
    if (p.retarget && change_ && change_->phase != ChangePhase::in) {
        // Resolved from the scene the change set out from, as that is the one still on screen. The
        // out and the colour stay as they began, while the in is the new target's and the longer
        // hold wins: 0.1 s running and 0.2 s asked gives 0.2 s.
        ChangeSettings to = parts_.sheet.resolve(change_->s.from, p.to, p.calm);
        change_->s.in = to.in;
        change_->s.inSide = to.inSide;
        change_->s.holdS = std::max(change_->s.holdS, to.holdS);
        change_->s.to = p.to;
        change_->mustPrepare = true;
        change_->prepared = false;
        // A prepare still under way readies the scene passed by: its answer is no longer awaited.
        change_->preparing = false;
        // A new epoch makes the answer to an earlier prepare fail the check in advance, so it
        // cannot mark the new target as prepared.
        change_->epoch = ++epoch_;
        current_ = p.to;
        return;
    }
    if (p.retarget) {
        // The running change reached its in before the frame came: start afresh from here.
        p.pictured = s.out != OutKind::cut && capture(s.out == OutKind::zoom, s.snapshotRes);
        if (p.pictured || s.in != InKind::cut || s.holdS > 0) showCover(!p.pictured);
    }
    if (change_) {
        ++interrupted_;
        change_.reset();
    }
    // begin resolves the change from previous_ to current_, so both must move before it is called.
    // A merely redirected change has returned above and keeps its previous_.
    previous_ = current_;
    current_ = p.to;
    (void)p.live;
    begin(p);
}

void SceneDirector::begin(const Pending& p) {
    ChangeSettings s = parts_.sheet.resolve(previous_, current_, p.calm);
    // The music may still be out from an earlier dark change that was broken off; a change that is
    // not dark brings it back now.
    if (s.music != MusicMove::dark && musicOut_) {
        if (parts_.music) parts_.music->bringIn(s.musicInS);
        musicOut_ = false;
    }
    // Nothing to play, so no change is created: the scene is prepared and reported as shown within
    // this call, without waiting for the prepare's answer.
    if (s.out == OutKind::cut && s.in == InKind::cut && s.holdS <= 0) {
        dropCover();
        prepareNow([](bool) {});
        ++ended_;
        fullyShown(s);
        return;
    }
    Change c;
    c.s = s;
    c.epoch = ++epoch_;
    c.live = p.live;
    // An out needs something of the old scene to show, a picture or the live stage. If the capture
    // failed, a fade skips its out and starts at the hold, with the colour whole.
    bool playsOut = (p.pictured || p.live) && s.out != OutKind::cut;
    // A dissolve or slide never holds: the new scene is drawn at once under the old one's picture.
    // Every other change readies the new scene (its art, its screens) while the screen is covered,
    // so it never opens on a scene still dark for want of its pictures.
    bool neverHolds = playsOut && (s.out == OutKind::dissolve || s.out == OutKind::slide);
    c.mustPrepare = !neverHolds;
    c.prepared = !c.mustPrepare;
    c.phase = playsOut ? ChangePhase::out : ChangePhase::hold;
    // Must come before the held aperture is measured, because heldAperture reads the shape's core
    // size from change_.
    change_ = c;
    change_->outAt = pointOf(s.outSide.at);
    change_->outHeld = change_->s.outSide.pauseS > 0 ? heldAperture(s.outSide, change_->outAt, true) : 0;
    if (!pictured_ && !p.live) back_->setVisible(false);
    // The place's outgoing cards finish over the iris into the map.
    placeCover(previous_ == "place" && current_ == "map");
    cover_->setVisible(true);
    if (parts_.changing) parts_.changing(true);
    if (neverHolds) {
        if (parts_.changing) parts_.changing(false);
        prepareNow([](bool) {});
    }
    draw();
}

// The renderer is told the scene before its preparation starts. With no prepare part the answer
// comes before this returns, so callers must have set their own state first.
void SceneDirector::prepareNow(std::function<void(bool)> done) {
    rendererFollows();
    if (parts_.prepare) {
        parts_.prepare(current_, std::move(done));
    } else {
        done(true);
    }
}

// The renderer's scheduler and its art follow the scene being readied.
void SceneDirector::rendererFollows() {
    // Only the scene name is replaced; the other facts go back as they were read.
    SceneFacts facts = parts_.renderer.scene();
    if (facts.scene == current_) return;
    facts.scene = current_;
    parts_.renderer.setScene(facts);
}

// Moves the cover between the top of the ui layer and the cover layer. Ownership passes from one
// parent to the other and the node itself stays, so the pointers to it and its children remain
// valid. If it is already in the ui layer it is raised again, above children added since.
void SceneDirector::placeCover(bool belowFx) {
    gfx::Stage& stage = parts_.renderer.stage();
    gfx::Node& home = belowFx ? stage.layer(gfx::Layer::ui) : stage.layer(gfx::Layer::cover);
    if (cover_->parent() == &home) {
        if (belowFx) home.setChildIndex(*cover_, home.children().size() - 1);
        return;
    }
    std::unique_ptr<gfx::Node> moved = cover_->parent()->removeChild(*cover_);
    home.addChild(std::move(moved));
}

// ---- Running ----

bool SceneDirector::frame(double step) {
    // Deciding can leave no change running, after a flip back or a plain cut. The frame that
    // finishes a change still returns true.
    if (pending_) decide();
    if (!change_) return false;
    advance(step);
    if (change_) draw();
    return true;
}

// Adds the step and moves on when a phase is over. Time left over is not carried along: an out of
// 0.7 s that reaches 0.74 s starts its hold at 0. finish empties change_, so c must not be used
// after it.
void SceneDirector::advance(double step) {
    Change& c = *change_;
    c.t += step;
    switch (c.phase) {
        case ChangePhase::out: {
            if (c.t < phaseLength(motion(c.s.outSide, true))) return;
            if (c.s.out == OutKind::dissolve || c.s.out == OutKind::slide) {
                finish();
                return;
            }
            enterHold();
            return;
        }
        case ChangePhase::hold: {
            if (c.mustPrepare && !c.prepared) {
                // Waiting counts towards the hold but is capped at it. With a hold of 0.1 s and a
                // prepare of 0.4 s, the in starts on the first advance after the answer.
                c.t = std::min(c.t, c.s.holdS);
                // The prepare waits until draw has painted the colour whole once, so a long one
                // stalls behind the cover and not on a half-closed picture.
                if (!c.coveredFrameDrawn || c.preparing) return;
                // Set before the call, since the answer may come from inside it and clears this
                // flag.
                c.preparing = true;
                if (parts_.changing) parts_.changing(false);
                std::weak_ptr<bool> alive = alive_;
                int epoch = c.epoch;
                prepareNow([this, alive, epoch](bool ok) {
                    if (alive.expired() || !change_ || change_->epoch != epoch) return;
                    change_->preparing = false;
                    if (ok) {
                        change_->prepared = true;
                    } else {
                        // prepared stays false, so the screen remains covered and the next advance
                        // asks again.
                        fmt::print(stderr, "SCENE - PREPARE FAILED - {}\n", current_);
                    }
                    parts_.renderer.input();
                });
                return;
            }
            if (c.t >= c.s.holdS) enterIn();
            return;
        }
        case ChangePhase::in: {
            if (c.s.in == InKind::cut || c.t >= phaseLength(motion(c.s.inSide, false))) finish();
            return;
        }
        case ChangePhase::none: return;
    }
}

// The last frame of the out may not have been fully closed, so a covered frame has to be drawn
// anew before the prepare. If a prepare is due, advance reports the end of changing just before
// it.
void SceneDirector::enterHold() {
    change_->phase = ChangePhase::hold;
    change_->t = 0;
    change_->coveredFrameDrawn = false;
    if (!change_->mustPrepare && parts_.changing) parts_.changing(false);
}

void SceneDirector::enterIn() {
    Change& c = *change_;
    c.phase = ChangePhase::in;
    c.t = 0;
    back_->setVisible(false);
    front_->setVisible(false);
    // Marks are looked up only now, when the new scene has been readied. The point comes first,
    // because the held aperture is measured from it.
    c.inAt = pointOf(c.s.inSide.at);
    c.inHeld = c.s.inSide.pauseS > 0 ? heldAperture(c.s.inSide, c.inAt, false) : 0;
    if (parts_.changing) parts_.changing(false);
    // The church's music comes in as its scene opens, not once it is fully shown.
    if (current_ == "church" && musicOut_) {
        if (parts_.music) parts_.music->bringIn(c.s.musicInS);
        musicOut_ = false;
    }
    if (c.s.in == InKind::cut) finish();
}

// The settings are copied out before change_ is emptied, as fullyShown needs them. By the time the
// callbacks run there is no change left, so a switch made from one starts afresh.
void SceneDirector::finish() {
    ChangeSettings s = change_->s;
    change_.reset();
    ++ended_;
    dropCover();
    if (parts_.changing) parts_.changing(false);
    fullyShown(s);
}

void SceneDirector::fullyShown(const ChangeSettings& s) {
    if (parts_.music) parts_.music->releaseHush(s.musicInS);
    if (musicOut_) {
        if (parts_.music) parts_.music->bringIn(s.musicInS);
        musicOut_ = false;
    }
    if (parts_.shown) parts_.shown(current_);
}

// Breaks off a change that rests on captured pictures, which do not survive the loss of the
// context; a live one draws none and plays on. The scene is then taken from the caller, and the
// cover returns to its own layer.
void SceneDirector::contextLost(const std::string& storeScene) {
    pending_.reset();
    if (change_ && !change_->live) {
        change_.reset();
        ++interrupted_;
        dropCover();
        if (parts_.changing) parts_.changing(false);
    }
    current_ = storeScene;
    placeCover(false);
    rendererFollows();
    if (parts_.music) parts_.music->freeze(false);
}

// ---- The cover ----

bool SceneDirector::capture(bool zoom, double res) {
    // Draws the old scene's layers into textures and puts them on the cover's sprites. False means
    // no picture, and callers then fall back to the plain colour.
    Renderer& r = parts_.renderer;
    if (r.gpu().lost()) return false;
    gfx::Size screen = r.size();
    // The screen's own resolution counts for 2 at most. A 390 by 844 window at resolution 3 and a
    // sheet value of 2 takes scale 4, a texture of 1560 by 3376; a side over 4096 gives up.
    float scale = static_cast<float>(res) * std::min(2.0f, r.resolution());
    int w = texels(screen.width * scale), h = texels(screen.height * scale);
    if (w > 4096 || h > 4096) return false;
    gfx::Stage& stage = r.stage();
    auto picture = [&](platform::GpuTexture& texture, std::initializer_list<gfx::Layer> layers) {
        if (!texture) texture = r.gpu().createTexture();
        std::vector<gfx::DrawCommand> commands;
        for (gfx::Layer l : layers) gfx::buildDrawList(stage.layer(l), r.backend(), commands, stage.root().localTransform());
        r.backend().drawInto(texture, w, h, scale, commands);
    };
    bool coverShown = cover_->visible();
    // The cover may be sitting in the ui layer, which is pictured here, so it is hidden to keep it
    // out of its own picture.
    cover_->setVisible(false);
    if (zoom) {
        picture(backTexture_, {gfx::Layer::backdrop, gfx::Layer::machine});
        picture(frontTexture_, {gfx::Layer::ui, gfx::Layer::fx, gfx::Layer::top});
    } else {
        picture(backTexture_, {gfx::Layer::backdrop, gfx::Layer::machine, gfx::Layer::ui, gfx::Layer::fx, gfx::Layer::top});
    }
    cover_->setVisible(coverShown);
    gfx::Rect a = area();
    gfx::PictureBook* book = artBook();
    if (!book) return false;
    back_->setPicture(book->adopt(BACK_PICTURE, {a.w, a.h}, backTexture_, {0, 0, float(w), float(h)}));
    front_->setPicture(zoom ? book->adopt(FRONT_PICTURE, {a.w, a.h}, frontTexture_, {0, 0, float(w), float(h)}) : gfx::PictureHandle());
    // Size, place, scale and alpha are set anew, because an earlier zoom may have left the sprites
    // swollen or faded.
    for (gfx::Sprite* s : {back_, front_}) {
        s->setSize(gfx::Size{a.w, a.h});
        s->setPosition(a.x, a.y);
        s->setScale(1);
        s->setAlpha(1);
    }
    back_->setVisible(true);
    front_->setVisible(zoom);
    pictured_ = true;
    return true;
}

void SceneDirector::showCover(bool plainColour) {
    if (plainColour) {
        back_->setVisible(false);
        front_->setVisible(false);
    }
    cover_->setVisible(true);
    gfx::Rect a = area().grown(COVER_BLEED_PX);
    cover_->setHitArea(gfx::HitArea::box(a));
    colour_->clear();
    gfx::Rgb colour = change_ ? change_->s.colour : parts_.sheet.resolve(current_, current_ == "title" ? "map" : "title").colour;
    if (pending_) colour = parts_.sheet.resolve(current_, pending_->to, pending_->calm).colour;
    colour_->rect(a.x, a.y, a.w, a.h).fill({colour});
    // With a picture up, the colour waits unseen until draw raises it.
    colour_->setAlpha(plainColour ? 1 : 0);
}

// Lets go in order of use: the sprites' handles, then the book's entries, then the textures
// themselves. Handles are zeroed, so a repeated call destroys nothing twice.
void SceneDirector::dropCover() {
    if (cover_) cover_->setVisible(false);
    if (back_) back_->setPicture({});
    if (front_) front_->setPicture({});
    if (auto* book = artBook()) {
        book->release(BACK_PICTURE);
        book->release(FRONT_PICTURE);
    }
    for (platform::GpuTexture* t : {&backTexture_, &frontTexture_}) {
        if (*t) parts_.renderer.gpu().destroyTexture(*t);
        *t = 0;
    }
    pictured_ = false;
}

// Rebuilds the cover from the change's phase and time. Alpha and mask are reset first, or the mask
// of an iris would still cut into the plain colour of a later phase.
void SceneDirector::draw() {
    if (!change_) return;
    Change& c = *change_;
    const ChangeSettings& s = c.s;
    gfx::Rect a = area();
    gfx::Rect full = a.grown(COVER_BLEED_PX);
    cover_->setHitArea(gfx::HitArea::box(full));
    cover_->setVisible(true);
    colour_->clear();
    colour_->setAlpha(1);
    colour_->setMask(nullptr);

    // A hole of aperture `open` at `at` cut from the colour, or the colour whole. A picture's hole is
    // the picture itself masking the colour out, scaled so its core spans the aperture; until the
    // picture is in, a circle as wide as the picture's outline stands in for it.
    auto colourWithHole = [&](gfx::Point at, double open, const std::string& shape) {
        double reach = reachFrom(at, a);
        double radius = std::max(0.0, open) * reach;
        if (shape != "circle") {
            gfx::Size pic = pictureSize(shape);
            double core = s.shapeCorePx > 0 ? s.shapeCorePx : std::min(pic.width, pic.height) / SHAPE_CORE_SHARE;
            gfx::PictureHandle picture = getPicture(shape);
            if (picture.loaded() && core > 0) {
                // A radius of 90 with a core of 18 gives scale 5, so a picture 44 wide is drawn
                // 220 wide.
                float k = static_cast<float>(radius / core);
                hole_->setPicture(picture);
                hole_->setScale(k);
                hole_->setPosition(at.x, at.y);
                gfx::Rect box = full.united({at.x - pic.width * k / 2, at.y - pic.height * k / 2, pic.width * k, pic.height * k});
                colour_->rect(box.x, box.y, box.w, box.h).fill({s.colour});
                colour_->setMask(hole_, true);
                return;
            }
            // Half the scaled picture's smaller side: for a side of 220 and a core of 100, a
            // radius of 50 becomes 55.
            radius *= core > 0 ? std::min(pic.width, pic.height) / (2 * core) : 1;
        }
        float r = static_cast<float>(std::max(radius, 0.0));
        // Grown to hold any hole, so the hole never opens past the colour's edge.
        gfx::Rect box = full.united({at.x - r, at.y - r, 2 * r, 2 * r});
        // Wound against the hole's circle, so the hole is left out of the fill.
        colour_->moveTo(box.x, box.y).lineTo(box.x, box.bottom()).lineTo(box.right(), box.bottom()).lineTo(box.right(), box.y).closePath();
        // A hole of half a unit or less is not cut, which leaves the colour whole at the end of a
        // closing iris.
        if (r > 0.5f) colour_->ellipse(at.x, at.y, r, r);
        colour_->fill({s.colour});
    };

    switch (c.phase) {
        case ChangePhase::out: {
            double d = phaseProgress(motion(s.outSide, true), c.t);
            back_->setVisible(pictured_);
            back_->setAlpha(1);
            back_->setScale(1);
            back_->setPosition(a.x, a.y);
            switch (s.out) {
                case OutKind::fade:
                    colour_->rect(full.x, full.y, full.w, full.h).fill({s.colour});
                    colour_->setAlpha(static_cast<float>(d));
                    break;
                case OutKind::iris:
                    if (c.live) back_->setVisible(false);
                    // Progress counts how far the hole has closed, so the opening is what remains.
                    colourWithHole(c.outAt, 1 - d, s.outSide.shape);
                    break;
                case OutKind::zoom: {
                    auto swell = [&](gfx::Sprite* sp, double by) {
                        float k = static_cast<float>(by);
                        sp->setScale(k);
                        // Scales about the change's point, which stays still on screen. With the
                        // point at 100, the left edge at 0 and scale 1.6, the edge moves to -60,
                        // and -60 + 100 x 1.6 is 100 again.
                        sp->setPosition(c.outAt.x + (a.x - c.outAt.x) * k, c.outAt.y + (a.y - c.outAt.y) * k);
                    };
                    swell(back_, 1 + (s.zoom - 1) * d);
                    // With zoom 1.5 and zoomFront 2.5 the back ends at 1.5 and the front at 2.25.
                    // The front has faded out by progress 0.625, before it is at its largest.
                    swell(front_, 1 + (s.zoom - 1) * s.zoomFront * d);
                    front_->setAlpha(static_cast<float>(std::max(0.0, 1 - FRONT_FADE * d)));
                    colour_->rect(full.x, full.y, full.w, full.h).fill({s.colour});
                    colour_->setAlpha(static_cast<float>(d));
                    break;
                }
                case OutKind::dissolve:
                    // No colour is drawn here; the new scene shows through as the picture fades.
                    back_->setAlpha(static_cast<float>(1 - d));
                    break;
                case OutKind::slide: {
                    float dx = 0, dy = 0;
                    if (s.slide == SlideTo::left) dx = -a.w;
                    if (s.slide == SlideTo::right) dx = a.w;
                    if (s.slide == SlideTo::up) dy = -a.h;
                    if (s.slide == SlideTo::down) dy = a.h;
                    back_->setPosition(a.x + dx * static_cast<float>(d), a.y + dy * static_cast<float>(d));
                    break;
                }
                case OutKind::cut: break;
            }
            return;
        }
        case ChangePhase::hold:
            colour_->rect(full.x, full.y, full.w, full.h).fill({s.colour});
            // The sign advance waits for before it starts the prepare.
            c.coveredFrameDrawn = true;
            return;
        case ChangePhase::in: {
            double d = phaseProgress(motion(s.inSide, false), c.t);
            if (s.in == InKind::iris) {
                // Coming from the place, the mark is looked up on each frame, so the opening hole
                // follows it if it moves.
                if (!s.inSide.at.mark.empty() && s.from == "place") c.inAt = pointOf(s.inSide.at);
                colourWithHole(c.inAt, d, s.inSide.shape);
            } else {
                colour_->rect(full.x, full.y, full.w, full.h).fill({s.colour});
                colour_->setAlpha(static_cast<float>(1 - d));
            }
            return;
        }
        case ChangePhase::none: return;
    }
}

}  // namespace view
