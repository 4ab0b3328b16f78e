// The music's ducks: every ducking sound lowers the music while it plays, the deepest duck deciding.
#pragma once

#include <vector>

namespace audio {

struct Duck {
    double depth = 0, until = 0;
};

// The music's duck gain under the deepest of `ducks`.
double duckLevel(const std::vector<Duck>& ducks);

class Ducks {
public:
    // Adds a duck from `start` until `until` after dropping those over by `start`; the list stays sorted
    // by end. Returns false when a hard duck covers `start` (the ordinary duck is ignored).
    bool add(Duck duck, double start);
    // A hard duck: clears the list and holds the music at `depth` until `until`.
    void hard(double depth, double until);
    const std::vector<Duck>& list() const { return ducks_; }
    // The levels the music aims at from now on: (time, level) at the start, then at each duck's end.
    std::vector<std::pair<double, double>> plan(double start) const;

private:
    std::vector<Duck> ducks_;
    double hardUntil_ = -1;
};

}  // namespace audio
