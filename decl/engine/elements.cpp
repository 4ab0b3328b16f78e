// The custom elements' registry, and those the engine brings: `mark` (a named place), `meter` (a bar
// from `base` to `value`), `shrine` (the church's picture) and `map-marker` (the rider's spot and route
// arrow). The screens register the ones that read game content (`radar`, `flame`).
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "decl/engine/internal.h"

namespace engine {

namespace {

std::map<std::string, ElementFactory, std::less<>>& factories();

double fraction(const Value& props, std::string_view name) {
    const Value* v = props.find(name);
    if (!v) return 0;
    double n = v->isText() ? std::atof(v->text().c_str()) : v->number();
    return std::isnan(n) ? 0 : std::clamp(n, 0.0, 1.0);
}

class MarkElement final : public Element {
public:
    MarkElement(std::string name, gfx::Node& el) : name_(std::move(name)), el_(&el) {}
    ~MarkElement() override {
        if (!name_.empty()) clearMark(name_, el_);
    }
    void handOver() { name_.clear(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    const gfx::Node* el_;
};

std::unique_ptr<Element> makeMark(ElementInput& in, Element* previous) {
    const Value* name = in.props.find("name");
    std::string text = name ? name->text() : std::string();
    // The rebuilt mark takes the name over: the one it replaces must not forget it on its way out.
    if (auto* before = dynamic_cast<MarkElement*>(previous); before && before->name() == text) before->handOver();
    if (auto* before = dynamic_cast<MarkElement*>(previous); before && before->name() != text) {
        clearMark(before->name(), &in.el);
        before->handOver();
    }
    if (!text.empty()) setMark(text, in.el, in.size);
    return std::make_unique<MarkElement>(std::move(text), in.el);
}

// A bar with rounded ends only where it reaches the meter's ends.
void barPath(gfx::Graphics& g, float x0, float x1, float h, float r, bool roundLeft, bool roundRight) {
    const float pi = 3.14159265f;
    float rl = roundLeft ? r : 0, rr = roundRight ? r : 0;
    g.moveTo(x0 + rl, 0);
    g.lineTo(x1 - rr, 0);
    if (rr > 0) g.arc(x1 - rr, rr, rr, -pi / 2, 0);
    g.lineTo(x1, h - rr);
    if (rr > 0) g.arc(x1 - rr, h - rr, rr, 0, pi / 2);
    g.lineTo(x0 + rl, h);
    if (rl > 0) g.arc(x0 + rl, h - rl, rl, pi / 2, pi);
    g.lineTo(x0, rl);
    if (rl > 0) g.arc(x0 + rl, rl, rl, pi, 3 * pi / 2);
    g.closePath();
}

std::unique_ptr<Element> makeMeter(ElementInput& in, Element*) {
    double value = fraction(in.props, "value"), base = fraction(in.props, "base");
    const Value* hatch = in.props.find("hatch");
    float w = in.size.width, h = in.size.height;
    if (!(value > base) || w <= 0 || h <= 0) return std::make_unique<Element>();
    float x0 = static_cast<float>(base) * w, x1 = static_cast<float>(value) * w;
    float r = std::min({h / 2, 5.0f, (x1 - x0) / 2});
    auto& bar = in.el.add<gfx::Graphics>();
    bar.setLabel("meter");
    // White, so the node's tint colours it.
    barPath(bar, x0, x1, h, r, base <= 0, value >= 1);
    bar.fill({gfx::WHITE});
    if (hatch && hatch->truthy()) {
        auto& stripes = in.el.add<gfx::Graphics>();
        stripes.setLabel("meter-hatch");
        for (float s = x0 - h; s < x1; s += 7) {
            // The stripe runs from (s, h) up to (s + h, 0), clipped to the bar's ends.
            float ua = std::max(0.0f, x0 - s), ub = std::min(h, x1 - s);
            if (ub <= ua) continue;
            stripes.moveTo(s + ua, h - ua).lineTo(s + ub, h - ub);
        }
        stripes.stroke({2, 0x000000, 0.5f});
    }
    return std::make_unique<Element>();
}

double numberOf(const Value& props, std::string_view name) {
    const Value* v = props.find(name);
    if (!v) return 0;
    double n = v->isText() ? std::atof(v->text().c_str()) : v->number();
    return std::isnan(n) ? 0 : n;
}

std::optional<gfx::PictureHandle> pictureOf(const ElementInput& in, std::string_view name) {
    return in.options.texture ? in.options.texture(name) : std::nullopt;
}

// The church's shrine, fitted and centred in the box.
std::unique_ptr<Element> makeShrine(ElementInput& in, Element*) {
    auto picture = pictureOf(in, "ui-shrine");
    if (!picture || picture->size().width <= 0 || picture->size().height <= 0) return std::make_unique<Element>();
    auto& sprite = in.el.add<gfx::Sprite>(*picture);
    sprite.setLabel("shrine");
    sprite.setAnchor({0.5f, 0.5f});
    sprite.setPosition(in.size.width / 2, in.size.height / 2);
    sprite.setScale(std::min(in.size.width / picture->size().width, in.size.height / picture->size().height));
    return std::make_unique<Element>();
}

// The rider's spot on the map (a 48 px mark named `rider` centred on x, y) and, with `arrow`, the
// route arrow pointing from where the rider came.
constexpr float RIDER_PX = 48;

class RiderElement final : public Element {
public:
    explicit RiderElement(gfx::Node& spot) : spot_(&spot) {}
    ~RiderElement() override { clearMark("rider", spot_); }

private:
    const gfx::Node* spot_;
};

std::unique_ptr<Element> makeMapMarker(ElementInput& in, Element*) {
    float x = static_cast<float>(numberOf(in.props, "x")), y = static_cast<float>(numberOf(in.props, "y"));
    auto& spot = in.el.add<gfx::Node>();
    spot.setLabel("rider");
    spot.setPosition(x - RIDER_PX / 2, y - RIDER_PX / 2);
    setMark("rider", spot, {RIDER_PX, RIDER_PX});
    const Value* arrow = in.props.find("arrow");
    if (arrow && arrow->truthy()) {
        if (auto picture = pictureOf(in, "ui-map-route-arrow")) {
            float fx = static_cast<float>(numberOf(in.props, "fromX")), fy = static_cast<float>(numberOf(in.props, "fromY"));
            auto& sprite = in.el.add<gfx::Sprite>(*picture);
            sprite.setLabel("route-arrow");
            sprite.setAnchor({0.5f, 0.5f});
            sprite.setPosition((fx + x) / 2, (fy + y) / 2);
            sprite.setRotation(std::atan2(y - fy, x - fx));
        }
    }
    return std::make_unique<RiderElement>(spot);
}

std::map<std::string, ElementFactory, std::less<>>& factories() {
    static std::map<std::string, ElementFactory, std::less<>> table = {
        {"mark", makeMark},
        {"meter", makeMeter},
        {"shrine", makeShrine},
        {"map-marker", makeMapMarker},
    };
    return table;
}

}  // namespace

void defineElement(std::string type, ElementFactory factory) { factories().insert_or_assign(std::move(type), std::move(factory)); }

bool isElementType(std::string_view type) { return factories().count(type) > 0; }

std::vector<std::string> elementTypes() {
    std::vector<std::string> out;
    for (const auto& [k, v] : factories()) out.push_back(k);
    return out;
}

const ElementFactory* elementFactory(std::string_view type) {
    auto it = factories().find(type);
    return it == factories().end() ? nullptr : &it->second;
}

}  // namespace engine
