// The stage's pointer routing, inside the library (Stage is its public face).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "src/gfx/node.h"

namespace gfx {

class PointerRouter {
public:
    PointerRouter(Stage& stage, Node& root);

    void down(const PointerInput& input);
    void move(const PointerInput& input);
    void up(const PointerInput& input);
    void cancel(const PointerInput& input);

    Node* hit(Point global) const;
    void capture(int pointerId, Node& node);
    void release(int pointerId);
    Node* captured(int pointerId) const;
    Node* hovered(int pointerId) const;
    std::string cursor() const;

private:
    struct Hit {
        Node* target = nullptr;
        bool touched = false;  // some drawing of the branch is under the pointer
    };
    struct Pointer {
        PointerType type = PointerType::Mouse;
        NodeRef captured;
        NodeRef pressed;
        std::vector<NodeRef> hoverPath;  // the hovered target first, then its ancestors
    };

    Hit hitNode(Node& n, Point global, const Matrix& parentWorld) const;
    bool attached(const Node* n) const;
    void call(Node& node, PointerEvent& e, bool anyPhase);
    void dispatch(PointerEventType type, const PointerInput& input, Node* target);
    void hover(Pointer& p, const PointerInput& input, Node* target);
    Node* capturedBy(Pointer& p);
    void finish(const PointerInput& input);

    Stage& stage_;
    Node& root_;
    std::unordered_map<int, Pointer> pointers_;
};

}  // namespace gfx
