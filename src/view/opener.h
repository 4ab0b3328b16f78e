// The prize box opener: every prize comes in a box the player opens. The screen falls dark, the box
// (the bank safe, the saddlebags, the strongbox or the heat's potion) crashes down, three taps burst
// it open, the cards fly out into a fan and turn face up rarest last, and the player takes them all,
// chooses among them or skips. The scene follows both stores: it decides what is to be opened (the
// plan's openingFor), marks the view as unboxing, and hands every prize over through the controller's
// own operations, so a prize is taken once whatever the taps or a reload do.
//
//   OpenerScene opener({renderer, controller, sounds, content});
//   opener.storesChanged();   // on every store change
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/content/content.h"
#include "src/gfx/gfx.h"
#include "src/state/controller.h"
#include "src/view/opener_plan.h"
#include "src/view/prize_card.h"
#include "src/view/renderer.h"

namespace view {

struct OpenerParts {
    Renderer& renderer;
    state::Controller& controller;
    state::Sounds& sounds;
    const content::Content& content;
};

enum class OpenerPhase : std::uint8_t { in, land, wait, hold, prizes, collect, out, done };
std::string_view openerPhaseName(OpenerPhase phase);

class OpenerScene {
public:
    explicit OpenerScene(OpenerParts parts);
    ~OpenerScene();
    OpenerScene(const OpenerScene&) = delete;
    OpenerScene& operator=(const OpenerScene&) = delete;

    void storesChanged();

    // The operations: a tap at a design point, marking a card, the activation key, the keyboard focus.
    void tap(gfx::Point at);
    void select(const std::string& help);
    void press();
    void step(int by);
    void tab(int by);
    void blur();
    void leave();

    // What the page's test calls read: the phase, the box, the cards and buttons in screen px.
    nlohmann::json facts() const;
    bool open() const { return show_ != nullptr; }

private:
    struct Show;
    struct Spark;
    struct Button;

    bool frame(double step);
    void begin(const Opening& o);
    void end();
    void place();
    // The middle of the box as drawn, where a player taps it.
    gfx::Point boxMiddle() const;
    void advance(double dt);
    void land();
    void hit(int tap);
    void burst();
    void skipTurns();
    void turnCard(std::size_t card, bool skipped);
    void collectAll();
    void take();
    void goOut(bool skipped);
    void finish();
    void hitBox(int tap, double share);
    void jolt(double px);
    void sparks(int n, gfx::Point from, double speed, gfx::Rgb colour, double spread = 0.75 * 3.14159265);
    void play(const std::string& id, double rate = 1);
    std::string sound(std::string_view name, int i = 0) const;
    double n(std::string_view name) const;
    double tapN(std::string_view name, int i) const;
    int takenCount() const;
    int mayStillTake() const;
    std::optional<std::size_t> pickedCard() const;

    void draw();
    void drawBox();
    void drawButtons();
    void drawCards();
    gfx::Point cardHome(std::size_t j, bool flat) const;

    OpenerParts parts_;
    const OpenerSheet& sheet_;
    gfx::Node* root_ = nullptr;
    gfx::Node* world_ = nullptr;
    gfx::Graphics* scrim_ = nullptr;
    gfx::Graphics* back_ = nullptr;   // rays, glow, shadow
    gfx::Node* boxNode_ = nullptr;
    gfx::Graphics* boxFx_ = nullptr;   // the brew, the light leaks
    gfx::Text* hint_ = nullptr;
    gfx::Graphics* front_ = nullptr;  // bloom, ring, particles
    gfx::Node* cards_ = nullptr;
    gfx::Graphics* flash_ = nullptr;
    gfx::Node* buttons_ = nullptr;
    gfx::Graphics* black_ = nullptr;
    std::function<void()> stopFrames_;
    gfx::Rect screen_{0, 0, 390, 844};

    std::unique_ptr<Show> show_;
    std::set<std::string> drunk_;  // arrival curses already shown
    bool following_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace view
