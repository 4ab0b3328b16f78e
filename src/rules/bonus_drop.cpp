// The vaquero's drop: a ball a cell falls through ten rows of pegs into buckets as wide as their kind's
// share of the bag; paying buckets pay the bag's worth times the multiplier, wild buckets raise it and
// cursed ones lower it.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

struct Kind {
    std::string_view id;
    int count = 0;
    int occurrences = 0;  // in the layout template
};

// The layout template, three thirds left to right.
constexpr std::string_view THIRDS[] = {"coins", "empty", "attack", "reducer", "multiplier", "reducer", "guard", "empty", "coins"};

// The order of the tests decides: a wild counts as "multiplier" whatever its suit, and a cursed
// symbol is a "reducer" only if it belongs to none of the three paying suits. The checks for a
// suit of zero or more keep a suitless symbol from matching a table suit that is itself negative.
std::string_view kindOf(const SymbolInfo& info) {
    if (info.wild) return "multiplier";
    const Tables& t = tables();
    if (info.suit >= 0 && info.suit == t.cowboySuit) return "attack";
    if (info.suit >= 0 && info.suit == t.desertSuit) return "guard";
    if (info.suit >= 0 && info.suit == t.moneySuit) return "coins";
    if (info.cursed) return "reducer";
    return "empty";
}

// Each kind's count is split evenly over its places in the template. A bag of 4 attack, 4 coins
// and 2 empty gives coins 2, empty 1, attack 4, empty 1, coins 2, so the widths are 20, 10, 40, 10
// and 20 percent of the board.
std::vector<DropBucket> bucketsOf(const Run& run) {
    const Mods& m = mods(run);
    std::map<std::string_view, int> count, occurrences;
    for (const SymbolInstance& s : *run.bag) ++count[kindOf(tables().info(s.def))];
    for (std::string_view k : THIRDS) ++occurrences[k];
    double total = 0;
    for (std::string_view k : THIRDS) {
        if (count[k] > 0) total += static_cast<double>(count[k]) / occurrences[k];
    }
    // With nothing to share out, one empty bucket spans the board, which also avoids dividing by
    // zero below.
    if (total <= 0) return {{"empty", static_cast<double>(RULES.DROP_COLUMNS), 0}};
    Amounts worth = belled(m, bagWorth(run));
    std::vector<DropBucket> out;
    for (std::string_view k : THIRDS) {
        // An absent kind gets no bucket, so a bucket's index counts positions in this list, not in
        // the template.
        if (count[k] <= 0) continue;
        DropBucket b;
        b.kind = std::string(k);
        b.width = static_cast<double>(count[k]) / occurrences[k] / total * RULES.DROP_COLUMNS;
        // For multiplier and reducer buckets the value is the step by which `land` moves the
        // multiplier.
        b.value = k == "attack" ? worth.shoot : k == "guard" ? worth.guard : k == "coins" ? worth.pays : k == "empty" ? 0 : 1;
        out.push_back(std::move(b));
    }
    return out;
}

// Callers must have checked that the round exists and the index is in range.
void land(Work& w, int bucket) {
    DropRound d = *w.run.dropRound;
    const DropBucket& b = d.buckets[static_cast<std::size_t>(bucket)];
    int paid = 0;
    if (b.kind == "attack" || b.kind == "guard" || b.kind == "coins") {
        // The multiplier in force at landing applies, and later changes never reprice a ball.
        // Attack 5, multiplier, attack 5 pays 5 + 10 = 15.
        paid = roundHalfUp(static_cast<double>(b.value) * d.mult);
        if (b.kind == "attack") d.sums.shoot += paid;
        else if (b.kind == "guard") d.sums.guard += paid;
        else d.sums.pays += paid;
    } else if (b.kind == "multiplier") {
        d.mult += b.value;
    } else if (b.kind == "reducer") {
        // The multiplier never drops below 1, so a reducer hit at 1 changes nothing.
        d.mult = std::max(1, d.mult - b.value);
    }
    // Balls that pay nothing are recorded too, since the length of this list is what `ballsLeft`
    // counts.
    d.landed.push_back(bucket);
    // `b` points into `d`, so the event has to be built before `d` is moved away.
    w.emit(EventType::DropBall,
           DropBallFields{.bucket = bucket, .kind = b.kind, .value = b.value, .paid = paid, .multiplier = d.mult, .totals = d.sums});
    w.run.dropRound = share(std::move(d));
}

bool ballsLeft(const Run& run) {
    return run.dropRound && static_cast<int>(run.dropRound->landed.size()) < run.dropRound->balls;
}

// sin and cos of the small launch angles by their series: plain arithmetic, so the page and the
// desktop land every ball in the same bucket.
double smallSin(double a) {
    // Nested form of the series up to the ninth power; each divisor is the next two factorial
    // factors, 6 = 2·3, 20 = 4·5 and so on.
    double a2 = a * a;
    return a * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42 * (1 - a2 / 72))));
}
double smallCos(double a) {
    double a2 = a * a;
    return 1 - a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30 * (1 - a2 / 56 * (1 - a2 / 90))));
}

}  // namespace

void startDrop(Work& w) {
    DropRound d;
    d.buckets = bucketsOf(w.run);
    d.balls = w.run.rows * w.run.reels;
    w.run.dropRound = share(std::move(d));
    w.emit(EventType::DropStart, coinsHp(w));
}

// The closing step, once every ball has landed.
bool advanceDrop(Work& w) {
    if (!w.run.dropRound || ballsLeft(w.run)) return false;
    // Each payout was already multiplied on landing, so the sums are banked without applying the
    // multiplier again.
    Amounts sums = w.run.dropRound->sums;
    w.emit(EventType::DropEnd, RoundEndFields{.coins = w.run.coins, .hp = w.readFight().hp, .totals = sums});
    bank(w, "drop", sums);
    return true;
}

}  // namespace rules::bonus

namespace rules {

using namespace bonus;

DropFlight dropFlight(double x, double speed, double angleDeg) {
    const double width = RULES.DROP_COLUMNS, r = RULES.DROP_BALL_R, gap = RULES.DROP_ROW_GAP;
    const double dt = 1.0 / 240;
    const double floorY = (RULES.DROP_ROWS - 1) * gap + 0.7;
    const double maxSpeed = RULES.DROP_MAX_SPEED;
    // The clamp also keeps the angle in the small range where the short series are accurate.
    const double angle = std::clamp(angleDeg, -RULES.DROP_LAUNCH_DEG, RULES.DROP_LAUNCH_DEG) * 3.14159265358979323846 / 180;
    double px = std::clamp(x, r, width - r), py = -0.9;
    double vx = speed * smallSin(angle), vy = speed * smallCos(angle);
    DropFlight flight;
    // Moves the ball out along the line between centres, then reflects its speed. It changes the
    // position in place, so obstacles tested later in the same step see the moved ball.
    auto collide = [&](double cx, double cy, double cr, double bounce) {
        double dx = px - cx, dy = py - cy;
        double touch = r + cr;
        double d2 = dx * dx + dy * dy;
        if (d2 >= touch * touch) return;
        double d = std::sqrt(d2);
        double nx = 0, ny = -1;  // a ball dead on an obstacle's centre leaves upwards
        if (d > 0) {
            nx = dx / d;
            ny = dy / d;
        }
        px = cx + nx * touch;
        py = cy + ny * touch;
        double vn = vx * nx + vy * ny;
        // Only a ball moving into the obstacle is turned. At -4 along the normal with a bounce of
        // 0.5, 6 is added and it leaves at 2.
        if (vn < 0) {
            vx -= (1 + bounce) * vn * nx;
            vy -= (1 + bounce) * vn * ny;
        }
        // A ball balanced on top of a peg is nudged off the side it leans to.
        if (ny <= -0.97 && std::abs(vx) < 0.5) vx += dx >= 0 ? 0.6 : -0.6;
    };
    // Ten seconds of flight at the most; a ball that never reaches the buckets lands where it is.
    for (int step = 0; step < 2400; ++step) {
        vy += RULES.DROP_GRAVITY * dt;
        double s2 = vx * vx + vy * vy;
        // Capping the speed limits how far the ball travels between two collision checks.
        if (s2 > maxSpeed * maxSpeed) {
            double k = maxSpeed / std::sqrt(s2);
            vx *= k;
            vy *= k;
        }
        px += vx * dt;
        py += vy * dt;
        // Nearest peg row; its neighbours are tested as well.
        int row = static_cast<int>(std::floor(py / gap + 0.5));
        for (int pr = row - 1; pr <= row + 1; ++pr) {
            if (pr < 0 || pr >= RULES.DROP_ROWS) continue;
            double y = pr * gap;
            // Odd rows are shifted half a column: on a width of 8, pegs stand at 1 to 7 and at 1.5
            // to 6.5.
            double first = pr % 2 == 0 ? 1 : 1.5, last = pr % 2 == 0 ? width - 1 : width - 1.5;
            for (double pegX = first; pegX <= last + 1e-9; pegX += 1) {
                // Skipping pegs over a column away is valid only while the ball and peg radii add
                // up to at most one column.
                if (std::abs(pegX - px) <= 1) collide(pegX, y, RULES.DROP_PEG_R, RULES.DROP_BOUNCE);
            }
            if (pr % 2 == 1) {
                collide(0, y, RULES.DROP_BUMPER_R, RULES.DROP_BUMPER_BOUNCE);
                collide(width, y, RULES.DROP_BUMPER_R, RULES.DROP_BUMPER_BOUNCE);
            }
        }
        // Walls come after the pegs, so a push from a peg can't leave the ball outside the board.
        if (px < r) {
            px = r;
            vx = std::abs(vx) * 0.4;
        } else if (px > width - r) {
            px = width - r;
            vx = -std::abs(vx) * 0.4;
        }
        // One step in four of 1/240 s gives the path its 1/60 s spacing.
        if (step % 4 == 0) flight.path.push_back({px, py});
        if (py >= floorY) break;
    }
    flight.path.push_back({px, py});
    flight.landX = px;
    return flight;
}

// A ball exactly on a boundary goes to the right-hand bucket: with widths 2 and 3, x = 2 gives
// index 1.
int dropBucketAt(const std::vector<DropBucket>& buckets, double x) {
    double end = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        end += buckets[i].width;
        if (x < end) return static_cast<int>(i);
    }
    // Catches an x at or past the summed widths, which rounding can leave just short of the
    // board's edge.
    return buckets.empty() ? -1 : static_cast<int>(buckets.size()) - 1;
}

RunPtr dropBall(const RunPtr& run, int bucket) {
    if (!run || run->phase != Phase::Drop || !ballsLeft(*run)) return run;
    if (bucket < 0 || bucket >= static_cast<int>(run->dropRound->buckets.size())) return run;
    Work w(run);
    land(w, bucket);
    return w.finish();
}

RunPtr dropAim(const RunPtr& run, double x) {
    if (!run || run->phase != Phase::Drop || !ballsLeft(*run) || !std::isfinite(x)) return run;
    Work w(run);
    // Speed is drawn before angle; swapping the two draws would change where the same run's balls
    // land.
    double speed = RULES.DROP_LAUNCH_SPEED[0] + w.rng.next() * (RULES.DROP_LAUNCH_SPEED[1] - RULES.DROP_LAUNCH_SPEED[0]);
    double angle = (w.rng.next() * 2 - 1) * RULES.DROP_LAUNCH_DEG;
    int bucket = dropBucketAt(run->dropRound->buckets, dropFlight(x, speed, angle).landX);
    if (bucket < 0) return run;
    land(w, bucket);
    return w.finish();
}

// `ballsLeft` is also false without a round, hence the separate check for one.
RunPtr dropEnd(const RunPtr& run) {
    if (!run || run->phase != Phase::Drop || !run->dropRound || ballsLeft(*run)) return run;
    Work w(run);
    advanceDrop(w);
    return w.finish();
}

}  // namespace rules
