// A small node tree for the tests: what the screen engine's nodes hold of their style.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decl/css/css.h"

namespace css::testing {

// A node owns its children and points back at its parent without owning it. Moving a node that has
// children would leave their parent pointers behind.
struct Node {
    std::string type;
    std::vector<std::string> classes;
    Node* parent = nullptr;
    std::string style;
    StyleState state;
    std::vector<std::unique_ptr<Node>> children;

    // The returned reference stays good as more children are added, because each child has its own
    // allocation and only the pointers move.
    Node& add(std::string childType, std::vector<std::string> childClasses = {}) {
        children.push_back(std::make_unique<Node>());
        auto& child = *children.back();
        child.type = std::move(childType);
        child.classes = std::move(childClasses);
        child.parent = this;
        return child;
    }

    // Runs from this node up to the root, the node itself first.
    std::vector<NodeView> chain() const {
        std::vector<NodeView> out;
        for (const Node* n = this; n; n = n->parent) out.push_back(NodeView{n->type, n->classes});
        return out;
    }

    // Restyles this node and its branch, parents first.
    void restyleBranch(const StyleSheet& sheet, bool reducedMotion = false) {
        auto views = chain();
        RestyleInput in;
        in.sheet = &sheet;
        in.chain = views;
        // The parent's computed style must already exist, so restyle from the root first; a root
        // passes null.
        in.parentStyle = parent ? parent->state.computed : nullptr;
        in.inlineStyle = style;
        in.where = type;
        in.reducedMotion = reducedMotion;
        restyle(state, in);
        for (auto& c : children) c->restyleBranch(sheet, reducedMotion);
    }

    // Both accessors take a property table index and follow a style pointer, so restyleBranch()
    // must have run before them.
    const Value& shown(int property) const { return (*state.shown)[static_cast<std::size_t>(property)]; }
    const Value& computed(int property) const { return (*state.computed)[static_cast<std::size_t>(property)]; }
};

}  // namespace css::testing
