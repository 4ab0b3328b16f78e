// Easings: the named curves, cubic-bezier() and steps(), each parsed once per text.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "decl/css/css.h"
#include "decl/css/internal.h"
#include "decl/css/text.h"

namespace css {

namespace {

Easing bezier(double x1, double y1, double x2, double y2) {
    Easing e;
    e.kind = Easing::Kind::Bezier;
    e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    return e;
}

// One coordinate of a cubic Bezier that starts at 0 and ends at 1, with a and b as its inner
// control values. The start point's term is zero and so left out. curve(0, 1, 0.5) is 0 + 0.375 +
// 0.125 = 0.5.
double curve(double a, double b, double t) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The arguments of a call `name(a, b, ...)`, or nothing when the text isn't one.
std::optional<std::vector<std::string_view>> callArgs(std::string_view s, std::string_view name) {
    // The length check leaves room for the name and both parentheses, so a bare `steps` is refused
    // here.
    if (s.size() < name.size() + 2 || s.substr(0, name.size()) != name) return std::nullopt;
    auto rest = text::trim(s.substr(name.size()));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return std::nullopt;
    std::vector<std::string_view> out;
    for (auto part : text::splitOutside(rest.substr(1, rest.size() - 2), ',')) out.push_back(text::trim(part));
    return out;
}

Easing parseEasing(std::string_view name) {
    static const std::vector<std::pair<std::string_view, Easing>> NAMED = {
        {"linear", Easing{}},
        {"ease", bezier(0.25, 0.1, 0.25, 1)},
        {"ease-in", bezier(0.42, 0, 1, 1)},
        {"ease-out", bezier(0, 0, 0.58, 1)},
        {"ease-in-out", bezier(0.42, 0, 0.58, 1)},
    };
    for (const auto& [word, e] : NAMED) {
        if (name == word) return e;
    }
    auto fail = [&] { return Error("unknown easing: " + std::string(name)); };
    if (auto args = callArgs(name, "cubic-bezier")) {
        double v[4];
        if (args->size() != 4) throw fail();
        for (int i = 0; i < 4; ++i) {
            // A wrong count or a part that isn't a plain number refuses the whole text; no partial
            // curve gets out.
            if (!text::plainNumber((*args)[static_cast<std::size_t>(i)], v[i])) throw fail();
        }
        return bezier(v[0], v[1], v[2], v[3]);
    }
    if (auto args = callArgs(name, "steps")) {
        double n = 0;
        // The empty check must come before the first argument is read. A whole count of at least 1
        // also keeps the division by steps in operator() away from zero: steps(0) and steps(2.5)
        // are refused.
        if (args->empty() || args->size() > 2 || !text::plainNumber((*args)[0], n) || n < 1 || n != std::floor(n)) throw fail();
        Easing e;
        e.kind = Easing::Kind::StepsEnd;
        e.steps = static_cast<int>(n);
        if (args->size() == 2) {
            if ((*args)[1] == "start") e.kind = Easing::Kind::StepsStart;
            else if ((*args)[1] != "end") throw fail();
        }
        return e;
    }
    throw fail();
}

}  // namespace

double Easing::operator()(double t) const {
    switch (kind) {
        case Kind::Linear: return t;
        case Kind::Bezier: {
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            // Bisects for the parameter whose x is t, then reads y there. 24 halvings leave an
            // interval of about 6e-8. This relies on x not falling as the parameter grows, which
            // x1 and x2 within 0 to 1 ensure.
            double lo = 0, hi = 1;
            for (int round = 0; round < 24; ++round) {
                double mid = (lo + hi) / 2;
                if (curve(x1, x2, mid) < t) lo = mid;
                else hi = mid;
            }
            // y isn't clamped, so a curve with y1 = 1.7 may overshoot 1 on its way.
            return curve(y1, y2, (lo + hi) / 2);
        }
        // With 3 steps and t = 0.1, this gives ceil(0.3) / 3 = 1/3, where StepsEnd gives 0. The
        // cap holds both at 1 for t past the end.
        case Kind::StepsStart: return std::min(1.0, std::ceil(t * steps) / steps);
        case Kind::StepsEnd: return std::min(1.0, std::floor(t * steps) / steps);
    }
    return t;
}

Easing easing(std::string_view name) {
    static std::unordered_map<std::string, Easing> cache;
    auto key = std::string(text::trim(name));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Parsed before the cache is touched, so a refused text throws without being stored. Room is
    // made before the insert, or the clear could drop the new entry.
    auto e = parseEasing(key);
    makeRoom(cache);
    cache.emplace(key, e);
    return e;
}

// Calls are judged by their opening alone, so a malformed `steps(x)` counts as an easing and
// easing() then throws, instead of the list parsers passing over it.
bool isEasingWord(std::string_view w) {
    return w == "linear" || w == "ease" || w == "ease-in" || w == "ease-out" || w == "ease-in-out" ||
           w.substr(0, 6) == "steps(" || w.substr(0, 13) == "cubic-bezier(";
}

}  // namespace css
