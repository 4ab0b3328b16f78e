// The run's random number generator: Mulberry32, whose whole state is the run's `seed`. Every rules
// action copies the state, draws in the order the rules give, and stores the state back into the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace rules {

struct Rng {
    std::int32_t seed = 0;

    // One draw in [0, 1).
    double next() {
        std::uint32_t t = static_cast<std::uint32_t>(seed) + 0x6D2B79F5u;
        seed = static_cast<std::int32_t>(t);
        std::uint32_t n = (t ^ (t >> 15)) * (t | 1u);
        n = (n + ((n ^ (n >> 7)) * (n | 61u))) ^ n;
        return static_cast<double>(n ^ (n >> 14)) / 4294967296.0;
    }
    // floor(draw × k): 0..k-1 (0 for k ≤ 0, still one draw).
    int integer(int k) {
        double d = next();
        return k <= 0 ? 0 : static_cast<int>(d * k);
    }
    // Fisher-Yates from the end.
    template <class T>
    void shuffle(std::span<T> items) {
        for (std::size_t i = items.size(); i-- > 1;) {
            std::size_t j = static_cast<std::size_t>(integer(static_cast<int>(i + 1)));
            std::swap(items[i], items[j]);
        }
    }
    // One draw, r = draw × (sum of weights), walking the list until r drops below zero; the last element
    // takes any remainder. Returns the index (0 for an empty list, after the draw).
    std::size_t weighted(std::span<const double> weights) {
        double sum = 0;
        for (double w : weights) sum += w;
        double r = next() * sum;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            r -= weights[i];
            if (r < 0) return i;
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }
};

}  // namespace rules
