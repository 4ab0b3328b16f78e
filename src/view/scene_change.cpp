/*
 * Turns the text of the scene-change sheet into checked settings for a change between two scenes,
 * and works out the timing and geometry those settings need. Building a sheet reads its rules,
 * checks their selectors and property names, then resolves the 42 ordered pairs of differing
 * scenes, so a bad value throws before any change runs. Each resolve merges the matching rules
 * afresh and reads them through a reader that notes problems in the caller's list and carries on
 * with a fallback. The progress and reach functions keep no state.
 */
#include "src/view/scene_change.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "src/content/content.h"

namespace view {

namespace {

constexpr std::string_view SHEET = "scenes.css";
constexpr std::string_view DEFAULTS = ".scene-change";

// The order must match OutKind, since the reader casts a word's index straight to the enum: "iris"
// is index 2, which is OutKind::iris. The same holds for the next three lists and their enums.
const std::vector<std::string> OUT_KINDS = {"cut", "fade", "iris", "zoom", "dissolve", "slide"};
const std::vector<std::string> IN_KINDS = {"cut", "fade", "iris"};
const std::vector<std::string> SLIDES = {"left", "right", "up", "down"};
const std::vector<std::string> MUSIC = {"crossfade", "dark"};
// The last entry is only shown in messages; ease() leaves it out of its search and tests for
// cubic-bezier by its prefix.
const std::vector<std::string> EASES = {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "cubic-bezier(...)"};

// Every property the sheet knows: the others are misspellings and stop the start.
const std::vector<std::string> PROPERTIES = {
    "--out",          "--out-s",         "--out-ease",       "--out-at",      "--out-pause-s", "--out-pause-at",
    "--out-pause-size", "--hold-s",      "--in",             "--in-s",        "--in-ease",     "--in-at",
    "--in-pause-s",   "--in-pause-at",   "--in-pause-size",  "--color",       "--shape",       "--out-shape",
    "--in-shape",     "--shape-core-px", "--zoom",           "--zoom-front",  "--slide",       "--snapshot-res",
    "--music",        "--music-out-s",   "--music-in-s",
};

// The reduced-motion change: quick, plain fades.
constexpr double CALM_S = 0.15;

// The cast matters: std::isspace is undefined for a negative char, which a byte of UTF-8 text can
// be. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

std::optional<double> number(std::string_view text) {
    std::string s(trim(text));
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    std::string_view rest(end);
    // The whole text must be used up, apart from an s or px directly after the digits, and the
    // unit changes nothing: "0.5s" gives 0.5 and "18px" gives 18. "200ms", "5 s", an infinity and
    // a text with no number are refused.
    if (end == s.c_str() || !(rest.empty() || rest == "s" || rest == "px") || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool isSceneName(std::string_view name) {
    return std::find(SCENE_NAMES.begin(), SCENE_NAMES.end(), name) != SCENE_NAMES.end();
}

std::string joined(const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, ", ")); }

// Reads one change's merged properties, collecting each bad value with the change it belongs to.
class ChangeReader {
public:
    ChangeReader(const css::Variables& vars, std::string_view from, std::string_view to, std::vector<std::string>& problems)
        : vars_(vars), from_(from), to_(to), problems_(problems) {}

    bool has(std::string_view name) const { return vars_.find(name) != vars_.end(); }

    std::string text(std::string_view name, std::string_view fallback) const {
        auto it = vars_.find(name);
        return it == vars_.end() ? std::string(fallback) : unquote(it->second);
    }

    // The fallback doubles as an index into the allowed words, so an absent property goes through
    // the same search as a written one. A word off the list is noted and the fallback returned.
    template <class Kind>
    Kind word(std::string_view name, const std::vector<std::string>& allowed, Kind fallback) const {
        std::string value = text(name, allowed[static_cast<std::size_t>(fallback)]);
        auto it = std::find(allowed.begin(), allowed.end(), value);
        if (it == allowed.end()) {
            bad(name, value, fmt::format("; one of {}", joined(allowed)));
            return fallback;
        }
        return static_cast<Kind>(it - allowed.begin());
    }

    double num(std::string_view name, double fallback) const {
        auto it = vars_.find(name);
        if (it == vars_.end()) return fallback;
        auto v = number(it->second);
        if (!v) {
            bad(name, unquote(it->second), ", not a number");
            return fallback;
        }
        return *v;
    }

    css::Easing ease(std::string_view name, std::string_view fallback, std::string& asText) const {
        asText = text(name, fallback);
        // back() is reached only once the prefix has matched, so the string is not empty there.
        // This test is loose; css::easing() has the last word, and its error leads to the same
        // message as an unknown name.
        bool known = std::find(EASES.begin(), EASES.end() - 1, asText) != EASES.end() - 1 ||
                     (asText.rfind("cubic-bezier(", 0) == 0 && asText.back() == ')');
        if (known) {
            try {
                return css::easing(asText);
            } catch (const css::Error&) {
            }
        }
        bad(name, asText, fmt::format("; one of {}", joined(EASES)));
        asText = std::string(fallback);
        return css::easing(fallback);
    }

    ChangePoint point(std::string_view name) const {
        std::string value = text(name, "center");
        ChangePoint p;
        if (value == "center") return p;
        auto space = value.find(' ');
        // A space decides between the two forms: "0.5 0.25" must be two numbers, while a value
        // without a space is taken as a mark name and not checked here. Shares are not clamped, so
        // a point may lie outside the screen.
        if (space != std::string::npos) {
            auto x = number(value.substr(0, space));
            auto y = number(value.substr(space + 1));
            if (x && y) return {"", *x, *y};
            bad(name, value, "; one of center, a mark name, \"x y\" as shares of the screen");
            return p;
        }
        p.mark = value;
        return p;
    }

    gfx::Rgb colour(std::string_view name, std::string_view fallback) const {
        std::string value = text(name, fallback);
        std::string_view v = trim(value);
        if (v.rfind("var(", 0) == 0 && v.back() == ')') {
            std::string token(trim(v.substr(4, v.size() - 5)));
            // A palette without the token draws black.
            auto found = css::Palette::shared().value(token);
            if (!found) return 0;
            v = trim(*found);
        }
        try {
            css::Color c = css::parseValue(css::ValueKind::Colour, v).color;
            if (c != css::NO_COLOR) return static_cast<gfx::Rgb>(c);
        } catch (const css::Error&) {
        }
        bad(name, value, "; one of a colour like #1c1a19, a palette token like var(--scene-dark)");
        return 0;
    }

    std::string shape(std::string_view name, std::string_view fallback, bool autoAllowed) const {
        std::string value = text(name, fallback);
        if (value == "circle" || (autoAllowed && value == "auto") || value.rfind("ui-", 0) == 0) return value;
        bad(name, value, autoAllowed ? "; one of auto, circle, a picture ui-<name>" : "; one of circle, a picture ui-<name>");
        return "circle";
    }

private:
    void bad(std::string_view name, std::string_view value, std::string_view tail) const {
        problems_.push_back(fmt::format("{}: {} for {} → {} is \"{}\"{}", SHEET, name, from_, to_, value, tail));
    }

    const css::Variables& vars_;
    std::string_view from_, to_;
    std::vector<std::string>& problems_;
};

// Builds the property names from the side, so "out" with "-s" reads --out-s and both sides share
// one set of rules. Negative times become 0 and shares are pulled into 0..1 without a problem
// being noted.
ChangeSide readSide(const ChangeReader& r, std::string_view side, double seconds, std::string_view ease) {
    auto name = [&](std::string_view rest) { return fmt::format("--{}{}", side, rest); };
    ChangeSide s;
    s.seconds = std::max(0.0, r.num(name("-s"), seconds));
    s.ease = r.ease(name("-ease"), ease, s.easeText);
    s.at = r.point(name("-at"));
    s.pauseS = std::max(0.0, r.num(name("-pause-s"), 0));
    s.pauseAt = std::clamp(r.num(name("-pause-at"), 0.8), 0.0, 1.0);
    std::string size = r.text(name("-pause-size"), "0.5");
    // A number is the aperture itself; other text names a mark whose size gives the aperture when
    // the change runs. A non-empty pauseMark later wins over pauseShare.
    if (auto share = number(size)) {
        s.pauseShare = std::clamp(*share, 0.0, 1.0);
    } else {
        s.pauseMark = size;
    }
    return s;
}

std::vector<std::string> checkSelectors(const std::map<std::string, css::Variables, std::less<>>& rules) {
    std::vector<std::string> problems;
    auto sceneList = [] {
        std::vector<std::string> names(SCENE_NAMES.begin(), SCENE_NAMES.end());
        return joined(names);
    };
    for (const auto& [selector, vars] : rules) {
        bool known = selector == DEFAULTS;
        if (!known && selector.rfind(".from-", 0) == 0) {
            // 6 is the length of ".from-" and 4 that of ".to-". In ".from-map.to-fight" the rest
            // is "map.to-fight" with the dot at 3, which gives "map" and, from 7, "fight".
            std::string_view rest = std::string_view(selector).substr(6);
            auto dot = rest.find(".to-");
            known = dot == std::string_view::npos ? isSceneName(rest)
                                                  : isSceneName(rest.substr(0, dot)) && isSceneName(rest.substr(dot + 4));
        } else if (!known && selector.rfind(".to-", 0) == 0) {
            known = isSceneName(std::string_view(selector).substr(4));
        }
        if (!known) {
            problems.push_back(fmt::format("{}: {} is not a scene change; write .scene-change, .from-<scene>, .to-<scene> "
                                           "or .from-<scene>.to-<scene> (scenes: {})",
                                           SHEET, selector, sceneList()));
        }
        for (const auto& [name, value] : vars) {
            if (std::find(PROPERTIES.begin(), PROPERTIES.end(), name) != PROPERTIES.end()) continue;
            std::string hint = css::suggest(name, PROPERTIES);
            problems.push_back(fmt::format("{}: unknown property {} in {}; {}", SHEET, name, selector,
                                           hint.empty() ? "the sheet's properties are listed in .scene-change" : hint));
        }
    }
    if (!rules.count(DEFAULTS)) problems.push_back(fmt::format("{}: no {} rule; it holds every default", SHEET, DEFAULTS));
    return problems;
}

ChangeSettings resolveWith(const css::Variables& vars, std::string_view from, std::string_view to, bool calm,
                           std::vector<std::string>& problems) {
    ChangeReader r(vars, from, to, problems);
    ChangeSettings c;
    c.from = std::string(from);
    c.to = std::string(to);
    c.out = r.word("--out", OUT_KINDS, OutKind::fade);
    c.outSide = readSide(r, "out", 0.2, "ease-in");
    c.holdS = std::max(0.0, r.num("--hold-s", 0.05));
    c.in = r.word("--in", IN_KINDS, InKind::fade);
    c.inSide = readSide(r, "in", 0.25, "ease-out");
    c.colour = r.colour("--color", "var(--scene-dark)");
    std::string shape = r.shape("--shape", "circle", false);
    std::string outShape = r.shape("--out-shape", "auto", true);
    std::string inShape = r.shape("--in-shape", "auto", true);
    c.outSide.shape = outShape == "auto" ? shape : outShape;
    c.inSide.shape = inShape == "auto" ? shape : inShape;
    c.shapeCorePx = std::max(0.0, r.num("--shape-core-px", 0));
    c.zoom = r.num("--zoom", 1.5);
    c.zoomFront = r.num("--zoom-front", 2.5);
    c.slide = r.word("--slide", SLIDES, SlideTo::left);
    c.snapshotRes = std::clamp(r.num("--snapshot-res", 1), 0.25, 4.0);
    c.music = r.word("--music", MUSIC, MusicMove::crossfade);
    // Must come after the out and its side are read, since they give the default: 0 for a cut,
    // else the out's seconds.
    c.musicOutS = std::max(0.0, r.num("--music-out-s", c.out == OutKind::cut ? 0 : c.outSide.seconds));
    c.musicInS = std::max(0.0, r.num("--music-in-s", 0));
    // Comes last to override what the sheet says, a cut included. The music times are already set
    // and stay: an out of 0.7 s becomes 0.15 s, while a musicOutS derived from it remains 0.7.
    if (calm) {
        c.out = OutKind::fade;
        c.in = InKind::fade;
        c.outSide.seconds = c.inSide.seconds = CALM_S;
        c.outSide.pauseS = c.inSide.pauseS = 0;
        c.holdS = 0;
    }
    return c;
}

}  // namespace

SceneChangeSheet::SceneChangeSheet(std::string_view text) : rules_(css::readTuningSheet(text)) {
    std::vector<std::string> problems = checkSelectors(rules_);
    for (std::string_view from : SCENE_NAMES) {
        for (std::string_view to : SCENE_NAMES) {
            if (from != to) resolveWith(merged(from, to), from, to, false, problems);
        }
    }
    // A bad default shows in every change: each problem is told once.
    std::vector<std::string> once;
    // Messages are compared whole and name both scenes, so one bad default can still give up to 42
    // lines, one per change.
    for (auto& p : problems) {
        if (std::find(once.begin(), once.end(), p) == once.end()) once.push_back(std::move(p));
    }
    if (!once.empty()) throw content::ContentError(fmt::format("{}", fmt::join(once, "\n")));
}

const SceneChangeSheet& SceneChangeSheet::shipped() {
    static const SceneChangeSheet sheet(sceneChangeSheetText());
    return sheet;
}

css::Variables SceneChangeSheet::merged(std::string_view from, std::string_view to) const {
    css::Variables out;
    // Runs from weakest to strongest, and each property is overwritten on its own: for title to
    // prizes, --out from .to-prizes beats the one from .from-title, while properties only
    // .from-title sets remain.
    for (const std::string& selector : {std::string(DEFAULTS), fmt::format(".from-{}", from), fmt::format(".to-{}", to),
                                        fmt::format(".from-{}.to-{}", from, to)}) {
        auto it = rules_.find(selector);
        if (it == rules_.end()) continue;
        for (const auto& [name, value] : it->second) out[name] = value;
    }
    return out;
}

ChangeSettings SceneChangeSheet::resolve(std::string_view from, std::string_view to, bool calm) const {
    std::vector<std::string> problems;
    ChangeSettings c = resolveWith(merged(from, to), from, to, calm, problems);
    if (!problems.empty()) throw content::ContentError(fmt::format("{}", fmt::join(problems, "\n")));
    return c;
}

double phaseProgress(const PhaseMotion& m, double t) {
    auto eased = [&](double share) {
        // Clamped before the easing, so a time past the end stays at the curve's end.
        share = std::clamp(share, 0.0, 1.0);
        return m.ease ? (*m.ease)(share) : share;
    };
    if (m.seconds <= 0 && m.pauseS <= 0) return 1;
    if (m.pauseS <= 0) return eased(m.seconds > 0 ? t / m.seconds : 1);
    // Each part of the motion runs the whole easing on its own. With 1 s, a pause of 0.5 s at 0.8,
    // held 0.7 and no easing: t 0.4 gives 0.35, t 1.1 gives 0.7, and t 1.4 is half-way through the
    // last 0.2 s, giving 0.7 + 0.3 x 0.5 = 0.85.
    double before = m.seconds * m.pauseAt;
    double after = m.seconds - before;
    if (t < before) return m.held * eased(t / before);
    if (t < before + m.pauseS) return m.held;
    return m.held + (1 - m.held) * eased(after > 0 ? (t - before - m.pauseS) / after : 1);
}

// The farther vertical edge and the farther horizontal edge meet in the farthest corner, so the
// corners need no comparing. For a 390 x 844 area, (0, 0) gives about 930 and the centre about
// 465.
double reachFrom(gfx::Point p, gfx::Rect a) {
    double dx = std::max(std::abs(p.x - a.x), std::abs(a.right() - p.x));
    double dy = std::max(std::abs(p.y - a.y), std::abs(a.bottom() - p.y));
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace view
