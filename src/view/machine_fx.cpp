/*
 * Computes and draws the machine's short-lived effects: a fading swipe ribbon, flying particles, a
 * spring jolt and coins on their way to a target. The particle functions only build Bit values;
 * the caller adds them to a Bits, steps it with the frame's time and draws it. Bits, Jolt and
 * CoinFlight advance by dt and report from step whether anything is left to animate, while
 * SwipeTrail compares stored times with the `now` it is given, so add, age and draw must share one
 * clock. Random values come from the caller's generator, so the order of draws decides whether a
 * replay looks the same.
 */
#include "src/view/machine_fx.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

constexpr float SPARKLE_PER_PX = 1.0f / 26;
constexpr double JOLT_STIFFNESS = 1024, JOLT_DAMPING = 0.32;
constexpr double JOLT_REST_PX = 0.05, JOLT_REST_SPEED = 2;
constexpr float BEAM_GLOW = 16, BEAM_CORE = 4;

// Uniform between -half and half for one draw: a draw of 0.75 with half 6 gives 3.
float spread(ViewRandom& r, float half) { return static_cast<float>((r.next() * 2 - 1) * half); }

}  // namespace

void SwipeTrail::add(gfx::Point at, double now) { points_.push_back({at, now}); }

void SwipeTrail::age(double now, double fadeS) {
    auto keep = std::find_if(points_.begin(), points_.end(), [&](const Mark& m) { return now - m.time <= fadeS; });
    // The newest position stays as the ribbon's tip while the finger rests.
    if (keep == points_.end() && !points_.empty()) keep = points_.end() - 1;
    // Relies on marks being added in time order: the stale ones then form a prefix that ends at
    // the first fresh mark.
    points_.erase(points_.begin(), keep);
}

TrailWidths trailWidths(double f) {
    // Halfway through the fade, f = 0.5 gives a glow of 16 and a core of 5.5.
    f = std::clamp(f, 0.0, 1.0);
    return {static_cast<float>(6 + 20 * f), static_cast<float>(2 + 7 * f)};
}

// A 13 px move gives 0.5 and anything from 26 px up gives 1; a negative distance counts as 0.
double sparkleChance(float moved) { return std::min(1.0, static_cast<double>(std::max(0.0f, moved) * SPARKLE_PER_PX)); }

void SwipeTrail::draw(gfx::Graphics& g, double now, double fadeS, gfx::Rgb colour, float scale) const {
    // Starts at 1 because a segment needs two marks, so a lone resting tip draws nothing.
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const Mark& a = points_[i - 1];
        const Mark& b = points_[i];
        // The segment takes its freshness from its newer end. A fade of zero or less would divide
        // badly, so it counts as fully fresh.
        double f = fadeS > 0 ? 1 - (now - b.time) / fadeS : 1;
        if (f <= 0) continue;
        TrailWidths w = trailWidths(f);
        float alpha = static_cast<float>(std::clamp(f, 0.0, 1.0));
        std::vector<gfx::Point> seg{a.at, b.at};
        // Each segment is stroked on its own because width and alpha change along the ribbon; the
        // round caps cover the joints between them. The glow goes down first so that the white
        // core lies on top.
        g.poly(seg, false).stroke({w.glow * scale, colour, 0.35f * alpha, gfx::LineJoin::Round, gfx::LineCap::Round});
        g.poly(seg, false).stroke({w.core * scale, 0xffffff, 0.9f * alpha, gfx::LineJoin::Round, gfx::LineCap::Round});
    }
}

void SwipeTrail::beam(gfx::Graphics& g, gfx::Point from, gfx::Point finger, gfx::Rgb colour, float scale) {
    std::vector<gfx::Point> seg{from, finger};
    g.poly(seg, false).stroke({BEAM_GLOW * scale, colour, 0.3f, gfx::LineJoin::Round, gfx::LineCap::Round});
    g.poly(seg, false).stroke({BEAM_CORE * scale, 0xffffff, 0.85f, gfx::LineJoin::Round, gfx::LineCap::Round});
    g.circle(finger.x, finger.y, 7 * scale).fill({colour, 0.8f});
}

bool Bits::step(double dt) {
    for (Bit& b : bits_) {
        b.age += dt;
        // Velocity changes before position, so this frame's gravity already shows in this frame's
        // move.
        b.velocity.y += static_cast<float>(b.gravity * dt);
        b.at.x += static_cast<float>(b.velocity.x * dt);
        b.at.y += static_cast<float>(b.velocity.y * dt);
        // A negative grow shrinks a bit to nothing at most, never to a negative radius.
        b.size = std::max(0.0f, b.size + static_cast<float>(b.grow * dt));
    }
    // Removing a bit once its age reaches its life keeps age / life below 1 for the bits that
    // remain, so draw gets no negative alpha for them.
    bits_.erase(std::remove_if(bits_.begin(), bits_.end(), [](const Bit& b) { return b.age >= b.life; }), bits_.end());
    return !bits_.empty();
}

void Bits::draw(gfx::Graphics& g) const {
    for (const Bit& b : bits_) {
        float left = static_cast<float>(1 - b.age / b.life);
        float a = b.alpha * left;
        switch (b.shape) {
            case BitShape::Spark: {
                // A spark shrinks to half its size over its life while it fades, rather than
                // vanishing to a point.
                float s = b.size * (0.5f + 0.5f * left);
                g.poly({{b.at.x, b.at.y - s}, {b.at.x + s * 0.3f, b.at.y - s * 0.3f}, {b.at.x + s, b.at.y}, {b.at.x + s * 0.3f, b.at.y + s * 0.3f},
                        {b.at.x, b.at.y + s}, {b.at.x - s * 0.3f, b.at.y + s * 0.3f}, {b.at.x - s, b.at.y}, {b.at.x - s * 0.3f, b.at.y - s * 0.3f}})
                    .fill({b.colour, a});
                break;
            }
            case BitShape::Smoke:
                g.circle(b.at.x, b.at.y, b.size).fill({b.colour, a * 0.55f});
                break;
            case BitShape::Mote:
                g.circle(b.at.x, b.at.y, b.size).fill({b.colour, a * 0.8f});
                break;
            case BitShape::Shard: {
                // The shard turns 9 radians a second from its starting spin. The angle comes from
                // age, so step has no rotation to carry.
                float c = std::cos(b.spin + static_cast<float>(b.age) * 9), s = std::sin(b.spin + static_cast<float>(b.age) * 9);
                float r = b.size;
                // Turns a corner given around the shard's own centre, then moves it to where the
                // bit is.
                auto at = [&](float x, float y) { return gfx::Point{b.at.x + x * c - y * s, b.at.y + x * s + y * c}; };
                g.poly({at(-r, -r * 0.6f), at(r, -r * 0.2f), at(r * 0.2f, r)}).fill({b.colour, a});
                break;
            }
            case BitShape::Heart: {
                float r = b.size;
                g.circle(b.at.x - r * 0.5f, b.at.y, r * 0.55f).fill({b.colour, a});
                g.circle(b.at.x + r * 0.5f, b.at.y, r * 0.55f).fill({b.colour, a});
                g.poly({{b.at.x - r * 1.02f, b.at.y + r * 0.15f}, {b.at.x + r * 1.02f, b.at.y + r * 0.15f}, {b.at.x, b.at.y + r * 1.2f}}).fill({b.colour, a});
                break;
            }
        }
    }
}

// One bit thrown from `at`.
Bit thrown(BitShape shape, gfx::Point at, gfx::Point velocity, float gravity, float size, double life, gfx::Rgb colour) {
    // Fields not named here keep Bit's defaults (no growth, age 0, full alpha, no spin); smokePuff
    // and rockShards set grow and spin afterwards.
    return Bit{.shape = shape, .at = at, .velocity = velocity, .size = size, .gravity = gravity, .life = life, .colour = colour};
}

Bit fingerSparkle(gfx::Point at, ViewRandom& r, gfx::Rgb colour) {
    // Braces evaluate left to right, so x takes its draw before y. Passing both draws as function
    // arguments would leave that order open and could change a replay.
    gfx::Point from{at.x + spread(r, 6), at.y + spread(r, 6)};
    gfx::Point velocity{spread(r, 40), static_cast<float>(20 + r.next() * 50)};
    float size = static_cast<float>(4 + r.next() * 4);
    double life = 0.45 + r.next() * 0.3;
    return thrown(BitShape::Spark, from, velocity, 260, size, life, r.next() < 0.5 ? colour : 0xffffff);
}

std::vector<Bit> smokePuff(gfx::Point centre, float cell, ViewRandom& r, gfx::Rgb colour) {
    std::vector<Bit> out;
    for (int k = 0; k < 9; ++k) {
        gfx::Point from{centre.x + spread(r, cell * 0.3f), centre.y + spread(r, cell * 0.25f)};
        gfx::Point velocity{spread(r, 30), static_cast<float>(-30 - r.next() * 40)};
        float size = cell * static_cast<float>(0.12 + r.next() * 0.1);
        Bit b = thrown(BitShape::Smoke, from, velocity, 0, size, 0.7 + r.next() * 0.5, colour);
        // Growth is px a second. With a cell of 100 and draws of 0.5, a puff starts at radius 17
        // and gains 35 a second for 0.95 s, ending near 50 while it fades.
        b.grow = cell * 0.35f;
        out.push_back(b);
    }
    return out;
}

std::vector<Bit> dustMotes(gfx::Point foot, float width, ViewRandom& r) {
    std::vector<Bit> out;
    for (int k = 0; k < 6; ++k) {
        gfx::Point from{foot.x + spread(r, width * 0.45f), foot.y};
        // Negative y is up. A mote leaving at 80 px a second against a gravity of 160 peaks after
        // 0.5 s, 20 px above the foot.
        gfx::Point velocity{spread(r, 50), static_cast<float>(-40 - r.next() * 60)};
        float size = static_cast<float>(2 + r.next() * 2.5);
        out.push_back(thrown(BitShape::Mote, from, velocity, 160, size, 0.5 + r.next() * 0.3, 0xe8d2a8));
    }
    return out;
}

std::vector<Bit> rockShards(gfx::Point centre, float cell, ViewRandom& r) {
    std::vector<Bit> out;
    for (int k = 0; k < 12; ++k) {
        double angle = r.next() * 2 * M_PI;
        float speed = static_cast<float>(120 + r.next() * 160);
        // An even spray in all directions, then 80 px a second of upward push, so a shard thrown
        // straight down at 120 starts at only 40.
        gfx::Point velocity{static_cast<float>(std::cos(angle)) * speed, static_cast<float>(std::sin(angle)) * speed - 80};
        float size = cell * static_cast<float>(0.04 + r.next() * 0.05);
        Bit b = thrown(BitShape::Shard, centre, velocity, 700, size, 0.5 + r.next() * 0.35, k % 3 == 0 ? 0x8a7a6a : 0xb8a488);
        b.spin = static_cast<float>(r.next() * 6.28);
        out.push_back(b);
    }
    return out;
}

gfx::Point squashScale(double s) {
    // The spring starts at s = 1 with l = 1, scale 1.14 by 0.8. At s = 0.6 the sine is -1, so the
    // symbol is stretched to about 0.92 by 1.12, and at s = 0 it rests at 1 by 1.
    double l = std::sin(2.5 * M_PI * s) * s;
    return {static_cast<float>(1 + 0.14 * l), static_cast<float>(1 - 0.2 * l)};
}

// 32 is the square root of JOLT_STIFFNESS, so px is the travel an undamped spring at rest would
// reach; damping keeps the real one lower. The cap holds the summed speed: knock(4, 6) twice gives
// 128, then 192 instead of 256. Change the stiffness and this factor must follow.
void Jolt::knock(double px, double most) { speed = std::min(speed + px * 32, most * 32); }

bool Jolt::step(double dt) {
    // A damped spring: stiffness 1024 (32 rad/s), damping ratio 0.32; stepped finely so a long frame
    // never blows it up.
    double left = dt;
    while (left > 0) {
        double h = std::min(left, 1.0 / 240);
        double accel = -JOLT_STIFFNESS * offset - 2 * JOLT_DAMPING * std::sqrt(JOLT_STIFFNESS) * speed;
        // Offset uses the speed just updated; with the old speed the integration would feed energy
        // into the spring.
        speed += accel * h;
        offset += speed * h;
        left -= h;
    }
    // Both must be small: offset passes through zero at full speed, and speed is zero at each
    // turning point. Snapping to exact zero ends the motion.
    if (std::abs(offset) < JOLT_REST_PX && std::abs(speed) < JOLT_REST_SPEED) {
        offset = speed = 0;
        return false;
    }
    return true;
}

constexpr double COIN_FLIGHT_S = 0.6, COIN_EACH_S = 0.07, COIN_LIFT = 0.35;

// Halves round away from zero, so 5 coins show as 3. The floor of 1 also covers 0, which launch
// turns away beforehand.
int CoinFlight::countFor(int coins) { return std::min(30, std::max(1, static_cast<int>(std::lround(coins / 2.0)))); }

void CoinFlight::launch(gfx::Point from, gfx::Point to, int coins) {
    if (coins <= 0) return;
    int n = countFor(coins);
    // Negative ages queue the coins behind each other. With 30 coins the last starts after 2.03 s
    // and lands after 2.63 s. Coins already in the air are left alone.
    for (int k = 0; k < n; ++k) coins_.push_back({from, to, -k * COIN_EACH_S});
}

bool CoinFlight::step(double dt) {
    for (Coin& c : coins_) c.age += dt;
    coins_.erase(std::remove_if(coins_.begin(), coins_.end(), [](const Coin& c) { return c.age >= COIN_FLIGHT_S; }), coins_.end());
    return !coins_.empty();
}

int CoinFlight::flying() const {
    return static_cast<int>(std::count_if(coins_.begin(), coins_.end(), [](const Coin& c) { return c.age >= 0; }));
}

gfx::Point CoinFlight::at(const Coin& c) {
    double t = std::clamp(c.age / COIN_FLIGHT_S, 0.0, 1.0);
    // Smoothstep: slow at both ends, so a quarter of the time covers only about 0.16 of the curve
    // parameter.
    double e = t * t * (3 - 2 * t);
    // A quadratic arc whose middle is lifted by a share of the way's length.
    float dx = c.to.x - c.from.x, dy = c.to.y - c.from.y;
    float lift = static_cast<float>(COIN_LIFT * std::sqrt(dx * dx + dy * dy));
    // This is the control point, not a point on the path; the curve reaches half its height. A
    // level flight of 100 px has a lift of 35 and peaks 17.5 px up.
    gfx::Point mid{(c.from.x + c.to.x) / 2, std::min(c.from.y, c.to.y) - lift};
    double u = 1 - e;
    return {static_cast<float>(u * u * c.from.x + 2 * u * e * mid.x + e * e * c.to.x),
            static_cast<float>(u * u * c.from.y + 2 * u * e * mid.y + e * e * c.to.y)};
}

void CoinFlight::draw(gfx::Graphics& g, float size) const {
    for (const Coin& c : coins_) {
        if (c.age < 0) continue;
        gfx::Point p = at(c);
        // The coin turns as it flies: its width swings while its height stays.
        float turn = static_cast<float>(0.45 + 0.55 * std::abs(std::cos(c.age * 14)));
        // The outline stays at least 1 px wide so that small coins keep an edge.
        g.ellipse(p.x, p.y, size * turn, size).fill({0xffc93a, 1}).stroke({std::max(1.f, size * 0.22f), 0x8a5a10, 1});
        g.ellipse(p.x - size * 0.2f * turn, p.y - size * 0.25f, size * 0.3f * turn, size * 0.3f).fill({0xfff2b0, 0.8f});
    }
}

}  // namespace view
