/*
 * Hosts the drawing: it owns the GPU, the stage, the art loader and the frame loop, and decides
 * when a frame is due. Scene changes and resizes go through showSceneArt() to the loader, with a
 * blocker over the game while pages load and a retry button on failure. Input, art and context
 * events end in reschedule(), which picks active, idle or stopped and sets the loop to match;
 * frame() then moves the clock, renders and reschedules. Until attach() supplies a loop,
 * scheduling does nothing and drawNow() is the way to draw.
 */
#include "src/view/renderer.h"

#include <algorithm>

#include <fmt/format.h>

#include "decl/engine/viewport.h"
#include "src/view/art_plan.h"
#include "src/view/pictures.h"

namespace view {

namespace {

// The retry button's look.
constexpr gfx::Rgb RETRY_FILL = 0x382d32;
constexpr gfx::Rgb RETRY_INK = 0xfff7e4;
constexpr gfx::Rgb RETRY_BORDER = 0xd6ac53;
// The sizes here are screen px, as place() undoes the stage's scale for the button.
constexpr float RETRY_BORDER_PX = 2;
constexpr float RETRY_RADIUS_PX = 12;
constexpr float RETRY_TYPE_PX = 20;
constexpr float RETRY_PADDING_PX = 24;

}  // namespace

// The initialisers rely on the members' order in the class: gpu_ and measurer_ must exist before
// backend_ and faces_, which take references to what they hold.
Renderer::Renderer(std::unique_ptr<platform::Gpu> gpu, RendererOptions options, platform::storage::Local* storage)
    : gpu_(std::move(gpu)),
      options_(options),
      measurer_(platform::openTextMeasurer()),
      backend_(*gpu_),
      faces_(*gpu_, *measurer_, storage),
      resolution_(rendererResolution(options.devicePixelRatio, options.coarsePointer)),
      cap_(options.coarsePointer) {
    backend_.setScreen(resolution_, options.clear);
    hidden_ = false;
    // Has to run before the loader is made, which takes references to the book and the set that
    // this call sets up.
    startArt();
    // The delayed calls can outlive the renderer, so they hold a weak pointer to alive_ and do
    // nothing once it has expired.
    art_ = std::make_unique<ArtLoader>(
        *gpu_, *artBook(), *artSet(), options.astc,
        [alive = std::weak_ptr<bool>(alive_)](double seconds, std::function<void()> fn) {
            platform::runLater(seconds, [alive, fn = std::move(fn)] {
                if (!alive.expired()) fn();
            });
        },
        [this] { return playerIdle(); });
    gpu_->onContextLost([this] { contextLost(); }, [this] { contextRestored(); });
    buildOverlay();
    place();
    faces_.bakeRemembered();
}

Renderer::~Renderer() {
    *alive_ = false;
    // Stops both kinds of frame and drops the context callbacks first, since these lead back into
    // this object. The loader goes before stopArt() because it refers to the art book and set.
    if (loop_) {
        loop_->displayFrames(false);
        loop_->timerFrame(-1);
    }
    gpu_->onContextLost(nullptr, nullptr);
    art_.reset();
    stopArt();
}

// Sets the input time to now, so the wait for idleness is counted from here and not from zero.
void Renderer::attach(std::unique_ptr<platform::FrameLoop> loop) {
    loop_ = std::move(loop);
    lastInputMs_ = loop_->nowMs();
    reschedule();
}

bool Renderer::wide() const { return isWide(options_.width, options_.height); }

// Fits the stage and the overlay to the area. The overlay nodes take the inverse scale, so they
// measure in screen px: at stage scale 2 they get 0.5, and a button 39 px from the left stands at
// 19.5 in stage units.
void Renderer::place() {
    // The stage takes the design space's scale and placement, the one every screen lays out in.
    float scale = engine::resize(stage_, options_.width, options_.height).scale;
    // Written as a negation so that NaN is caught along with zero and negative values; the scale
    // is a divisor below.
    if (!(scale > 0)) scale = 1;
    // The overlay is drawn in screen px over the whole area.
    auto overlay = [&](gfx::Node* n) {
        if (!n) return;
        n->setScale(1 / scale);
    };
    overlay(blocker_);
    overlay(retry_);
    if (blocker_) blocker_->setHitArea(gfx::HitArea::box({0, 0, options_.width, options_.height}));
    if (retry_) {
        float x = options_.width * 0.1f, y = options_.height * 0.35f;
        float w = options_.width * 0.8f, h = options_.height * 0.3f;
        retry_->setPosition(x / scale, y / scale);
        retryPlate_->clear();
        // Drawn half a border in from each side, leaving room for the stroke within the button's
        // box.
        retryPlate_->roundRect(RETRY_BORDER_PX / 2, RETRY_BORDER_PX / 2, w - RETRY_BORDER_PX, h - RETRY_BORDER_PX, RETRY_RADIUS_PX)
            .fill({RETRY_FILL})
            .stroke({RETRY_BORDER_PX, RETRY_BORDER});
        gfx::TextStyle style = retryText_->style();
        // In an area 390 wide the button is 312 and the text wraps at 264. The floor of 1 keeps
        // the width positive in a very narrow area.
        style.wrapWidth = std::max(1.0f, w - 2 * RETRY_PADDING_PX);
        retryText_->setStyle(style);
        retryText_->setPosition(w / 2, h / 2);
        retry_->setHitArea(gfx::HitArea::box({0, 0, w, h}));
    }
}

// The blocker is added before the retry button, which therefore lies above it and can still be
// pressed. Neither has a hit area until place() gives it one.
void Renderer::buildOverlay() {
    gfx::Node& cover = stage_.layer(gfx::Layer::cover);
    // While a scene's art loads a transparent layer over the game takes every press.
    blocker_ = &cover.add<gfx::Node>();
    blocker_->setLabel("art-blocker");
    blocker_->setPointerMode(gfx::PointerMode::Static);
    blocker_->setVisible(false);

    retry_ = &cover.add<gfx::Node>();
    retry_->setLabel("art-retry");
    retry_->setPointerMode(gfx::PointerMode::Static);
    retry_->setCursor("pointer");
    retryPlate_ = &retry_->add<gfx::Graphics>();
    gfx::TextStyle style;
    style.size = RETRY_TYPE_PX;
    style.colour = RETRY_INK;
    style.align = gfx::TextAlign::Center;
    retryText_ = &retry_->add<gfx::Text>(*measurer_, RETRY_TEXT, style);
    retryText_->setAnchor({0.5f, 0.5f});
    retry_->setVisible(false);
    retry_->on(gfx::PointerEventType::Up, [this](gfx::PointerEvent& e) {
        e.stopPropagation();
        retryArt();
    });
}

// Counts as input, so the scheduler is asked again after the button appears or goes.
void Renderer::showRetry(bool shown) {
    retry_->setVisible(shown);
    input();
}

// The facts are stored first because showSceneArt() and the scheduler read them from scene_.
void Renderer::setScene(SceneFacts facts) {
    scene_ = std::move(facts);
    showSceneArt();
    input();
}

// A lost context counts as loading, since nothing can be drawn until it is back.
bool Renderer::artLoading() const { return gpu_->lost() || art_->loading(); }

bool Renderer::retryShown() const { return retry_ && retry_->visible(); }

// Forgets the key of the last request; otherwise showSceneArt() would take the same scene as
// already asked for and return.
void Renderer::retryArt() {
    artKey_.reset();
    showSceneArt();
}

// Idle means that the last clock step moved nothing and that the input is long enough ago. The
// loader gets this as its test.
bool Renderer::playerIdle() const {
    double now = loop_ ? loop_->nowMs() : 0;
    return !last_.moved && now - lastInputMs_ >= ACTIVE_AFTER_INPUT_MS;
}

// Asks for two lists of pages: those the scene needs now, and those that can follow. done may be
// empty; it is kept in artWaiting_ until a load reports back.
void Renderer::loadSceneArt(const std::string& scene, bool wideArea, bool withShared, ArtDone done) {
    const AtlasSet& set = *artSet();
    std::vector<int> now = pagesOf(set, nowBundles(scene, wideArea, withShared));
    std::vector<int> later;
    // The very first load is the boot's: only what the title shows.
    if (!firstArt_) later = pagesOf(set, laterBundles(scene, wideArea));
    if (!firstArt_ && titleLaterAdded_ && scene == "title") later = pagesOf(set, laterBundles("title", wideArea));
    firstArt_ = false;
    // A newer load supersedes this one, but whoever waits on this one (a scene change readying its
    // scene) is answered when the newest is in: no caller is left waiting for ever.
    artWaiting_.push_back(std::move(done));
    art_->want(std::move(now), std::move(later), [this, alive = std::weak_ptr<bool>(alive_)](bool ok, const std::string& error) {
        if (alive.expired()) return;
        blocker_->setVisible(art_->loading());
        // The list is moved out before anyone is called, because a callback may start another load
        // and so add to artWaiting_ during the loop.
        std::vector<ArtDone> waiting = std::move(artWaiting_);
        artWaiting_.clear();
        for (ArtDone& d : waiting)
            if (d) d(ok, error);
        input();
    });
    blocker_->setVisible(art_->loading());
    reschedule();
}

// Adds the title's later pages, which the very first load leaves out.
void Renderer::loadLaterArt() {
    titleLaterAdded_ = true;
    art_->addLater(pagesOf(*artSet(), laterBundles("title", wide())));
}

void Renderer::showSceneArt() {
    // Scene, shape and wall flag together, such as "title|false|false". A resize that doesn't
    // change the shape gives the same key and loads nothing.
    std::string key = fmt::format("{}|{}|{}", scene_.scene, wide(), scene_.wallOrRuns);
    if (artKey_ == key) return;
    // Set before the load starts, so repeated calls meanwhile don't ask again. It also stays after
    // a failure, leaving the next try to retryArt() or a change of key.
    artKey_ = key;
    loadSceneArt(scene_.scene, wide(), scene_.wallOrRuns, [this](bool ok, const std::string& error) {
        if (ok) {
            // The art changed under every layer: cached drawings redraw.
            for (gfx::Layer l : gfx::LAYERS) stage_.layer(l).invalidateCache();
            showRetry(false);
        } else {
            platform::logLine(fmt::format("Scene art could not load: {}", error), true);
            showRetry(true);
        }
    });
}

// Tells the loader and drops the backend's drawings, then reschedules with artLoading() now true.
void Renderer::contextLost() {
    ++losses_;
    art_->contextLost();
    backend_.forgetDrawings();
    reschedule();
}

void Renderer::contextRestored() {
    // Runs when the loader has its pages back: faces and cached layers are redrawn then, as what
    // was cached before may lack the pages' pixels.
    art_->contextRestored([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        faces_.redrawAll();
        for (gfx::Layer l : gfx::LAYERS) stage_.layer(l).invalidateCache();
        blocker_->setVisible(false);
        input();
    });
    // Presses are held off while the pages come back; the callback above lifts this.
    blocker_->setVisible(art_->loading());
    backend_.forgetDrawings();
    faces_.redrawAll();
    input();
}

// Marks the player as active now and lets the scheduler choose again. Without a loop there is no
// clock to read, so the time stays as it was.
void Renderer::input() {
    if (loop_) lastInputMs_ = loop_->nowMs();
    reschedule();
}

void Renderer::visibility(bool hidden) {
    hidden_ = hidden;
    input();
}

// The new size must be stored first: place() lays out by it and wide(), part of the art key, is
// worked out from it.
void Renderer::resize(float width, float height) {
    options_.width = width;
    options_.height = height;
    place();
    showSceneArt();
    input();
}

// Any type other than 0, 1 or 2 is handled as a cancel. Moves count as input too and so keep the
// drawing awake.
void Renderer::pointer(int type, const gfx::PointerInput& in) {
    switch (type) {
        case 0: stage_.pointerDown(in); break;
        case 1: stage_.pointerMove(in); break;
        case 2: stage_.pointerUp(in); break;
        default: stage_.pointerCancel(in); break;
    }
    input();
}

// One turn of the loop: skip if not due, step the clock, render, then plan the next frame from the
// new report in last_.
void Renderer::frame(double nowMs) {
    if (!loop_) return;
    if (state_ == DrawState::stopped && !pendingAdvance_) {
        // A display frame already on its way when the drawing stopped.
        reschedule();
        if (state_ == DrawState::stopped) return;
    }
    // The cap applies to display frames; idle and wake frames are already paced by the loop's
    // timer.
    if (state_ == DrawState::active && !cap_.take(nowMs)) return;
    // Step in seconds: 1000 ms to 1016 ms gives 0.016. The first frame has no earlier one to
    // measure from and steps by 0.
    double real = lastFrameMs_ < 0 ? 0 : (nowMs - lastFrameMs_) / 1000;
    lastFrameMs_ = nowMs;
    // A planned wake moves the clock by just the time it was set for, not by the measured gap. It
    // is cleared before reschedule(), which may plan another.
    if (pendingAdvance_) {
        last_ = clock_.advance(*pendingAdvance_);
        pendingAdvance_.reset();
    } else {
        last_ = clock_.frame(real);
    }
    // With the context lost the clock still runs, but nothing is rendered or counted.
    if (!gpu_->lost()) {
        stage_.render(backend_);
        ++frames_;
    }
    reschedule();
}

// Leaves the clock and the schedule alone.
void Renderer::drawNow() {
    if (gpu_->lost()) return;
    stage_.render(backend_);
    ++frames_;
}

// Gathers what the scheduler weighs, then switches the loop to its answer. Display frames and the
// timer are set in every case, so the two never drive frames together.
void Renderer::reschedule() {
    if (!loop_) return;
    ScheduleFacts f;
    f.last = last_;
    f.sinceInputMs = loop_->nowMs() - lastInputMs_;
    f.hidden = hidden_;
    f.artLoading = artLoading();
    f.batterySaver = scene_.batterySaver;
    f.wallOrRuns = scene_.wallOrRuns;
    f.quietScene = isQuietScene(scene_.scene, scene_.fightWaiting);
    Schedule s = schedule(f);
    // Kept because the end of this method needs to know whether drawing had been stopped.
    DrawState before = state_;
    state_ = s.state;
    switch (s.state) {
        case DrawState::active:
            loop_->timerFrame(-1);
            pendingAdvance_.reset();
            loop_->displayFrames(true);
            break;
        case DrawState::idle:
            loop_->displayFrames(false);
            loop_->timerFrame(1 / IDLE_FPS);
            pendingAdvance_.reset();
            break;
        case DrawState::stopped:
            loop_->displayFrames(false);
            // Nothing moves until a known moment: the timer is set for it, and the same number of
            // seconds is kept for frame() to step by. Without such a moment, drawing rests until
            // something calls reschedule().
            if (s.wakeIn) {
                pendingAdvance_ = *s.wakeIn;
                loop_->timerFrame(*s.wakeIn);
            } else {
                pendingAdvance_.reset();
                loop_->timerFrame(-1);
            }
            break;
    }
    // Coming back from a stop, the first frame's step is measured from now.
    if (before == DrawState::stopped && s.state != DrawState::stopped) lastFrameMs_ = loop_->nowMs();
}

// The g format drops trailing zeros, so a resolution of 2 reads "2x" and 1.5 reads "1.5x".
std::vector<std::pair<std::string, std::string>> Renderer::diagnostics() const {
    return {{"Renderer", fmt::format("{} at {:g}x", gpu_->name(), resolution_)}, {"Art set", artSetRow(artSet(), options_.astc)}};
}

}  // namespace view
