// The tutorial's coach: in target practice the rodeo clown talks the player through the fight one
// step at a time. The card is placed clear of what the step points at; a step that waits for a tap
// dims the screen round its target and takes any tap, and a line step shows a finger tracing the line
// to swipe through the slots' centres.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "src/rules/rules.h"
#include "src/screens/church_parts.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using engine::Value;

// ---- The line to swipe ----

// The practice script's line for the spin just taken, when its shape fits the machine.
std::optional<rules::Path> scriptedLine(const content::Content& content, const rules::Run& run) {
    for (const content::SpinDef& spin : content.spins) {
        if (spin.n != run.spins) continue;
        // A script entry made for another machine shape gives no line at all, and the caller falls
        // back to the hardest one. Checking both sizes first also keeps the indexing below within
        // spin.line.
        if (static_cast<int>(spin.line.size()) != run.reels || static_cast<int>(spin.rows.size()) != run.rows) return std::nullopt;
        rules::Path path;
        // Cells are numbered down each reel in turn, and the script counts rows from 1. With 3
        // rows, row 1 on reel 2 (the third reel) is cell 2 * 3 + 1 - 1 = 6.
        for (int reel = 0; reel < run.reels; ++reel) path.push_back(reel * run.rows + spin.line[static_cast<std::size_t>(reel)] - 1);
        return path;
    }
    return std::nullopt;
}

// The line of the reels that does the most damage; the first such in the machine's order.
std::optional<rules::Path> hardestLine(const rules::Run& run) {
    std::optional<rules::Path> best;
    // Starts below zero so that a line doing no damage can still be chosen; otherwise a machine
    // whose lines all do 0 would get no line to trace.
    int most = -1;
    for (const rules::Path& path : rules::legalLines(run)) {
        std::optional<rules::Outcome> outcome = rules::previewOutcome(run, path);
        // A line without an outcome counts as 0 damage rather than being left out.
        int damage = outcome ? outcome->damage : 0;
        // Strictly greater, so that the earliest of equal lines stays.
        if (damage > most) {
            most = damage;
            best = path;
        }
    }
    return best;
}

// The slots' centres in design px, from where the machine stands on screen (the scene reports it).
std::vector<gfx::Point> slotCentres(const rules::Path& path, const rules::Run& run, const state::ViewState& view) {
    // Until the scene has reported where the machine stands there is nothing to place, and the
    // empty list ends up as a step without a path. The size checks also guard the divisions by
    // run.rows and width.
    if (!view.machineAt || run.reels <= 0 || run.rows <= 0) return {};
    const css::LookNumbers& look = css::LOOK();
    double cellW = look.REEL_CELL_W_PX, cellH = look.REEL_CELL_H_PX, gap = look.REEL_GAP_PX, pad = look.CABINET_PAD_PX;
    const auto& [x, y, w, h] = *view.machineAt;
    // The cabinet's width before scaling: the cells, the gaps between them and the padding on both
    // sides.
    double width = run.reels * cellW + (run.reels - 1) * gap + 2 * pad;
    // One scale, taken from the width, serves both axes. With 3 reels, cells of 100, gaps of 10
    // and padding of 20 the width is 360; a machine 180 wide gives k = 0.5, and the middle reel's
    // centre falls at 0.5 * (20 + 110 + 50) = 90, half way across.
    double k = w / width;
    std::vector<gfx::Point> out;
    for (int cell : path) {
        // Undoes the numbering of scriptedLine: with 3 rows, cell 7 is reel 2, row 1, both counted
        // from 0.
        int reel = cell / run.rows, row = cell % run.rows;
        out.push_back({static_cast<float>(x + k * (pad + reel * (cellW + gap) + cellW / 2)),
                       static_cast<float>(y + k * (pad + row * (cellH + gap) + cellH / 2))});
    }
    return out;
}

// Writes the points as "x,y" pairs with a space between, the form readPoints takes apart, because
// the path reaches the guide as a text property. Rounding to one decimal costs at most a twentieth
// of a pixel. No points give an empty text.
std::string pointsText(const std::vector<gfx::Point>& points) {
    std::string out;
    for (const gfx::Point& p : points) out += fmt::format("{}{:.1f},{:.1f}", out.empty() ? "" : " ", p.x, p.y);
    return out;
}

// The reverse of pointsText. A piece that does not hold two numbers is passed over, and an empty
// text gives no points, which the guide takes as no line to trace.
std::vector<gfx::Point> readPoints(std::string_view text) {
    std::vector<gfx::Point> out;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) {
        float x = 0, y = 0;
        if (std::sscanf(pair.c_str(), "%f,%f", &x, &y) == 2) out.push_back({x, y});
    }
    return out;
}

// ---- The guide ----

constexpr double SEGMENT_S = 0.45, REST_S = 0.7, FADE_S = 0.225;
constexpr float FINGER_ALPHA = 0.9f, FINGER_PX = 96 * 0.7f;
constexpr float RIBBON_SEGMENTS = 1.6f, RIBBON_PX = 16;
constexpr int RIBBON_PIECES = 12;
constexpr float CUT_GROW_PX = 6, CUT_RADIUS_PX = 14, DIM_ALPHA = 0.55f;

// The sizes and alphas of the drawn way that come from the stylesheet; the other measures of the
// guide are the constants above.
struct GuideTuning {
    float pathAlpha, pathWidth, startRadius, stopRadius, endRadius;
};

// The values fill GuideTuning by position, so their order here must match the order of its fields.
GuideTuning guideTuning() {
    css::TokenReader sheet("coach_guide.css", embeddedFile("coach_guide.css").value_or(""), ".coach-guide");
    return {static_cast<float>(sheet.n("path-alpha")), static_cast<float>(sheet.n("path-width-px")),
            static_cast<float>(sheet.n("start-radius-px")), static_cast<float>(sheet.n("stop-radius-px")),
            static_cast<float>(sheet.n("end-radius-px"))};
}

gfx::Rgb colour(std::string_view token) { return static_cast<gfx::Rgb>(css::token(token)); }

// Where the finger stands after `s` segments of the way.
gfx::Point alongPath(const std::vector<gfx::Point>& points, float s) {
    // Needs at least two points, since size() - 2 would wrap round with fewer; drawPath returns
    // early in that case.
    s = std::clamp(s, 0.0f, static_cast<float>(points.size() - 1));
    // Holds the index on the last segment when s reaches the end. With 4 points and s = 3, i is 2
    // and f is 1, which lands exactly on the last point instead of reading past it.
    std::size_t i = std::min(static_cast<std::size_t>(s), points.size() - 2);
    float f = s - static_cast<float>(i);
    return {points[i].x + (points[i + 1].x - points[i].x) * f, points[i].y + (points[i + 1].y - points[i].y) * f};
}

// Draws the dimming, the ring, the way and the finger over the screen. Each draw looks up the
// target and the guide's own place again, so the art follows when either moves. The dimming and
// the way are redrawn only when their shape changes, the ring and the ribbon on every draw.
class Guide final : public engine::Element {
public:
    Guide(engine::ElementInput& in, double t) : el_(&in.el), size_(in.size), t_(t), calm_(in.reducedMotion), tuning_(guideTuning()) {
        // A missing property, or one that is not text, counts as empty: no step, no target, no
        // path.
        const Value* step = in.props.find("step");
        step_ = step && step->isText() ? step->text() : std::string();
        const Value* target = in.props.find("target");
        target_ = target && target->isText() ? target->text() : std::string();
        const Value* dim = in.props.find("dim");
        dim_ = dim && dim->truthy();
        const Value* path = in.props.find("path");
        path_ = readPoints(path && path->isText() ? path->text() : std::string());
        gfx::Node& art = in.el.add<gfx::Node>();
        dimArt_ = &art.add<gfx::Graphics>();
        dimArt_->setLabel("coach-dim");
        ringArt_ = &art.add<gfx::Graphics>();
        ringArt_->setLabel("coach-ring");
        pathArt_ = &art.add<gfx::Graphics>();
        pathArt_->setLabel("coach-path");
        ribbonArt_ = &art.add<gfx::Graphics>();
        ribbonArt_->setLabel("coach-ribbon");
        // The finger is made only when there is a way to run and a picture for it. Otherwise
        // finger_ stays null, which is why it is tested before each use.
        if (path_.size() >= 2 && in.options.texture) {
            if (auto picture = in.options.texture("ui-finger")) {
                finger_ = &art.add<gfx::Sprite>(*picture);
                finger_->setLabel("coach-finger");
                // Sets which point of the picture sits on the line: 8% across and 6% down from its
                // top left corner.
                finger_->setAnchor({0.08f, 0.06f});
                finger_->setSize(gfx::Size{FINGER_PX, FINGER_PX});
            }
        }
        // Draws at the time handed in, so that a rebuilt guide shows the right moment before its
        // first tick.
        draw();
    }

    bool tick(double dt) override {
        // With reduced motion the clock stands still, but drawing goes on so that the cut-out and
        // ring still follow their target.
        if (!calm_) t_ += dt;
        draw();
        return true;
    }
    // The ring pulses and the finger moves for as long as the step shows.
    bool moving() const override { return !calm_; }
    // Read by makeGuide, which hands the time on to the guide that replaces this one.
    double elapsed() const { return t_; }
    const std::string& step() const { return step_; }

private:
    // The design space is the stage root's own: the guide's box sits somewhere in it.
    gfx::Point origin() const { return el_->transformTo(&el_->root()).apply({0, 0}); }

    // The target's box in the guide's own coordinates. It is empty when the step names no target,
    // the mark is not found, or its box has no area; then the dimming has no hole and no ring is
    // drawn.
    std::optional<gfx::Rect> targetBox() const {
        if (target_.empty()) return std::nullopt;
        std::optional<engine::MarkBox> mark = engine::findMark(target_);
        if (!mark || mark->w <= 0 || mark->h <= 0) return std::nullopt;
        gfx::Point o = origin();
        return gfx::Rect{mark->x - o.x, mark->y - o.y, mark->w, mark->h};
    }

    void draw() {
        // Looked up once per draw, so the cut-out and the ring are placed from the same box.
        std::optional<gfx::Rect> box = targetBox();
        drawDim(box);
        drawRing(box);
        drawPath();
    }

    void drawDim(const std::optional<gfx::Rect>& box) {
        // The flag is needed beside the box: on the first draw a step without a target would match
        // the empty dimBox_ and never be dimmed.
        if (drawnDim_ && dimBox_ == box) return;
        drawnDim_ = true;
        dimBox_ = box;
        dimArt_->clear();
        if (!dim_) return;
        // Past the guide's box, so the safe-area edges are dimmed too.
        float m = 400, left = -m, top = -m, right = size_.width + m, bottom = size_.height + m;
        gfx::Fill ink{colour("--ink"), DIM_ALPHA};
        if (!box) {
            dimArt_->rect(left, top, right - left, bottom - top).fill(ink);
            return;
        }
        // Bands of rectangles round the cut-out, its corners rounded by strips.
        gfx::Rect cut{box->x - CUT_GROW_PX, box->y - CUT_GROW_PX, box->w + 2 * CUT_GROW_PX, box->h + 2 * CUT_GROW_PX};
        // The radius is held to half the shorter side, so the corners cannot run into each other.
        // A cut-out 20 wide and 60 high gets 10 instead of 14.
        float r = std::min({CUT_RADIUS_PX, cut.w / 2, cut.h / 2});
        // The bands above and below run the full width, those at the sides only the height of the
        // cut-out, so the four meet without overlapping.
        dimArt_->rect(left, top, right - left, cut.y - top);
        dimArt_->rect(left, cut.y + cut.h, right - left, bottom - cut.y - cut.h);
        dimArt_->rect(left, cut.y, cut.x - left, cut.h);
        dimArt_->rect(cut.x + cut.w, cut.y, right - cut.x - cut.w, cut.h);
        constexpr int STRIPS = 7;
        float strip = r / STRIPS;
        for (int i = 0; i < STRIPS; ++i) {
            // Each strip takes the circle's edge at its own middle height. With r = 14 the strips
            // are 2 high: the first has dy = 13 and an inset of about 8.8, the last dy = 1 and
            // almost none.
            float dy = r - strip * (static_cast<float>(i) + 0.5f);  // from the corner's centre
            float inset = r - std::sqrt(std::max(0.0f, r * r - dy * dy));
            float y = strip * static_cast<float>(i);
            // The same strip serves the upper and the lower corners, counted inward from either
            // edge. Inside this loop `top` is the strip's own and hides the outer one.
            for (float top : {cut.y + y, cut.y + cut.h - y - strip}) {
                dimArt_->rect(cut.x, top, inset, strip);
                dimArt_->rect(cut.x + cut.w - inset, top, inset, strip);
            }
        }
        // One fill for all the rectangles added since the clear.
        dimArt_->fill(ink);
    }

    void drawRing(const std::optional<gfx::Rect>& box) {
        ringArt_->clear();
        if (!box) return;
        // Swings between 0 and 1 about once a second, as 6 radians a second make a turn in roughly
        // 1.05 s. Reduced motion holds it at 1, the ring's widest and brightest.
        float p = calm_ ? 1.0f : static_cast<float>(0.5 + 0.5 * std::sin(6 * t_));
        // Goes from 6 + 2 = 8 px to 6 + 5 = 11 px out from the target, so the line stays centred
        // outside the cut-out, which grows by 6.
        float grow = CUT_GROW_PX + (2 + 3 * p);
        ringArt_->roundRect(box->x - grow, box->y - grow, box->w + 2 * grow, box->h + 2 * grow, CUT_RADIUS_PX + (2 + 3 * p))
            .stroke({4, colour("--gold"), 0.6f + 0.4f * p});
    }

    void drawPath() {
        if (path_.size() < 2) {
            if (finger_) finger_->setVisible(false);
            return;
        }
        gfx::Point o = origin();
        std::vector<gfx::Point> points;
        // The path is in the design space and the art is drawn in the guide's box, so the guide's
        // origin is taken off each point.
        for (const gfx::Point& p : path_) points.push_back({p.x - o.x, p.y - o.y});
        // pathShown_ starts empty, so the first pass draws the way; after that it is redrawn only
        // if the points moved.
        if (points != pathShown_) drawWay(points);
        pathShown_ = points;

        // The finger runs the way segment by segment, then rests at the end, fading out.
        float segments = static_cast<float>(points.size() - 1);
        // Five points make 4 segments: 1.8 s of running and 0.7 s of rest, so the round starts
        // over every 2.5 s.
        double moving = segments * SEGMENT_S, at = std::fmod(t_, moving + REST_S);
        // During the rest this stays at the last segment's end. Reduced motion leaves the finger
        // at the start of the way.
        float s = calm_ ? 0 : static_cast<float>(std::min(at / SEGMENT_S, static_cast<double>(segments)));
        float alpha = FINGER_ALPHA;
        // The fade takes 0.225 s of the 0.7 s rest, and the finger stays hidden for what is left
        // before the next round.
        if (!calm_ && at >= moving) alpha = static_cast<float>(FINGER_ALPHA * std::max(0.0, 1 - (at - moving) / FADE_S));
        // Cleared even when no ribbon follows, or the last one would stay on screen after the
        // finger has faded.
        ribbonArt_->clear();
        if (!calm_ && alpha > 0) drawRibbon(points, s, alpha);
        if (finger_) {
            gfx::Point p = alongPath(points, s);
            finger_->setPosition(p);
            finger_->setAlpha(alpha);
            finger_->setVisible(alpha > 0);
        }
    }

    // The way to swipe: a gold line through the slots' centres, dots at its start and stops, a ring at its end.
    void drawWay(const std::vector<gfx::Point>& points) {
        pathArt_->clear();
        gfx::Rgb gold = colour("--gold");
        pathArt_->moveTo(points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) pathArt_->lineTo(points[i].x, points[i].y);
        pathArt_->stroke({tuning_.pathWidth, gold, tuning_.pathAlpha, gfx::LineJoin::Round, gfx::LineCap::Round});
        pathArt_->circle(points[0].x, points[0].y, tuning_.startRadius).fill({gold, 0.7f});
        // Skips the first and last points, which have marks of their own. A way of two points has
        // no stops.
        for (std::size_t i = 1; i + 1 < points.size(); ++i) pathArt_->circle(points[i].x, points[i].y, tuning_.stopRadius).fill({gold, 0.7f});
        pathArt_->circle(points.back().x, points.back().y, tuning_.endRadius).stroke({tuning_.pathWidth / 2, gold, 0.8f});
    }

    // The ribbon behind the finger: the last stretch of the way, widening and brightening toward it.
    void drawRibbon(const std::vector<gfx::Point>& points, float s, float alpha) {
        // Reaches back 1.6 segments but not past the start, so the ribbon grows from nothing at
        // the beginning of each round.
        float from = std::max(0.0f, s - RIBBON_SEGMENTS), piece = (s - from) / RIBBON_PIECES;
        if (piece <= 0) return;
        gfx::Rgb light = colour("--text");
        for (int i = 0; i < RIBBON_PIECES; ++i) {
            // Runs from 0 at the tail to 1 at the finger, which takes the width from 6.4 to 16 px.
            float k = static_cast<float>(i) / (RIBBON_PIECES - 1);
            gfx::Point a = alongPath(points, from + piece * static_cast<float>(i));
            gfx::Point b = alongPath(points, from + piece * static_cast<float>(i + 1));
            ribbonArt_->moveTo(a.x, a.y).lineTo(b.x, b.y);
            // Every piece is stroked by itself because its width and alpha differ from its
            // neighbour's. The finger's alpha is part of the product, so the ribbon fades along
            // with it.
            ribbonArt_->stroke({RIBBON_PX * (0.4f + 0.6f * k), light, alpha * FINGER_ALPHA * (0.1f + 0.9f * k), gfx::LineJoin::Round,
                              gfx::LineCap::Round});
        }
    }

    gfx::Node* el_;
    gfx::Size size_;
    double t_;
    bool calm_;
    GuideTuning tuning_;
    std::string step_, target_;
    bool dim_ = false;
    // In the design space as read from the property, while pathShown_ holds the same points in the
    // guide's own coordinates.
    std::vector<gfx::Point> path_;
    gfx::Graphics* dimArt_ = nullptr;
    bool drawnDim_ = false;
    std::optional<gfx::Rect> dimBox_;
    gfx::Graphics* ringArt_ = nullptr;
    gfx::Graphics* pathArt_ = nullptr;
    gfx::Graphics* ribbonArt_ = nullptr;
    std::vector<gfx::Point> pathShown_;
    gfx::Sprite* finger_ = nullptr;
};

std::unique_ptr<engine::Element> makeGuide(engine::ElementInput& in, engine::Element* previous) {
    // The same step keeps its clock across rebuilds, so the ring and finger do not jump.
    const Value* step = in.props.find("step");
    // Gives null both when there is no previous element and when it is of another type; the clock
    // then starts at 0.
    auto* before = dynamic_cast<Guide*>(previous);
    bool same = before && step && step->isText() && before->step() == step->text();
    return std::make_unique<Guide>(in, same ? before->elapsed() : 0);
}

// Setting this constant is what registers the element, when the program initialises its globals.
// The comma operator drops the call's result and leaves true.
const bool GUIDE_DEFINED = (engine::defineElement("coach-guide", makeGuide), true);

// ---- The card ----

// What a step points at: a HUD mark, or nothing for the middle of the screen.
std::string targetMark(const std::string& mark) {
    // The empty name makes the guide skip the search for a mark, so a step about the middle of the
    // screen dims everything without a hole.
    if (mark == "center") return "";
    if (mark == "charge") return "charge-ring";
    if (mark == "reels") return "machine";
    return "coach-" + mark;
}

engine::Descriptor speechCard(const state::Speech& speech, const content::StepDef& step, const state::GameState& game,
                              const state::ViewState& view, state::Controller& c) {
    // The typed count belongs to one speech. While the view still holds another speech's count,
    // this one starts from 0 instead of showing part of its words at once.
    int typed = view.speech && view.speech->key == speech.key ? static_cast<int>(view.speech->chars) : 0;
    if (game.settings->calm) typed = state::codePoints(speech.text);
    std::string shown = typedPart(speech.text, typed);
    // Comparing bytes is enough here, because the shown text is a beginning of the full one: equal
    // sizes mean that nothing is left to type.
    bool whole = shown.size() == speech.text.size();
    // Over the reels the card keeps short: no guidance row.
    bool guided = !whole && speech.waits && step.mark != "reels";
    // The handler keeps a reference to the controller, which must outlive the descriptor. A speech
    // that does not wait gets an empty value, so a tap on its card has no handler to call.
    Value advance = speech.waits ? Value::handler([&c] { c.advanceSpeech(); }) : Value();
    return engine::use("coach-speech", engine::record({{"key", speech.key},
                                                        {"portrait", "townsfolk-rodeo-clown"},
                                                        {"speaker", "RODEO CLOWN"},
                                                        {"text", speech.text},
                                                        {"shown", shown},
                                                        {"guidance", guided ? "TAP TO SKIP" : ""},
                                                        {"hint", "GO ON"},
                                                        {"actionable", whole && speech.waits},
                                                        {"advance", advance},
                                                        {"next", advance}}));
}

}  // namespace

std::optional<engine::Descriptor> coachScreen(const Context& context, const state::GameState& game, const state::ViewState& view) {
    if (!game.run) return std::nullopt;
    std::optional<int> index = state::coachStep(context.content, game, view);
    std::optional<state::Speech> speech = state::speechFor(context.content, game, view);
    // Both are needed: the index picks the step below and the speech fills the card. If either is
    // missing the coach is not shown.
    if (!index || !speech) return std::nullopt;
    const content::StepDef& step = context.content.steps[static_cast<std::size_t>(*index)];
    const rules::Run& run = *game.run;
    state::Controller& c = context.controller;

    std::string path;
    // Only a step that waits for a swipe gets a path; for the others it stays empty and the guide
    // draws no way and no finger.
    if (step.wait == "line") {
        std::optional<rules::Path> line = scriptedLine(context.content, run);
        // The script comes first; the search through the legal lines runs only when the script has
        // none for this spin and machine.
        if (!line) line = hardestLine(run);
        if (line) path = pointsText(slotCentres(*line, run, view));
    }
    Value advance = speech->waits ? Value::handler([&c] { c.advanceSpeech(); }) : Value();
    // Dimming, catching taps and advancing all hang on speech->waits, so a step that waits for a
    // move in the game leaves the screen clear for it. Skipping the tutorial is offered either
    // way. The speech's key serves as the step, the value makeGuide compares to decide whether the
    // clock runs on.
    return engine::use("coach",
                       engine::record({{"key", "coach"},
                                       {"classes", "mark-" + step.mark},
                                       {"step", speech->key},
                                       {"target", targetMark(step.mark)},
                                       {"dim", speech->waits},
                                       {"path", path},
                                       {"catches", speech->waits},
                                       {"advance", advance},
                                       {"skip", Value::handler([&c] { c.skipTutorial(); })}}),
                       {{"card", {speechCard(*speech, step, game, view, c)}}});
}

}  // namespace screens
