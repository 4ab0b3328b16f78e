#include "src/app/start_scenes.h"

#include "src/screens/menus_end.h"

#include <memory>

#include "decl/engine/engine.h"
#include "src/platform/gl.h"
#include "src/app/keys.h"
#include "src/app/start_keys.h"
#include "src/view/arrival.h"
#include "src/view/backdrop.h"
#include "src/view/bonus.h"
#include "src/view/end_show.h"
#include "src/view/machine.h"
#include "src/view/map_paint.h"
#include "src/view/opener.h"
#include "src/view/scenes.h"
#include "src/view/title.h"
#include "src/view/trade.h"
#include "src/view/view.h"
#include "src/view/wheel_scene.h"

namespace app {

namespace {

// The scene changes' music moments, played by the music player: frozen while a change is decided, out
// and back in around a dark change, the hush let go once the new scene shows.
class ChangeMusic final : public view::SceneMusic {
public:
    explicit ChangeMusic(audio::Music& music) : music_(music) {}
    void freeze(bool frozen) override { music_.freezeMusic(frozen); }
    void takeOut(double seconds) override { music_.sceneOut(seconds); }
    void bringIn(double seconds) override { music_.sceneIn(seconds); }
    void releaseHush(double seconds) override { music_.holdMusic("hush", false, seconds); }

private:
    audio::Music& music_;
};

// Members are destroyed in reverse order, so the director goes before the music it holds a plain
// pointer to. Keep the music declared above it.
struct Scenes {
    std::unique_ptr<ChangeMusic> music;
    std::unique_ptr<view::SceneDirector> director;
    std::unique_ptr<view::TitleScene> title;
    std::unique_ptr<view::FightBackdrop> backdrop;
    std::size_t gameWatch = 0, viewWatch = 0;
    // The renderer's count of lost contexts when last looked at; a different count means a loss
    // not yet passed on.
    int losses = 0;
};

Scenes& scenes() {
    static Scenes s;
    return s;
}

// The scene depends on both stores, which is why a change in either one has to be followed.
std::string storeScene(const Game& g) {
    return std::string(state::sceneName(state::runScene(g.store->get(), g.view->get())));
}

// A mark's box on the screens, in design px, when it is shown.
std::optional<gfx::Rect> markBox(std::string_view name) {
    auto box = engine::findMark(name);
    if (!box) return std::nullopt;
    return gfx::Rect{box->x, box->y, box->w, box->h};
}

bool wallOrRuns(const state::ViewState& v) { return v.panel == state::Panel::Wall || v.panel == state::Panel::Runs; }

view::BattleArt battleArt(const content::Content& c) {
    view::BattleArt art;
    // Content without a "battle" scene leaves the art at its defaults instead of failing.
    if (const content::SceneDef* d = c.scenes.find("battle")) {
        art = {static_cast<float>(d->width), static_cast<float>(d->size("height")), static_cast<float>(d->pieceHeight),
               static_cast<float>(d->size("wing")), static_cast<float>(d->size("horizon-y"))};
    }
    return art;
}

// The title and the fight street read the stores on every frame they draw.
void startBackdrops(Game& g, view::Renderer& r) {
    Scenes& s = scenes();
    s.title = std::make_unique<view::TitleScene>(r, [&g] {
        const state::ViewState& v = g.view->get();
        return view::TitleFacts{v.screen == state::Screen::Title, wallOrRuns(v)};
    });
    s.backdrop = std::make_unique<view::FightBackdrop>(r, battleArt(*g.content), [&g] {
        const state::ViewState& v = g.view->get();
        view::BackdropFacts f;
        // Looked up on each call, not captured, and allowed to be null; the scene then counts as
        // "title".
        view::SceneDirector* d = scenes().director.get();
        std::string scene = d ? d->current() : "title";
        // Never shown on the title screen. Elsewhere it is hidden only while the director's scene
        // is "map" with no live iris; during a live iris it shows even then.
        f.shown = v.screen != state::Screen::Title && ((d && d->liveIris()) || scene != "map");
        f.onRun = v.screen == state::Screen::Run;
        const rules::RunPtr& run = g.store->get().run;
        f.beaten = run ? run->beaten : 0;
        f.outlaws = static_cast<int>(g.content->outlaws.size());
        return f;
    });
}

// A fight waiting for a spin or a line, with nothing playing out and no bonus round, is a quiet scene.
bool fightWaiting(const Game& g) {
    const rules::RunPtr& run = g.store->get().run;
    const state::ViewState& v = g.view->get();
    if (!run || v.revealing || v.spinning || v.bonusMode) return false;
    return run->phase == rules::Phase::Spin || run->phase == rules::Phase::Line;
}

// The scheduler's own facts: an idle title under the wall or past runs, or with the battery saver
// on, draws nothing at all; nor does a waiting fight once still.
void tellRenderer(Game& g, view::Renderer& r) {
    view::SceneFacts f = r.scene();
    bool held = wallOrRuns(g.view->get());
    bool saver = g.store->get().settings->saver;
    bool waiting = fightWaiting(g);
    if (f.wallOrRuns == held && f.batterySaver == saver && f.fightWaiting == waiting) return;
    f.wallOrRuns = held;
    f.batterySaver = saver;
    f.fightWaiting = waiting;
    r.setScene(f);
}

void startPlaceViews(Game& g);
void startEndShow(Game& g);

}  // namespace

view::SceneDirector* sceneDirector() { return scenes().director.get(); }
view::FightBackdrop* fightBackdrop() { return scenes().backdrop.get(); }
view::TitleScene* titleScene() { return scenes().title.get(); }

void startScenes(Game& g) {
    // The sheet is read and checked first: a bad one stops the start, renderer or not.
    const view::SceneChangeSheet& sheet = view::SceneChangeSheet::shipped();
    view::Renderer* r = view::renderer();
    if (!r || scenes().director) return;
    Scenes& held = scenes();
    if (g.music) held.music = std::make_unique<ChangeMusic>(*g.music);
    view::SceneDirectorParts parts{*r, sheet, held.music.get(), {}, {}, {}};
    parts.changing = [&g](bool underWay) { g.controller->sceneChanging(underWay); };
    // The preacher starts once the church is fully shown.
    parts.shown = [&g](const std::string& scene) {
        if (scene == "church") g.controller->churchEntered();
    };
    parts.prepare = [&g, r](const std::string& scene, std::function<void(bool)> done) {
        r->loadSceneArt(scene, r->wide(), false, [&g, r, done](bool ok, const std::string&) {
            if (ok) {
                g.controller->drawIfDue();
                r->drawNow();
            }
            done(ok);
        });
    };
    parts.mark = markBox;
    Scenes& s = scenes();
    s.director = std::make_unique<view::SceneDirector>(std::move(parts), storeScene(g));
    s.losses = r->contextLosses();
    startBackdrops(g, *r);
    tellRenderer(g, *r);
    std::string textures = platform::pageSwitch("textures");
    auto follow = [&g, r, textures] {
        tellRenderer(g, *r);
        Scenes& s = scenes();
        if (r->contextLosses() != s.losses) {
            s.losses = r->contextLosses();
            s.director->contextLost(storeScene(g));
        }
        s.director->sceneIs(storeScene(g), g.store->get().settings->calm);
        // The map's painted pictures are kept only while the trail is shown.
        std::string scene = storeScene(g);
        view::setMapTextures(view::lowMapTextures(textures, g.store->get().settings->saver));
        if (scene != "map" && scene != "place") view::releaseMapArt();
        else if (const rules::RunPtr& run = g.store->get().run) view::prefetchRoutes(*g.content, *run);
    };
    s.gameWatch = g.store->subscribe([follow](const state::GameState&, const state::GameState&) { follow(); });
    s.viewWatch = g.view->subscribe([follow](const state::ViewState&, const state::ViewState&) { follow(); });
    view::startMapArt(*g.content, *r);
    startMachine(g);
    startBonus(g);
    startWheel(g);
    startPlaceViews(g);
    startEndShow(g);
    startOpener(g);
}

namespace {

std::unique_ptr<view::MachineScene>& machine() {
    static std::unique_ptr<view::MachineScene> m;
    return m;
}

}  // namespace

view::MachineScene* machineScene() { return machine().get(); }

void startMachine(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || machine() || !g.controller || !g.sounds) return;
    view::MachineParts parts{*r, *g.controller, *g.sounds, markBox};
    machine() = std::make_unique<view::MachineScene>(std::move(parts));
    g.store->subscribe([](const state::GameState&, const state::GameState&) { machine()->storesChanged(); });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) { machine()->storesChanged(); });
}

namespace {

std::unique_ptr<view::BonusScene>& bonus() {
    static std::unique_ptr<view::BonusScene> b;
    return b;
}

}  // namespace

view::BonusScene* bonusScene() { return bonus().get(); }

// Made after the machine, so its board draws over the cabinet on the same layer.
void startBonus(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || bonus() || !g.controller || !g.sounds) return;
    bonus() = std::make_unique<view::BonusScene>(view::BonusParts{*r, *g.controller, *g.sounds, markBox});
    g.store->subscribe([](const state::GameState&, const state::GameState&) { bonus()->storesChanged(); });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) { bonus()->storesChanged(); });
}

namespace {

std::unique_ptr<view::OpenerScene>& opener() {
    static std::unique_ptr<view::OpenerScene> o;
    return o;
}

std::unique_ptr<view::WheelScene>& wheel() {
    static std::unique_ptr<view::WheelScene> w;
    return w;
}

// The keys of the box being opened: a direction or Tab moves its own focus (and picks the card it
// lands on), the activation key opens, takes, collects or leaves as a tap would.
class BoxKeys final : public KeyboardView {
public:
    bool showing() const override { return opener() && opener()->open(); }
    void press() override { opener()->press(); }
    std::optional<std::string> step(engine::Direction d) override {
        opener()->step(d == engine::Direction::Left || d == engine::Direction::Up ? -1 : 1);
        return std::nullopt;
    }
    std::optional<std::string> tab(int by) override {
        opener()->tab(by);
        return std::nullopt;
    }
    void blur() override { opener()->blur(); }
};

// The wheel takes the activation key as a tap while it catches taps.
class WheelKeys final : public KeyboardView {
public:
    bool showing() const override { return wheel() && wheel()->catching(); }
    void press() override { wheel()->press(); }
};

// The place arrival show plays a place's ledger into its screen and the card picker's acts play on its
// card; their clocks stand still while a scene change covers the screen. The work button's choice goes
// to the picker's acts first, then to the arrival show (the Wheelwright's growing).
void startPlaceViews(Game& g) {
    view::Renderer* r = view::renderer();
    static std::unique_ptr<view::ArrivalShowScene> arrival;
    static std::unique_ptr<view::TradeActs> acts;
    if (!r || arrival || !g.controller || !g.sounds) return;
    auto covered = [] { return scenes().director && scenes().director->isCovered(); };
    arrival = std::make_unique<view::ArrivalShowScene>(view::ArrivalParts{*g.content, r->clock(), *g.controller, *g.sounds, covered});
    acts = std::make_unique<view::TradeActs>(view::TradeParts{*g.content, r->clock(), *g.controller, *g.sounds, covered});
    g.controller->offerInterceptor = [then = g.controller->offerInterceptor](const std::string& key) {
        if (!acts->offer(key)) then(key);
    };
    g.store->subscribe([](const state::GameState&, const state::GameState&) {
        arrival->storesChanged();
        acts->storesChanged();
    });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) {
        arrival->storesChanged();
        acts->storesChanged();
    });
}

}  // namespace

view::OpenerScene* openerScene() { return opener().get(); }

// The prize boxes open on the fx layer, over the screens and under the prize help.
void startOpener(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || opener() || !g.controller || !g.sounds || !g.content) return;
    opener() = std::make_unique<view::OpenerScene>(view::OpenerParts{*r, *g.controller, *g.sounds, *g.content});
    static BoxKeys keys;
    setKeyboardView(KeyView::Box, &keys);
    g.store->subscribe([](const state::GameState&, const state::GameState&) { opener()->storesChanged(); });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) { opener()->storesChanged(); });
}

view::WheelScene* wheelScene() { return wheel().get(); }

void startWheel(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || wheel() || !g.controller || !g.sounds) return;
    wheel() = std::make_unique<view::WheelScene>(view::WheelParts{*r, *g.controller, *g.sounds, markBox});
    static WheelKeys keys;
    setKeyboardView(KeyView::Wheel, &keys);
    g.store->subscribe([](const state::GameState&, const state::GameState&) { wheel()->storesChanged(); });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) { wheel()->storesChanged(); });
}

namespace {

std::unique_ptr<view::EndShowScene>& endShow() {
    static std::unique_ptr<view::EndShowScene> e;
    return e;
}

// The end card's effects over the screens, played from the card's own plan.
void startEndShow(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || endShow()) return;
    auto facts = [&g] { return screens::endShowFacts(g.store->get(), g.view->get()); };
    auto plan = [&g] {
        const state::GameState& game = g.store->get();
        if (!game.run) return std::vector<view::EndFx>{};
        return screens::endShowEffects(*game.run, screens::endRecords(*game.run, g.view->get()), game.settings->calm);
    };
    endShow() = std::make_unique<view::EndShowScene>(view::EndShowParts{*r, facts, plan, markBox});
    g.store->subscribe([](const state::GameState&, const state::GameState&) { endShow()->storesChanged(); });
    g.view->subscribe([](const state::ViewState&, const state::ViewState&) { endShow()->storesChanged(); });
    endShow()->storesChanged();
}

}  // namespace

view::EndShowScene* endShowScene() { return endShow().get(); }

}  // namespace app
