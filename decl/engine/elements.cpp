// The custom elements' registry, and those the engine brings: `mark` (a named place) and `meter` (a bar
// from `base` to `value`). The screens register the game's own (`radar`, `flame`, `shrine`,
// `map-marker`).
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

std::map<std::string, ElementFactory, std::less<>>& factories() {
    static std::map<std::string, ElementFactory, std::less<>> table = {
        {"mark", makeMark},
        {"meter", makeMeter},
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
