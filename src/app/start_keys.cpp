#include "src/app/start_keys.h"

#include <array>
#include <memory>
#include <utility>

#include "src/app/keys_trade.h"
#include "src/app/start_scenes.h"
#include "src/app/start_screens.h"
#include "src/gfx/graphics.h"
#include "src/platform/host.h"
#include "src/platform/navigation.h"
#include "src/platform/visibility.h"
#include "src/screens/screens.h"
#include "src/view/bonus.h"
#include "src/view/view.h"

namespace app {

namespace {

// The title's signs and its wanted board light themselves when focused: no ring round them.
bool lightsItself(const state::ViewState& v, const std::string& id) {
    if (v.screen != state::Screen::Title || v.panel != state::Panel::None) return false;
    std::string_view last = std::string_view(id).substr(id.rfind('/') + 1);
    last = last.substr(last.find(':') + 1);
    return last.rfind("sign-", 0) == 0 || last == "board";
}

gfx::Rgb paletteColour(std::string_view token, gfx::Rgb fallback) {
    css::Color c = css::token(token);
    return c == css::NO_COLOR ? fallback : static_cast<gfx::Rgb>(c);
}

// The views with keys of their own, registered by the scenes whenever they start (before the keys or
// after).
std::array<KeyboardView*, 3>& keyViews() {
    static std::array<KeyboardView*, 3> views{};
    return views;
}

KeyboardView* shownView(KeyView which) {
    KeyboardView* v = keyViews()[static_cast<std::size_t>(which)];
    return v && v->showing() ? v : nullptr;
}

class PageKeys final : public KeySurroundings {
public:
    PageKeys(Game& g, screens::ScreenHost& host, view::Renderer& r)
        : g_(g), host_(host), r_(r), router_(*g.controller, *g.content, *this),
          tradeKeys_(*g.content, *g.controller,
                     {[this] { return host_.targets(); }, [this] { return focused(); }, [this](int step) { cycleFocus(step); },
                      [this] { activateFocus(); }}) {
        ring_ = &r.stage().layer(gfx::Layer::top).add<gfx::Graphics>();
        ringLook_ = {paletteColour("--turquoise", ringLook_.glow), paletteColour("--ink", ringLook_.ink)};
        ring_->setVisible(false);
    }

    bool press(const platform::KeyPress& key) {
        bool taken = router_.press(key);
        r_.input();
        return taken;
    }

    bool artLoading() const override { return r_.artLoading(); }
    bool retryShown() const override { return r_.retryShown(); }
    void retryArt() override { r_.retryArt(); }
    bool bonusPress() override {
        view::BonusScene* scene = bonusScene();
        return scene && scene->pressKey();
    }
    bool bonusAim(int way) override {
        view::BonusScene* scene = bonusScene();
        return scene && scene->aimKey(way);
    }
    KeyboardView* wheel() override { return shownView(KeyView::Wheel); }
    KeyboardView* box() override { return shownView(KeyView::Box); }
    // The card picker's keys while the trade screen shows, unless a view of its own hands in others.
    KeyboardView* trade() override {
        if (KeyboardView* own = shownView(KeyView::Trade)) return own;
        engine::ScreenView* shown = host_.view(state::ScreenId::Trade);
        return shown && shown->visible() && tradeKeys_.offered() ? &tradeKeys_ : nullptr;
    }
    bool sceneChanging() const override { return g_.controller->sceneChangeUnderWay(); }
    void scrollPage(int direction) override {
        // The topmost screen whose scroller can scroll takes the page.
        const auto& list = screens::screenList();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            engine::ScreenView* v = host_.view(it->id);
            if (v && v->visible() && v->ui().scrollPage(direction)) return;
        }
    }

    bool focused() const override { return focus_.current().has_value(); }
    void moveFocus(engine::Direction d) override { focus_.move(candidates(), d, screen()); }
    void cycleFocus(int step) override { focus_.cycle(candidates(), step); }
    void activateFocus() override { focus_.activate(candidates(), screen()); }
    void clearFocus() override {
        if (focus_.current() || focus_.box()) focus_.clear(host_.targets());
    }

    // The targets a key may reach: tappable, and not behind another layer or scrolled out of sight.
    std::vector<engine::Target> candidates() {
        std::vector<engine::Target> tappable;
        for (engine::Target& t : host_.targets())
            if (t.tap) tappable.push_back(std::move(t));
        gfx::Stage& stage = r_.stage();
        return engine::seenTargets(std::move(tappable), screen(), [&stage](gfx::Point design) -> const gfx::Node* {
            float k = stage.scale();
            gfx::Point at = stage.offset();
            return stage.hitTest({design.x * k + at.x, design.y * k + at.y});
        });
    }

    // The frame step: the focus follows its target and the ring is drawn round it.
    void frame(double dt) {
        if (std::exchange(resetDue_, false)) clearFocus();
        if (!focus_.current()) {
            ring_->setVisible(false);
            return;
        }
        focus_.tick(candidates(), dt);
        std::optional<gfx::Rect> box = focus_.box();
        const state::ViewState& v = g_.controller->view();
        if (!box || !focus_.inSight() || lightsItself(v, *focus_.current())) {
            ring_->setVisible(false);
            return;
        }
        bool still = g_.store->get().settings->calm || v.screen == state::Screen::Title ||
                     g_.controller->game().run->phase == rules::Phase::Gunslinger;
        engine::drawFocusRing(*ring_, *box, engine::ringPulse(focus_.focusedFor(), still), ringLook_);
        ring_->setVisible(true);
        if (!still) view::keepLooping();
    }

    // Store listeners may not write the stores the focus's hover writes: the focus goes on the next frame.
    void resetSoon() {
        resetDue_ = true;
        r_.input();
    }

    const engine::Focus& focus() const { return focus_; }
    InputMode mode() {
        return inputMode(g_.controller->game(), g_.controller->view(), {wheel() != nullptr, box() != nullptr, trade() != nullptr});
    }

    // A pointer down drops the keyboard focus and remembers the pick; right after its pointer up, a pick
    // still as it was in a fight is dropped (a tap on nothing lets go of the selection).
    void pointer(platform::PointerPhase phase) {
        const state::ViewState& v = g_.controller->view();
        if (phase == platform::PointerPhase::Down) {
            clearFocus();
            pickAtDown_ = v.pick;
            pointerSeen_ = true;
            followScreen();
            return;
        }
        if (tapAwayClears(g_.controller->game(), v, pickAtDown_)) g_.controller->clearSelection();
        pickAtDown_.reset();
    }

    // The browser's back goes to the game while it is off the title or a panel is up; the screen stays
    // awake while a run is shown.
    void followScreen() {
        const state::ViewState& v = g_.controller->view();
        if (pointerSeen_) platform::keepBackEntry(backEntryWanted(v, pointerSeen_));
        if (!platform::host::present()) platform::holdWakeLock(wakeLockWanted(v, hidden_));
    }
    void hidden(bool on) {
        hidden_ = on;
        followScreen();
    }

private:
    gfx::Rect screen() const {
        const engine::ViewportInfo& vp = engine::currentViewport();
        return {0, 0, vp.width, vp.height};
    }

    Game& g_;
    screens::ScreenHost& host_;
    view::Renderer& r_;
    KeyRouter router_;
    engine::Focus focus_;
    gfx::Graphics* ring_ = nullptr;
    engine::RingLook ringLook_;
    std::optional<std::string> pickAtDown_;
    bool pointerSeen_ = false;
    bool hidden_ = false;
    bool resetDue_ = false;
    TradeKeys tradeKeys_;
};

std::unique_ptr<PageKeys>& held() {
    static std::unique_ptr<PageKeys> keys;
    return keys;
}

}  // namespace

void startKeys(Game& g) {
    screens::ScreenHost* host = screenHost();
    view::Renderer* r = view::renderer();
    if (!host || !r || held()) return;
    held() = std::make_unique<PageKeys>(g, *host, *r);
    PageKeys& keys = *held();
    platform::onKey([&keys](const platform::KeyPress& key) { return keys.press(key); });
    platform::onPointer([&keys](platform::PointerPhase phase) { keys.pointer(phase); });
    platform::onVisibility([&keys](bool hidden) { keys.hidden(hidden); });
    platform::onBack([&g, &keys] {
        g.controller->back();
        keys.followScreen();
    });
    view::onFrame([&keys](double step) {
        keys.frame(step);
        return false;
    });
    // The focus goes when the screen, the panel, the unboxing, the run's phase or its place changes.
    g.view->subscribe([&g, &keys](const state::ViewState& next, const state::ViewState& before) {
        const state::GameState& game = g.store->get();
        if (focusResets(game, game, next, before)) keys.resetSoon();
        keys.followScreen();
    });
    g.store->subscribe([&g, &keys](const state::GameState& next, const state::GameState& before) {
        const state::ViewState& v = g.view->get();
        if (next.run && before.run && focusResets(next, before, v, v)) keys.resetSoon();
    });
    keys.followScreen();
}

void setKeyboardView(KeyView which, KeyboardView* view) {
    keyViews()[static_cast<std::size_t>(which)] = view;
}

const engine::Focus* keyFocus() { return held() ? &held()->focus() : nullptr; }

std::vector<engine::Target> focusCandidates() { return held() ? held()->candidates() : std::vector<engine::Target>{}; }

std::optional<InputMode> currentInputMode() {
    if (!held()) return std::nullopt;
    return held()->mode();
}

}  // namespace app
