// The machine's small effects as numbers: the swipe trail behind the finger, and the short-lived bits
// that fly over the reels (sparkles from the finger, smoke of a snub or a kiss, dust motes at a reel's
// foot, rock shards of a break). Drawn into one graphics node each frame; scattered by the machine's
// own generator, so a replayed turn looks the same.
#pragma once

#include <vector>

#include "src/gfx/geometry.h"
#include "src/gfx/graphics.h"
#include "src/view/machine_reels.h"

namespace view {

// The last moments of the pointer's way, drawn as a ribbon that thins as it fades.
class SwipeTrail {
public:
    void add(gfx::Point at, double now);
    // Forgets positions older than the fade.
    void age(double now, double fadeS);
    void clear() { points_.clear(); }
    bool empty() const { return points_.empty(); }
    // The ribbon from the oldest kept position to the newest: width 6 + 20 f with a core of 2 + 7 f,
    // f fading from 1 (now) to 0 (the fade's age).
    void draw(gfx::Graphics& g, double now, double fadeS, gfx::Rgb colour, float scale) const;
    // Once the path has started only a beam from the last picked cell to the finger shows.
    static void beam(gfx::Graphics& g, gfx::Point from, gfx::Point finger, gfx::Rgb colour, float scale);

    struct Mark {
        gfx::Point at;
        double time = 0;
    };
    const std::vector<Mark>& points() const { return points_; }

private:
    std::vector<Mark> points_;
};

// The widths of the trail's glow and core where it is `f` (1 new .. 0 gone) of the way fresh.
struct TrailWidths {
    float glow, core;
};
TrailWidths trailWidths(double f);
// A sparkle drops from the finger with this chance per move of `moved` design px.
double sparkleChance(float moved);

enum class BitShape : std::uint8_t { Spark, Smoke, Mote, Shard, Heart };

struct Bit {
    BitShape shape = BitShape::Spark;
    gfx::Point at, velocity;
    float size = 4, grow = 0;  // px, and px a second
    float gravity = 0;         // px a second, squared
    double age = 0, life = 1;
    gfx::Rgb colour = 0xffffff;
    float alpha = 1;
    float spin = 0;  // a shard's turn, radians
};

class Bits {
public:
    void add(Bit bit) { bits_.push_back(bit); }
    // Moves every bit on; returns whether any is left.
    bool step(double dt);
    void draw(gfx::Graphics& g) const;
    std::size_t size() const { return bits_.size(); }
    void clear() { bits_.clear(); }

private:
    std::vector<Bit> bits_;
};

// A spark that falls from the finger, glinting in the line's colour.
Bit fingerSparkle(gfx::Point at, ViewRandom& random, gfx::Rgb colour);
// Smoke that curls up from a cell that goes up in smoke (a snub, a kissed reel's emptied cells).
std::vector<Bit> smokePuff(gfx::Point centre, float cell, ViewRandom& random, gfx::Rgb colour = 0xd8d0c8);
// Six dust motes kicked up at a reel's foot when it lands.
std::vector<Bit> dustMotes(gfx::Point foot, float width, ViewRandom& random);
// Twelve rock shards sprayed from a breaking cell.
std::vector<Bit> rockShards(gfx::Point centre, float cell, ViewRandom& random);

// A landing reel's squash spring `s` (1 .. 0) as the symbols' scale: 1 + 0.14 l wide, 1 − 0.2 l tall,
// l = sin(2.5 π s) × s.
gfx::Point squashScale(double s);

// A jolt: a damped spring on the machine's height, knocked down by heavy landings.
struct Jolt {
    double offset = 0, speed = 0;
    void knock(double px, double most);
    // Returns whether it still moves.
    bool step(double dt);
};

// Coins flying to the purse (from the line's cells, from the outlaw's reward, from the bounty plate),
// in design px: n = min(30, max(1, round(coins / 2))) coins, one every 0.07 s, each 0.6 s along an arc
// lifted over the way.
class CoinFlight {
public:
    void launch(gfx::Point from, gfx::Point to, int coins);
    // Returns whether any coin still flies or waits its turn.
    bool step(double dt);
    void draw(gfx::Graphics& g, float size) const;
    int flying() const;
    bool empty() const { return coins_.empty(); }
    void clear() { coins_.clear(); }
    static int countFor(int coins);

    struct Coin {
        gfx::Point from, to;
        double age = 0;  // below 0 while it waits its turn
    };
    const std::vector<Coin>& coins() const { return coins_; }
    // Where a coin is at that age: on its arc, then at the purse.
    static gfx::Point at(const Coin& c);

private:
    std::vector<Coin> coins_;
};

}  // namespace view
