// The mark registry: named places on the screens (the machine, the purse, the charge ring) that the
// machine, the flying numbers and the tutorial's pointer aim at.
#include <map>

#include "decl/engine/engine.h"

namespace engine {

namespace {

struct Entry {
    gfx::NodeRef el;
    gfx::Size size;
};

std::map<std::string, Entry, std::less<>>& registry() {
    static std::map<std::string, Entry, std::less<>> marks;
    return marks;
}

}  // namespace

void setMark(std::string name, gfx::Node& el, gfx::Size size) { registry().insert_or_assign(std::move(name), Entry{el.ref(), size}); }

void clearMark(std::string_view name, const gfx::Node* el) {
    auto it = registry().find(name);
    if (it == registry().end()) return;
    if (el && it->second.el.get() && it->second.el.get() != el) return;
    registry().erase(it);
}

std::optional<MarkBox> findMark(std::string_view name) {
    auto it = registry().find(name);
    if (it == registry().end()) return std::nullopt;
    gfx::Node* el = it->second.el.get();
    if (!el || !el->shown()) return std::nullopt;
    // The design space is the stage root's own space: the root's scale and offset are the window's.
    gfx::Point at = el->transformTo(&el->root()).apply({0, 0});
    return MarkBox{at.x, at.y, it->second.size.width, it->second.size.height};
}

}  // namespace engine
