/*
 * Plays the effects over an end card: bits thrown from places on the card, a white flash, a jolt
 * of the ui layer and a glint across the plaque. storesChanged compares the new facts with the old
 * and, when the card starts playing, fetches a plan of timed effects. frame, called by the
 * renderer's clock, fires what is due, moves everything on by the step and redraws while something
 * moves. fire turns an effect into state, throwBits makes the bits, and draw paints that state
 * afresh.
 */
#include "src/view/end_show.h"

#include <algorithm>
#include <cmath>

#include "decl/engine/engine.h"

namespace view {

namespace {

constexpr double PI = 3.14159265358979;
constexpr double FLASH_S = 0.35;     // a flash fades out over this
constexpr double GLINT_S = 0.9;      // a glint takes this to cross the plaque
constexpr float GLINT_SLANT = 0.35f;  // the glint's lean, px across for each px down
constexpr float JOLT_MOST_PX = 14;
constexpr gfx::Rgb SPARK_GOLD = 0xffd866, DUST = 0xc9b79c, COIN = 0xf2b632, COIN_EDGE = 0x9a6410;
constexpr gfx::Rgb CONFETTI[] = {0xe8503c, 0xf5c542, 0x46a8e0, 0x62c46e, 0xef7ab8, 0xfff1d0};

float between(ViewRandom& r, float lo, float hi) { return lo + static_cast<float>(r.next()) * (hi - lo); }

gfx::Point centre(gfx::Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

}  // namespace

// The switch has no default, so a compiler can point out a kind that was added without a name. A
// value outside the enum gives an empty name.
std::string_view endFxName(EndFxKind kind) {
    switch (kind) {
        case EndFxKind::Sparks: return "sparks";
        case EndFxKind::Coins: return "coins";
        case EndFxKind::Confetti: return "confetti";
        case EndFxKind::Dust: return "dust";
        case EndFxKind::Flash: return "flash";
        case EndFxKind::Jolt: return "jolt";
        case EndFxKind::Glint: return "glint";
    }
    return "";
}

EndShowScene::EndShowScene(EndShowParts parts) : parts_(std::move(parts)) {
    // The callback holds `this`, so the function returned here must be called before the scene
    // goes away.
    stopFrames_ = parts_.renderer.clock().onFrame([this](double step) { return frame(step); });
}

EndShowScene::~EndShowScene() {
    // Frames stop first, so that none can run while the rest is taken down. The ui layer is not
    // the scene's own and is put back in case a jolt was still moving it.
    if (stopFrames_) stopFrames_();
    parts_.renderer.stage().layer(gfx::Layer::ui).setPosition(0, 0);
    // The node is owned by its layer, so the layer destroys it. If no effect was fired or drawn
    // there is none.
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
}

// Makes the nodes on first use. The glow is added after the bits and so lies over them, and it
// adds its light to what is below.
void EndShowScene::ensureNodes() {
    if (root_) return;
    root_ = &parts_.renderer.stage().layer(gfx::Layer::fx).add<gfx::Node>();
    root_->setLabel("end-show");
    bitsDrawn_ = &root_->add<gfx::Graphics>();
    glow_ = &root_->add<gfx::Graphics>();
    glow_->setBlend(gfx::BlendMode::Add);
}

void EndShowScene::storesChanged() {
    EndShowFacts next = parts_.facts ? parts_.facts() : EndShowFacts{};
    // Both edges must be worked out before `facts_` is overwritten. A repeated call with the same
    // facts starts nothing again.
    bool starts = next.playing && !facts_.playing;
    bool rests = next.resting && !facts_.resting;
    facts_ = next;
    if (starts) {
        // The plan is fetched once for each start. In calm mode it stays empty, so nothing falls
        // due.
        plan_ = next.calm || !parts_.plan ? std::vector<EndFx>{} : parts_.plan();
        next_ = 0;
        t_ = 0;
    }
    if (!next.playing) plan_.clear();
    // The first glint comes a full interval after the card comes to rest.
    if (rests) restT_ = 0;
    // Going from playing to resting does not pass through here, so bits thrown late in the show
    // finish their fall.
    if (!next.playing && !next.resting) {
        // The card is gone: what was in flight goes with it.
        bits_.clear();
        flash_ = 0;
        jolt_ = {};
        glintAge_ = -1;
    }
    if (starts || rests) parts_.renderer.input();
}

// A glint age of -1 stands for no glint, so 0 already counts as moving.
bool EndShowScene::moving() const { return !bits_.empty() || flash_ > 0 || jolt_.offset != 0 || jolt_.speed != 0 || glintAge_ >= 0; }

gfx::Rect EndShowScene::screen() const { return engine::fullArea(engine::currentViewport()); }

bool EndShowScene::frame(double step) {
    // Remembered before the step so that the frame in which the last effect ends still draws once
    // and wipes it away.
    bool wasMoving = moving();
    if (facts_.playing) {
        // The loop stops at the first effect that is not due yet, so the plan must be in order of
        // time. After a long step several effects fire in one frame.
        t_ += step;
        while (next_ < plan_.size() && plan_[next_].at <= t_) fire(plan_[next_++]);
        // Tells the clock how long it is until the next effect, which matters when nothing moves
        // in between.
        if (next_ < plan_.size()) parts_.renderer.clock().dueIn(plan_[next_].at - t_);
    }
    if (facts_.resting && !facts_.calm && facts_.glintEvery > 0) {
        restT_ += step;
        if (restT_ >= facts_.glintEvery) {
            // Starts again from zero, dropping any overshoot, so a long step gives one glint and
            // not several. With an interval of 4, a step from 3.99 to 4.01 fires and the next is
            // due in 4.
            restT_ = 0;
            fire({0, EndFxKind::Glint, "end-plaque", 0, 0});
        }
        parts_.renderer.clock().dueIn(std::max(0.0, facts_.glintEvery - restT_));
    }

    for (EndBit& b : bits_) {
        b.age += step;
        // Speed changes before place, so a bit fired in this frame already falls a little. A
        // gravity of 900 adds 15 px/s in a step of 1/60 s.
        b.velocity.y += static_cast<float>(b.gravity * step);
        b.at.x += static_cast<float>((b.velocity.x + b.sway * std::sin(b.age * 5 + b.spin)) * step);
        b.at.y += static_cast<float>(b.velocity.y * step);
        b.size = std::max(0.0f, b.size + static_cast<float>(b.grow * step));
        b.spin += static_cast<float>(b.turn * step);
    }
    // Spent bits go before drawing, which keeps the share of life left in draw() above 0.
    bits_.erase(std::remove_if(bits_.begin(), bits_.end(), [](const EndBit& b) { return b.age >= b.life; }), bits_.end());
    // Falls evenly from its starting strength, so weak and strong flashes last equally long: one
    // of 0.6 is at 0.3 after 0.175 s.
    if (flash_ > 0) flash_ = std::max(0.0, flash_ - flashFrom_ * step / FLASH_S);
    jolt_.step(step);
    if (glintAge_ >= 0) {
        glintAge_ += step;
        if (glintAge_ >= GLINT_S) glintAge_ = -1;
    }
    gfx::Node& ui = parts_.renderer.stage().layer(gfx::Layer::ui);
    if (ui.position().y != static_cast<float>(jolt_.offset)) ui.setPosition(0, static_cast<float>(jolt_.offset));

    bool now = moving();
    if (now || wasMoving || !drawnEmpty_) draw();
    return now;
}

void EndShowScene::fire(const EndFx& fx) {
    if (facts_.calm) return;
    // The mark is looked up when the effect fires, not when it was planned. Effects without a mark
    // use the whole screen.
    std::optional<gfx::Rect> at = fx.mark.empty() || !parts_.mark ? std::nullopt : parts_.mark(fx.mark);
    gfx::Rect from = at.value_or(screen());
    switch (fx.kind) {
        case EndFxKind::Flash:
            flash_ = flashFrom_ = std::clamp(fx.amount, 0.0, 1.0);
            break;
        case EndFxKind::Jolt: jolt_.knock(fx.amount, JOLT_MOST_PX); break;
        case EndFxKind::Glint:
            // A glint needs something to cross, so without a visible mark it is dropped instead of
            // running over the screen.
            if (!at) return;
            glintOn_ = *at;
            glintAge_ = 0;
            ++glints_;
            break;
        default:
            // A mark that is not shown (a help card over the plaque) throws nothing.
            if (!fx.mark.empty() && !at) return;
            throwBits(fx, from);
    }
    ensureNodes();
}

void EndShowScene::throwBits(const EndFx& fx, gfx::Rect from) {
    ViewRandom& r = random_;
    gfx::Rect s = screen();
    gfx::Point c = centre(from);
    for (int i = 0; i < fx.count; ++i) {
        EndBit b;
        b.kind = fx.kind;
        // Sparks and dust use the angle as their direction, coins and confetti as the turn they
        // start with.
        float angle = between(r, 0, static_cast<float>(2 * PI));
        switch (fx.kind) {
            case EndFxKind::Sparks: {
                float speed = between(r, 90, 280);
                b.at = {c.x + between(r, -0.4f, 0.4f) * from.w, c.y + between(r, -0.4f, 0.4f) * from.h};
                // y grows downwards, so the -60 lifts the burst a little before gravity takes
                // over.
                b.velocity = {std::cos(angle) * speed, std::sin(angle) * speed - 60};
                b.gravity = 260;
                b.size = between(r, 4, 9);
                b.life = between(r, 0.55f, 1.1f);
                b.colour = r.next() < 0.3 ? 0xffffff : SPARK_GOLD;
                break;
            }
            case EndFxKind::Coins:
                if (fx.mark.empty()) {
                    // A shower from above the screen.
                    b.at = {between(r, s.x, s.x + s.w), s.y - between(r, 10, 160)};
                    b.velocity = {between(r, -30, 30), between(r, 120, 260)};
                    b.life = between(r, 2.2f, 3.2f);
                } else {
                    b.at = {c.x + between(r, -0.3f, 0.3f) * from.w, c.y};
                    // Thrown upwards: at 520 px/s against 900 the highest coin turns after about
                    // 0.58 s, some 150 px up.
                    b.velocity = {between(r, -220, 220), between(r, -520, -300)};
                    b.life = between(r, 1.3f, 2.0f);
                }
                b.gravity = 900;
                b.size = between(r, 7, 10);
                b.turn = between(r, 6, 14);
                b.spin = angle;
                b.colour = COIN;
                break;
            case EndFxKind::Confetti:
                // The spread of heights above the screen makes the pieces come into view one after
                // another.
                b.at = {between(r, s.x, s.x + s.w), s.y - between(r, 0, 220)};
                b.velocity = {between(r, -40, 40), between(r, 70, 170)};
                b.gravity = 40;
                b.sway = between(r, 20, 60);
                b.size = between(r, 5, 9);
                b.turn = between(r, -8, 8);
                b.spin = angle;
                b.life = between(r, 3.0f, 4.2f);
                // Gives 0 to 5 even for a draw of 1, and a draw of 0.5 gives 2. The factor is tied
                // to the six colours and must change with them.
                b.colour = CONFETTI[static_cast<std::size_t>(r.next() * 5.999)];
                break;
            default: {
                float speed = between(r, 30, 110);
                b.at = {c.x + between(r, -0.45f, 0.45f) * from.w, c.y + between(r, 0, 0.5f) * from.h};
                // The sine is made negative so that dust rises and does not sink, and 0.6 keeps
                // the cloud flat.
                b.velocity = {std::cos(angle) * speed, -std::abs(std::sin(angle)) * speed * 0.6f};
                b.size = between(r, 6, 12);
                b.grow = between(r, 10, 24);
                b.life = between(r, 0.7f, 1.2f);
                b.colour = DUST;
            }
        }
        bits_.push_back(b);
    }
}

void EndShowScene::draw() {
    ensureNodes();
    bitsDrawn_->clear();
    glow_->clear();
    for (const EndBit& b : bits_) {
        // Runs from 1 down towards 0 over a bit's life and drives both fading and shrinking.
        float left = static_cast<float>(1 - b.age / b.life);
        switch (b.kind) {
            case EndFxKind::Sparks: {
                // A four-pointed star: `sz` reaches the tips, `k` the notches between them. A size
                // of 8 at half its life gives 6 and 1.68.
                float sz = b.size * (0.5f + 0.5f * left), k = sz * 0.28f;
                glow_->poly({{b.at.x, b.at.y - sz}, {b.at.x + k, b.at.y - k}, {b.at.x + sz, b.at.y}, {b.at.x + k, b.at.y + k},
                             {b.at.x, b.at.y + sz}, {b.at.x - k, b.at.y + k}, {b.at.x - sz, b.at.y}, {b.at.x - k, b.at.y - k}})
                    .fill({b.colour, left});
                break;
            }
            case EndFxKind::Coins: {
                // A coin turning over: its width follows the turn, its rim shows when edge-on.
                float w = b.size * std::max(0.15f, std::abs(std::cos(b.spin)));
                // Fully opaque until the last third of its life, then fading: 0.2 left gives 0.6.
                float a = std::min(1.0f, left * 3);
                bitsDrawn_->ellipse(b.at.x, b.at.y, w, b.size).fill({COIN_EDGE, a});
                bitsDrawn_->ellipse(b.at.x, b.at.y, w * 0.78f, b.size * 0.78f).fill({b.colour, a});
                break;
            }
            case EndFxKind::Confetti: {
                // The 1 added keeps a thin line visible when the piece is seen edge-on.
                float w = b.size, h = b.size * 0.5f * std::abs(std::cos(b.spin * 0.7f)) + 1;
                float cs = std::cos(b.spin), sn = std::sin(b.spin);
                auto corner = [&](float x, float y) { return gfx::Point{b.at.x + x * cs - y * sn, b.at.y + x * sn + y * cs}; };
                bitsDrawn_->poly({corner(-w / 2, -h / 2), corner(w / 2, -h / 2), corner(w / 2, h / 2), corner(-w / 2, h / 2)})
                    .fill({b.colour, std::min(1.0f, left * 4)});
                break;
            }
            default: bitsDrawn_->circle(b.at.x, b.at.y, b.size).fill({b.colour, 0.45f * left});
        }
    }
    if (glintAge_ >= 0 && glintOn_) {
        // A slanted band of light crossing the plaque from left to right, kept within it.
        const gfx::Rect& p = *glintOn_;
        float band = std::max(18.0f, p.w * 0.12f), lean = p.h * GLINT_SLANT;
        // The band starts and ends just outside the plaque. At 400 by 100 px it is 48 wide and
        // leans 35, so x runs from 83 left of the plaque's left side to 448 right of it.
        float x = p.x - band - lean + static_cast<float>(glintAge_ / GLINT_S) * (p.w + 2 * band + lean);
        // Corners beyond the plaque are pulled to its side, where the band shrinks to no width.
        auto clampX = [&](float v) { return std::clamp(v, p.x, p.x + p.w); };
        float a = static_cast<float>(std::sin(PI * glintAge_ / GLINT_S)) * 0.35f;
        glow_->poly({{clampX(x + lean), p.y}, {clampX(x + lean + band), p.y}, {clampX(x + band), p.y + p.h}, {clampX(x), p.y + p.h}})
            .fill({0xffffff, a});
    }
    if (flash_ > 0) {
        gfx::Rect s = screen();
        glow_->rect(s.x, s.y, s.w, s.h).fill({0xffffff, static_cast<float>(flash_)});
    }
    // The jolt is left out because it moves the ui layer and paints nothing here.
    drawnEmpty_ = bits_.empty() && flash_ <= 0 && glintAge_ < 0;
}

}  // namespace view
