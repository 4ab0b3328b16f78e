// Turning the tree into a frame's draw commands: a walk in drawing order that carries the transform,
// alpha, tint and blend down, brackets masks, filters and cached drawings, and skips what cannot
// show (hidden, unrenderable, fully transparent, or a mask drawn only through its owner).
#include <cmath>

#include "src/gfx/stage.h"

namespace gfx {

// node() decides whether a node shows and combines its state with its parent's, cached() and
// inner() put the brackets round it, and own() emits its draw. Commands are appended to out_ in
// the order the backend must run them.
class DrawListBuilder {
public:
    DrawListBuilder(const Backend& backend, std::vector<DrawCommand>& out) : backend_(backend), out_(out) {}

    struct Carry {
        Matrix world;
        float alpha = 1;
        Rgb tint = WHITE;
        BlendMode blend = BlendMode::Normal;
        // The node whose space the current target is drawn in (a cached node), or none for the screen.
        const Node* space = nullptr;
    };

    void node(const Node& n, const Carry& parent, bool asMask = false) {
        if (!n.visible_ || !n.renderable_) return;
        // A mask is also an ordinary child in the tree. It is passed over when the walk meets it
        // there and drawn only when inner() asks for it as a mask.
        if (n.maskOf_ && !asMask) return;
        Carry c;
        c.world = parent.world * n.localTransform();
        c.alpha = asMask ? 1 : parent.alpha * n.alpha_;
        // Returning here drops the whole subtree, which is right because alphas multiply: no child
        // of a fully transparent node can show.
        if (c.alpha <= 0) return;
        c.tint = asMask ? WHITE : multiplyRgb(parent.tint, n.tint_);
        c.blend = n.blend_ == BlendMode::Inherit ? parent.blend : n.blend_;
        c.space = parent.space;

        if (n.cached_ && !asMask) {
            cached(n, c);
            return;
        }
        inner(n, c);
    }

private:
    void push(CommandKind kind, const Node& n, const Carry& c, Rect bounds = {}) {
        DrawCommand cmd;
        cmd.kind = kind;
        cmd.blend = c.blend;
        cmd.node = &n;
        cmd.world = c.world;
        cmd.alpha = c.alpha;
        cmd.tint = c.tint;
        cmd.bounds = bounds;
        out_.push_back(cmd);
    }

    void cached(const Node& n, const Carry& c) {
        // The node's filters run inside the cached drawing, so its area must include the room they
        // spread into. Empty bounds stay empty.
        Rect bounds = n.localBounds();
        float pad = 0;
        for (const auto& f : n.filters_) pad += f.padding();
        if (pad > 0 && !bounds.empty()) bounds = bounds.grown(pad);
        // Redraws when the node was marked dirty, when the texture epoch has moved on since the
        // last drawing, or when the backend no longer holds it.
        bool redraw = n.cacheDirty_ || n.cacheEpoch_ != textureEpoch() || !backend_.hasCache(n.cacheId_);
        if (redraw) {
            push(CommandKind::BeginCache, n, c, bounds);
            // Starts from a plain Carry, with no transform, tint or fade. Those of the node go
            // with DrawCache alone, so moving or fading it needs no redraw.
            Carry inside;
            inside.space = &n;
            inner(n, inside);
            push(CommandKind::EndCache, n, inside, bounds);
            // Marked as up to date while the list is being built, so the list must then be drawn:
            // the next walk sends only DrawCache if the backend holds the id.
            n.cacheDirty_ = false;
            n.cacheEpoch_ = textureEpoch();
        }
        push(CommandKind::DrawCache, n, c, bounds);
    }

    // The filter bracket encloses the mask bracket, so filters work on the already masked result.
    // The brackets close in the reverse order of opening.
    void inner(const Node& n, const Carry& c) {
        if (!n.filters_.empty()) {
            float pad = 0;
            for (const auto& f : n.filters_) pad += f.padding();
            Rect area = c.world.mapRect(n.localBounds());
            push(CommandKind::BeginFilter, n, c, pad > 0 && !area.empty() ? area.grown(pad) : area);
        }
        if (n.mask_) {
            push(CommandKind::BeginMask, n, c);
            // Only the parent's transform is taken, since node() multiplies in the mask's own. The
            // masked node's world would be wrong for a mask that sits elsewhere in the tree.
            const Node& m = *n.mask_;
            Carry maskCarry;
            maskCarry.space = c.space;
            // The mask is drawn where it stands in the tree, seen from the current target.
            maskCarry.world = m.parent_ ? m.parent_->transformTo(c.space) : Matrix{};
            node(m, maskCarry, true);
            // Sent even when the mask drew nothing, for instance because it is hidden, so that the
            // brackets stay balanced.
            push(CommandKind::BeginMasked, n, c);
        }
        // The node's own drawing comes before its children, which puts them on top of it.
        own(n, c);
        for (const auto& child : n.children_) node(*child, c);
        if (n.mask_) push(CommandKind::EndMask, n, c);
        if (!n.filters_.empty()) push(CommandKind::EndFilter, n, c);
    }

    // Emits at most one command, and none when the node has no content.
    void own(const Node& n, const Carry& c) {
        switch (n.kind_) {
            case NodeKind::Container: return;
            case NodeKind::Sprite: {
                const auto& s = static_cast<const Sprite&>(n);
                if (s.picture().empty()) return;
                if (s.roundPixels()) {
                    // Only this draw's position is rounded, in a copy; scale and rotation stay,
                    // and the children still follow the exact position.
                    Carry rounded = c;
                    rounded.world.tx = std::round(c.world.tx);
                    rounded.world.ty = std::round(c.world.ty);
                    push(CommandKind::Sprite, n, rounded);
                    return;
                }
                push(CommandKind::Sprite, n, c);
                return;
            }
            case NodeKind::NineSlice:
                if (static_cast<const NineSlice&>(n).picture().empty()) return;
                push(CommandKind::NineSlice, n, c);
                return;
            case NodeKind::Text:
                if (static_cast<const Text&>(n).text().empty()) return;
                push(CommandKind::Text, n, c);
                return;
            case NodeKind::BitmapText:
                if (static_cast<const BitmapText&>(n).placements().empty()) return;
                push(CommandKind::BitmapText, n, c);
                return;
            case NodeKind::Graphics:
                if (static_cast<const Graphics&>(n).shapes().empty()) return;
                push(CommandKind::Graphics, n, c);
                return;
        }
    }

    const Backend& backend_;
    std::vector<DrawCommand>& out_;
};

// Appends to out without clearing it. The branch's ancestors are not consulted: base stands for
// their transform, and alpha, tint and blend start out plain.
void buildDrawList(const Node& branch, const Backend& backend, std::vector<DrawCommand>& out, const Matrix& base) {
    DrawListBuilder builder(backend, out);
    DrawListBuilder::Carry carry;
    carry.world = base;
    builder.node(branch, carry);
}

}  // namespace gfx
