// The wheel of second chances: a broke rider's last coins buy lucky wedges out of the wedges a spin
// costs. The chance is exactly coins ÷ cost whatever the wedges show; the wedge only tells the story.
#include <numeric>

#include "src/rules/work.h"

namespace rules {

WheelShape wheelShape(int coins, int cost) {
    int most = RULES.WHEEL_MAX_WEDGES;
    coins = std::max(0, coins);
    cost = std::max(1, cost);
    if (cost <= most) return {cost, std::min(coins, cost)};
    int g = std::gcd(coins, cost);
    if (g > 0 && cost / g <= most) return {cost / g, coins / g};
    return {most, std::clamp(roundHalfUp(coins * static_cast<double>(most) / cost), 1, most - 1)};
}

bool luckyWedge(int wedge, WheelShape shape) {
    if (shape.wedges <= 0) return false;
    return (wedge + 1) * shape.lucky / shape.wedges > wedge * shape.lucky / shape.wedges;
}

Wheel dealWheel(int coins, int cost) {
    WheelShape shape = wheelShape(coins, cost);
    Wheel wheel;
    wheel.coins = coins;
    wheel.price = cost;
    for (int i = 0; i < shape.wedges; ++i) {
        bool lucky = luckyWedge(i, shape);
        wheel.wedges.push_back(lucky ? Wedge::Saved : Wedge::Busted);
        if (lucky) wheel.lucky.push_back(i);
    }
    return wheel;
}

RunPtr spinWheel(const RunPtr& run) {
    if (!run || run->phase != Phase::Wheel || !run->wheel || run->wheel->landed) return run;
    const Wheel& wheel = *run->wheel;
    Work w(run);
    bool won = w.rng.next() * wheel.price < wheel.coins;
    std::vector<int> matching;
    for (int i = 0; i < static_cast<int>(wheel.wedges.size()); ++i) {
        if (contains(wheel.lucky, i) == won) matching.push_back(i);
    }
    int landed = matching.empty() ? 0 : matching[static_cast<std::size_t>(w.rng.integer(static_cast<int>(matching.size())))];
    Wheel next = wheel;
    next.landed = landed;
    w.run.wheel = share(std::move(next));
    w.emit(EventType::WheelSpun, WheelSpunFields{.landed = landed, .won = won});
    return w.finish();
}

RunPtr settleWheel(const RunPtr& run) {
    if (!run || run->phase != Phase::Wheel || !run->wheel || !run->wheel->landed) return run;
    bool won = contains(run->wheel->lucky, *run->wheel->landed);
    Work w(run);
    w.run.wheel = nullptr;
    if (won) {
        // The purse goes into the machine for one free spin.
        w.run.coins = 0;
        w.run.bet = 1;
        w.fight().freeSpins += 1;
        w.run.phase = Phase::Spin;
        w.emit(EventType::Wheeled, WheeledFields{.won = true});
        return w.finish();
    }
    w.fight().turnedAway = true;
    w.emit(EventType::Wheeled, WheeledFields{.won = false});
    // A wheel met on riding out (no spin taken yet in this fight) allows no last stand.
    bustOrContinue(w, w.readFight().spun > 0);
    if (w.run.phase == Phase::Wheel) w.run.phase = Phase::Lost;
    return w.finish();
}

}  // namespace rules
