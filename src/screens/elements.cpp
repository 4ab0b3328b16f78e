/*
 * Draws the radar, the heat flame, the shrine and the map marker as elements of the engine.
 * defineGameElements registers a builder for each; a builder reads the props and the box, adds its
 * nodes to the input's el and returns the element that looks after them. The radar and the flame
 * ease towards their values in tick, and when one is rebuilt the new element starts from what the
 * previous one showed, so a change glides instead of jumping. The shrine stands still, and so does
 * a builder's plain Element when there is nothing to animate.
 */
#include "src/screens/elements.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "decl/css/css.h"
#include "decl/engine/engine.h"
#include "src/gfx/gfx.h"

namespace screens {

namespace {

// The length of an ease and the time between two flicker steps, in the same unit as the dt passed
// to tick.
constexpr double EASE_S = 0.35;
constexpr double FLICKER_S = 0.09;
constexpr float PI = 3.14159265f;

// Fast at first and slow at the end: halfway through the time, 1 - 0.5 cubed gives 0.875 of the
// way. The clamp holds the result between 0 and 1.
double easeOutCubic(double t) { return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3); }

// Accepts a number or a text holding one. A missing prop, a text that doesn't start with a number,
// and an infinity or NaN all come out as 0, so the geometry never sees a value it can't draw.
double numberProp(const engine::Value& props, std::string_view name) {
    const engine::Value* v = props.find(name);
    if (!v) return 0;
    double n = v->isText() ? std::atof(v->text().c_str()) : v->number();
    return std::isfinite(n) ? n : 0;
}

gfx::Rgb colour(std::string_view token) { return static_cast<gfx::Rgb>(css::token(token)); }

// ---- radar ----

class Radar final : public engine::Element {
public:
    // With calm the clock starts at its end, so the first draw already shows the final shape and
    // tick has nothing to do. The shape is kept as a bare pointer and must live as long as the
    // radar.
    Radar(gfx::Graphics& shape, float cx, float cy, float radius, std::array<double, 5> from, std::array<double, 5> to,
          bool calm)
        : shape_(&shape), cx_(cx), cy_(cy), radius_(radius), from_(from), to_(to), t_(calm ? EASE_S : 0) {
        draw();
    }

    // The step that reaches the end still returns true, because it has redrawn; the call after it
    // returns false.
    bool tick(double dt) override {
        if (t_ >= EASE_S) return false;
        t_ = std::min(EASE_S, t_ + dt);
        draw();
        return true;
    }
    bool moving() const override { return t_ < EASE_S; }

    // What the radar shows now, for the one that replaces it to grow from.
    std::array<double, 5> shown() const {
        std::array<double, 5> out{};
        double k = easeOutCubic(t_ / EASE_S);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = from_[i] + (to_[i] - from_[i]) * k;
        return out;
    }

private:
    void draw() {
        auto ratings = shown();
        std::vector<gfx::Point> points;
        for (std::size_t i = 0; i < ratings.size(); ++i) {
            // The first corner points straight up, as y grows downwards, and the others follow
            // clockwise 72 degrees apart.
            float angle = -PI / 2 + static_cast<float>(i) * 2 * PI / static_cast<float>(ratings.size());
            // A rating outside 0 to 1 is held at the centre or on the outer ring, so the shape
            // can't leave the grid.
            float r = radius_ * static_cast<float>(std::clamp(ratings[i], 0.0, 1.0));
            points.push_back({cx_ + r * std::cos(angle), cy_ + r * std::sin(angle)});
        }
        gfx::Rgb gold = colour("--gold");
        shape_->clear();
        shape_->poly(points).fill({gold, 0.24f}).stroke({2, gold, 1, gfx::LineJoin::Round});
    }

    gfx::Graphics* shape_;
    float cx_, cy_, radius_;
    std::array<double, 5> from_, to_;
    double t_;
};

// The corners use the same angles as Radar::draw, so the shape's points fall on the spokes. That
// holds as long as RADAR_AXES has five entries, like the ratings.
void radarGrid(gfx::Graphics& grid, float cx, float cy, float radius) {
    gfx::Rgb gold = colour("--gold");
    auto corner = [&](std::size_t i, float r) {
        float angle = -PI / 2 + static_cast<float>(i) * 2 * PI / static_cast<float>(RADAR_AXES.size());
        return gfx::Point{cx + r * std::cos(angle), cy + r * std::sin(angle)};
    };
    for (float ring : {0.25f, 0.5f, 0.75f, 1.0f}) {
        std::vector<gfx::Point> points;
        for (std::size_t i = 0; i < RADAR_AXES.size(); ++i) points.push_back(corner(i, radius * ring));
        grid.poly(points);
    }
    for (std::size_t i = 0; i < RADAR_AXES.size(); ++i) {
        gfx::Point end = corner(i, radius);
        grid.moveTo(cx, cy).lineTo(end.x, end.y);
    }
    // Rings and spokes are gathered first and stroked together here.
    grid.stroke({1, gold, 0.25f});
}

std::unique_ptr<engine::Element> makeRadar(const content::Content& content, engine::ElementInput& in,
                                           engine::Element* previous) {
    float w = in.size.width, h = in.size.height;
    if (w <= 0 || h <= 0) return std::make_unique<engine::Element>();
    // The 2 taken off leaves room for the outline's stroke. In a box 3 wide that would give -0.5,
    // hence the floor at 0.
    float cx = w / 2, cy = h / 2, radius = std::max(0.0f, std::min(w, h) / 2 - 2);

    auto& grid = in.el.add<gfx::Graphics>();
    grid.setLabel("radar-grid");
    radarGrid(grid, cx, cy, radius);

    const engine::Value* mode = in.props.find("mode");
    auto ratings = radarRatings(content, mode ? mode->text() : std::string());
    // A mode without metrics keeps the empty grid and gets a question mark in its middle, provided
    // there is a measurer to lay out text.
    if (!ratings) {
        if (in.options.measurer) {
            gfx::TextStyle style;
            style.family = "Bungee";
            style.size = std::max(12.0f, radius * 0.6f);
            style.colour = colour("--gold");
            style.align = gfx::TextAlign::Center;
            auto& unknown = in.el.add<gfx::Text>(*in.options.measurer, "?", style);
            unknown.setLabel("radar-unknown");
            unknown.setAnchor({0.5f, 0.5f});
            unknown.setPosition(cx, cy);
        }
        // This is no Radar, so the radar that replaces it finds no earlier figures and grows from
        // the centre.
        return std::make_unique<engine::Element>();
    }
    std::array<double, 5> from{};
    // The cast gives null for no previous element as well as for one of another type. A radar
    // replaced in the middle of its ease hands over the figures it shows at that moment.
    if (auto* before = dynamic_cast<Radar*>(previous)) from = before->shown();
    auto& shape = in.el.add<gfx::Graphics>();
    shape.setLabel("radar-shape");
    return std::make_unique<Radar>(shape, cx, cy, radius, from, *ratings, in.reducedMotion);
}

// ---- flame ----

// The heat flame: a tongue of fire growing with level / max, its tip flickering.
class Flame final : public engine::Element {
public:
    // The number may be null; a flame without one just draws its body. Both nodes must outlive the
    // flame, which keeps bare pointers to them.
    Flame(gfx::Graphics& body, gfx::Text* number, gfx::Size box, double from, double to, bool calm)
        : body_(&body), number_(number), box_(box), from_(from), to_(to), t_(calm ? EASE_S : 0), calm_(calm) {
        draw();
    }

    bool tick(double dt) override {
        bool changed = false;
        if (t_ < EASE_S) {
            t_ = std::min(EASE_S, t_ + dt);
            changed = true;
        }
        // The flicker runs on its own clock, beside the ease, and stops for a calm flame or one at
        // 0.
        if (!calm_ && shownRatio() > 0) {
            flickerClock_ += dt;
            // A long frame catches up on the steps it missed: a dt of 0.2 takes two steps and
            // leaves 0.02 for the next call.
            while (flickerClock_ >= FLICKER_S) {
                flickerClock_ -= FLICKER_S;
                ++flicker_;
                changed = true;
            }
        }
        if (changed) draw();
        return changed;
    }
    // A burning flame never comes to rest unless it is calm, while one that has gone down to 0
    // does once its ease is over.
    bool moving() const override { return t_ < EASE_S || (!calm_ && shownRatio() > 0); }

    double shownRatio() const { return from_ + (to_ - from_) * easeOutCubic(t_ / EASE_S); }

private:
    void draw() {
        double ratio = shownRatio();
        body_->clear();
        if (ratio <= 0) return;
        // A flame of at least a third of the box at level 1 and all of it at the top level.
        float scale = static_cast<float>(0.35 + 0.65 * ratio);
        // In a box 50 wide and 100 high, a ratio of 0.5 gives a scale of 0.675, so the flame is 27
        // wide and 67.5 high before any dip.
        float fullH = box_.height, fullW = box_.width * 0.8f;
        float h = fullH * scale;
        const float w = fullW * scale;
        float cx = box_.width / 2, base = box_.height;
        // Each flicker step leans the tip a little and lets it dip: the same steps always look the same.
        static constexpr float LEAN[] = {0.0f, 0.06f, -0.04f, 0.08f, -0.07f, 0.03f, -0.02f, 0.05f};
        static constexpr float DIP[] = {0.0f, 0.05f, 0.02f, 0.06f, 0.01f, 0.04f, 0.03f, 0.05f};
        // Lean is a share of the flame's width and dip a share of its height, so a small flame
        // sways less than a big one. The remainder by 8 must match the length of both tables.
        float lean = calm_ ? 0 : LEAN[flicker_ % 8] * w;
        if (!calm_) h *= 1 - DIP[flicker_ % 8];
        float tipY = base - h, tipX = cx + lean;
        // The outline goes from the middle of the base up the left side to the tip and back down
        // the right. The lean moves the tip alone, while the dip lowers the whole outline through
        // h.
        body_->moveTo(cx, base)
            .bezierTo(cx - w * 0.62f, base, cx - w * 0.55f, base - h * 0.45f, cx - w * 0.12f, base - h * 0.7f)
            .quadTo(cx - w * 0.1f, tipY + h * 0.12f, tipX, tipY)
            .quadTo(cx + w * 0.25f, base - h * 0.55f, cx + w * 0.3f, base - h * 0.5f)
            .bezierTo(cx + w * 0.6f, base - h * 0.3f, cx + w * 0.55f, base, cx, base)
            .closePath();
        // The gradient is tied to the current tip, so the full range of colours fits into a flame
        // of any height.
        gfx::LinearGradient heat{{cx, base}, {cx, tipY},
                                 {{0, colour("--art-red-dark")}, {0.55f, colour("--art-orange")}, {1, colour("--art-yellow")}}};
        body_->fill(gfx::Fill(heat));
        if (number_) number_->setPosition(cx, base - h * 0.32f);
    }

    gfx::Graphics* body_;
    gfx::Text* number_;
    gfx::Size box_;
    double from_, to_, t_;
    bool calm_;
    double flickerClock_ = 0;
    unsigned flicker_ = 0;
};

std::unique_ptr<engine::Element> makeFlame(engine::ElementInput& in, engine::Element* previous) {
    if (in.size.width <= 0 || in.size.height <= 0) return std::make_unique<engine::Element>();
    double level = numberProp(in.props, "level"), max = numberProp(in.props, "max");
    // A max of 0 or none gives no flame instead of a division by zero. A level above max stops at
    // the full flame, though the number still tells the real level.
    double ratio = max > 0 ? std::clamp(level / max, 0.0, 1.0) : 0;
    double from = 0;
    if (auto* before = dynamic_cast<Flame*>(previous)) from = before->shownRatio();

    auto& body = in.el.add<gfx::Graphics>();
    body.setLabel("flame");
    gfx::Text* number = nullptr;
    // A level of 0 gets no number, so a flame on its way out shrinks without one.
    if (in.options.measurer && level > 0) {
        gfx::TextStyle style;
        style.family = "Bungee";
        style.size = std::max(10.0f, in.size.height * 0.3f);
        style.colour = colour("--text");
        style.strokeColour = colour("--ink");
        style.strokeWidth = 2;
        style.align = gfx::TextAlign::Center;
        number = &in.el.add<gfx::Text>(*in.options.measurer, std::to_string(static_cast<long long>(std::lround(level))), style);
        number->setLabel("flame-level");
        number->setAnchor({0.5f, 0.5f});
    }
    return std::make_unique<Flame>(body, number, in.size, from, ratio, in.reducedMotion);
}

// ---- shrine ----

std::optional<gfx::PictureHandle> pictureOf(const engine::ElementInput& in, std::string_view name) {
    return in.options.texture ? in.options.texture(name) : std::nullopt;
}

// The church's shrine, fitted and centred in the box.
std::unique_ptr<engine::Element> makeShrine(engine::ElementInput& in, engine::Element*) {
    auto picture = pictureOf(in, "ui-shrine");
    // The size check also protects the scale below, which divides by both sides.
    if (!picture || picture->size().width <= 0 || picture->size().height <= 0) return std::make_unique<engine::Element>();
    auto& sprite = in.el.add<gfx::Sprite>(*picture);
    sprite.setLabel("shrine");
    sprite.setAnchor({0.5f, 0.5f});
    sprite.setPosition(in.size.width / 2, in.size.height / 2);
    // The smaller ratio fits the whole picture without stretching it: 200 by 100 in a box of 100
    // by 100 is scaled by 0.5 to 100 by 50.
    sprite.setScale(std::min(in.size.width / picture->size().width, in.size.height / picture->size().height));
    return std::make_unique<engine::Element>();
}

// ---- map marker ----

// The rider's spot on the map (a 48 px mark named `rider` centred on x, y) and, with `arrow`, the
// route arrow pointing from where the rider came.
constexpr float RIDER_PX = 48;

class RiderElement final : public engine::Element {
public:
    explicit RiderElement(gfx::Node& spot) : spot_(&spot) {}
    // The mark lasts as long as this element: makeMapMarker sets it, and it is taken back here for
    // the spot it was set on.
    ~RiderElement() override { engine::clearMark("rider", spot_); }

private:
    const gfx::Node* spot_;
};

std::unique_ptr<engine::Element> makeMapMarker(engine::ElementInput& in, engine::Element*) {
    float x = static_cast<float>(numberProp(in.props, "x")), y = static_cast<float>(numberProp(in.props, "y"));
    auto& spot = in.el.add<gfx::Node>();
    spot.setLabel("rider");
    // A node is placed by its top left corner, so half the mark is taken off: x of 100 puts the
    // spot at 76.
    spot.setPosition(x - RIDER_PX / 2, y - RIDER_PX / 2);
    engine::setMark("rider", spot, {RIDER_PX, RIDER_PX});
    const engine::Value* arrow = in.props.find("arrow");
    if (arrow && arrow->truthy()) {
        if (auto picture = pictureOf(in, "ui-map-route-arrow")) {
            float fx = static_cast<float>(numberProp(in.props, "fromX")), fy = static_cast<float>(numberProp(in.props, "fromY"));
            auto& sprite = in.el.add<gfx::Sprite>(*picture);
            sprite.setLabel("route-arrow");
            sprite.setAnchor({0.5f, 0.5f});
            // The arrow sits halfway along the ride. A missing fromX or fromY counts as 0.
            sprite.setPosition((fx + x) / 2, (fy + y) / 2);
            // The angle is 0 for a ride to the right, so the picture itself has to point right.
            sprite.setRotation(std::atan2(y - fy, x - fx));
        }
    }
    return std::make_unique<RiderElement>(spot);
}

}  // namespace

std::optional<std::array<double, 5>> radarRatings(const content::Content& content, std::string_view bonus) {
    const content::BonusMetricDef* mine = content.bonusMetrics.find(bonus);
    if (!mine) return std::nullopt;
    // The order here decides which corner a figure gets, so it has to agree with RADAR_AXES. A
    // metric without scalability counts as 0 there.
    auto figures = [](const content::BonusMetricDef& m) {
        return std::array<double, 5>{m.volatility, m.attack, m.block, m.coins, m.scalability.value_or(0)};
    };
    std::array<double, 5> largest{};
    for (const content::BonusMetricDef& m : content.bonusMetrics) {
        auto f = figures(m);
        for (std::size_t i = 0; i < f.size(); ++i) largest[i] = std::max(largest[i], f[i]);
    }
    auto out = figures(*mine);
    // Each figure is measured against the largest of its kind among all bonuses: 3 where the best
    // has 4 gives 0.75. A kind in which no bonus has more than 0 stays at 0 rather than dividing
    // by it.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = largest[i] > 0 ? out[i] / largest[i] : 0;
    return out;
}

void defineGameElements(const content::Content& content) {
    // The builder keeps a reference to the content and reads it each time a radar is built, so the
    // content must outlive the registration.
    engine::defineElement("radar", [&content](engine::ElementInput& in, engine::Element* previous) {
        return makeRadar(content, in, previous);
    });
    engine::defineElement("flame", makeFlame);
    engine::defineElement("shrine", makeShrine);
    engine::defineElement("map-marker", makeMapMarker);
}

}  // namespace screens
