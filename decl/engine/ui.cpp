// The engine instance: compiling its sources, rendering descriptors into live nodes, and the frame
// step that restyles, lays out and paints only what changed.
#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

namespace {

// The static's initialiser runs once per process, however many instances are made, and the lookup
// of "tint" skips the definition if the table already has it.
void ensureEngineProps() {
    // The engine's drawing properties join the table once, before any sheet is compiled.
    static const bool defined = [] {
        if (css::PROPS.index("tint") < 0) css::defineEngineProps();
        return true;
    }();
    (void)defined;
}

// Stands in for a node that has not been styled yet. The static keeps the style alive, so the
// returned reference stays good.
const css::Style& fallbackStyle() {
    static const css::StyleRef style = css::initialStyle();
    return *style;
}

}  // namespace

// The property must be a real index into the table: a negative one, as a failed lookup gives,
// would turn into a huge number in the cast.
const css::Value& sv(const css::Style& style, int property) { return style[static_cast<std::size_t>(property)]; }

// An entry may hold a value that is not a handler, so a filled list alone proves nothing.
bool UiNode::hasHandlers() const {
    return std::any_of(handlers.begin(), handlers.end(), [](const Value& v) { return v.isHandler(); });
}

const css::Style& UiNode::shown() const { return css.shown ? *css.shown : fallbackStyle(); }

// Looks at this node alone; a hidden ancestor does not make it false.
bool UiNode::visibleStyle() const { return sv(shown(), css::prop::DISPLAY).word != "none"; }

Ui::Impl::Impl(gfx::Node& layer, Options o) : options(std::move(o)) {
    // Checked before the layer is touched, so a refused construction leaves the stage as it was.
    if (!options.measurer) throw Error("createUi: no text measurer; pass options.measurer (platform::openTextMeasurer())");
    ensureEngineProps();
    box = &layer.add<gfx::Node>();
    box->setLabel("ui");
    // The destructor asks this reference whether the node still exists, since the stage may be
    // gone by then.
    boxRef = box->ref();
    // Every gesture starts afresh: what swallowed the last tap does not swallow the next.
    box->on(gfx::PointerEventType::Down, [this](gfx::PointerEvent&) { swallowTap = false; }, gfx::Phase::Capture);
    config = YGConfigNew();
    // Boxes stay in fractional design px: the stage's scale decides the screen pixels.
    YGConfigSetPointScaleFactor(config, 0);
}

Ui::Impl::~Impl() {
    // The layer may have gone first (the stage torn down before the screens): then so has our drawing.
    bool drawn = boxRef.get() != nullptr;
    if (root) {
        if (drawn) {
            // The tree leaves root before it is destroyed, so root already reads as empty while
            // destroy runs.
            std::unique_ptr<UiNode> gone = std::move(root);
            destroy(gone);
        } else {
            std::vector<UiNode*> stack{root.get()};
            while (!stack.empty()) {
                UiNode* n = stack.back();
                stack.pop_back();
                // With the stage gone there is no drawing left to remove. The elements are let go
                // first, while the tree is still whole, and the nodes after them.
                n->element.reset();
                for (auto& c : n->children) stack.push_back(c.get());
            }
            root.reset();
        }
    }
    // Yoga nodes refer to the config they were made with, so they must go before it does.
    freeYoga();
    YGConfigFree(config);
    if (drawn && box->parent()) box->parent()->destroyChild(*box);
}

// The qualified name matters: unqualified, it would find this member again and recurse without
// end.
ViewportInfo Ui::Impl::currentViewport() const { return options.viewport ? options.viewport() : engine::currentViewport(); }

void Ui::Impl::compile(const kdl::Document& docs, std::string_view text) {
    // All parsing and checking works on locals, and the members are set only once it has passed. A
    // source that throws therefore leaves the running documents and sheet in place, which reload
    // depends on.
    Documents compiled = compileDocuments(docs);
    css::Variables vars = options.variables ? options.variables() : css::Variables{};
    float touch = currentViewport().touch;
    vars["--touch-size"] = fmt::format("{}px", touch);
    css::SheetRef compiledSheet = css::compileSheet(text, vars);
    checkSheetTypes(*compiledSheet);
    documents = std::move(compiled);
    sheet = std::move(compiledSheet);
    sheetText = std::string(text);
    // Stored without the added --touch-size, because tick compares this with the bare result of
    // options.variables(). With the extra entry the next tick would see a change and compile the
    // sheet again.
    variables = options.variables ? options.variables() : css::Variables{};
    compiledTouch = touch;
}

// Walks up to the root and then reads the chain backwards, so the path runs from the outside in. A
// panel with own classes a and b reads "panel.a.b"; one with none and the key k reads "panel.k".
std::string Ui::Impl::pathOf(const UiNode& node) const {
    std::vector<const UiNode*> chain;
    for (const UiNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string out = rootPrefab;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const UiNode& n = **it;
        std::string part = n.type;
        if (n.own.empty()) part += "." + n.key;
        for (const auto& c : n.own) part += "." + c;
        out += " / " + part;
    }
    return out;
}

void Ui::Impl::logLine(std::initializer_list<std::string_view> words) const {
    if (!options.log) return;
    std::string joined;
    for (auto w : words) {
        if (!joined.empty()) joined += " - ";
        // toupper is undefined for negative values, so the character passes through unsigned char
        // first.
        for (char c : w) joined += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Only the part within the second is kept, as the whole seconds come from t. gmtime_r gives
    // UTC, which the Z in the line promises; the GAME time is the sum of all dt, so a clock of 1.5
    // prints 1500.0ms.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    options.log(fmt::format("UI - {} - {:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z - GAME {:.1f}ms", joined, tm.tm_year + 1900,
                            tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms, clock * 1000));
}

// ---------------------------------------------------------------------------------------------------
// Styling

void Ui::Impl::restyleBranch(UiNode& node) {
    // The chain runs from the node itself up to the root. Parents are restyled before their
    // children, so the parent's computed style read below is already the new one.
    std::vector<css::NodeView> chain;
    for (const UiNode* n = &node; n; n = n->parent) chain.push_back(css::NodeView{n->type, n->classes});
    css::RestyleInput in;
    in.sheet = sheet.get();
    in.chain = chain;
    in.parent = node.parent && node.parent->css.computed ? node.parent->css.computed.get() : nullptr;
    in.parentStyle = node.parent ? node.parent->css.computed : nullptr;
    in.inlineStyle = node.style;
    // Building the path costs a walk to the root, so only nodes with an inline style pay for it.
    std::string where = node.style.empty() ? std::string() : pathOf(node);
    in.where = where;
    in.reducedMotion = reducedMotion();
    bool first = !node.styled;
    // The log lines compare counts before and after, so one transition ending as another begins
    // leaves no line.
    std::size_t animsBefore = node.css.anims.size(), tweensBefore = node.css.tweens.size();
    css::restyle(node.css, in);
    if (options.log) {
        if (node.css.tweens.size() > tweensBefore) logLine({"transition started", node.key});
        else if (node.css.tweens.size() < tweensBefore) logLine({"transition cancelled", node.key});
    }
    if (node.replayQueued) {
        // Animations of a node styled for the first time are at their start anyway, so the request
        // is just cleared.
        if (!first) {
            // A changed replay restarts the branch's animations from their start.
            std::vector<UiNode*> stack{&node};
            while (!stack.empty()) {
                UiNode* n = stack.back();
                stack.pop_back();
                css::replay(n->css);
                for (auto& c : n->children) stack.push_back(c.get());
            }
            logLine({"replay", node.key});
        }
        node.replayQueued = false;
    }
    if (node.css.anims.size() > animsBefore) logLine({"animation started", node.key});
    node.styled = true;
    // Clearing the mark tells tick that this node needs no restyle of its own, even if it still
    // stands in the queue.
    node.queued = false;
    // advanceBranch skips nodes without this flag, and would then miss whatever the new style
    // started.
    node.motion = true;
    node.paintDirty = true;
    ++work.restyled;
    for (auto& child : node.children) restyleBranch(*child);
}

// The flag covers the whole branch: it is set while the node or something below it moves, so a
// still branch costs one test. layoutNeeded is only ever raised here, which keeps what the caller
// already found.
void Ui::Impl::advanceBranch(UiNode& node, double dt, bool& layoutNeeded) {
    if (!node.motion) return;
    if (!node.css.tweens.empty() || !node.css.anims.empty()) {
        bool wasBusy = options.log && css::busy(node.css);
        std::size_t tweens = node.css.tweens.size();
        css::advance(node.css, *sheet, dt);
        if (options.log && node.css.tweens.size() < tweens) logLine({"transition ended", node.key});
        if (wasBusy && !css::busy(node.css) && !node.css.anims.empty()) logLine({"animation ended", node.key});
    }
    // Comparing the pointers first spares the property comparison while the style is unchanged.
    if (node.css.shown.get() != node.yogaStyle && css::needsLayout(node.yogaStyleRef.get(), node.css.shown.get()))
        layoutNeeded = true;
    if (!node.yogaStyleRef) layoutNeeded = true;
    bool moving = css::moving(node.css);
    if (node.element && node.element->tick(dt)) node.paintDirty = true;
    if (node.element && node.element->moving()) moving = true;
    for (auto& child : node.children) {
        advanceBranch(*child, dt, layoutNeeded);
        moving = moving || child->motion;
    }
    // Set after the children have advanced, so motion deep in the tree keeps each ancestor open
    // for the next frame.
    node.motion = moving;
}

// ---------------------------------------------------------------------------------------------------
// The frame step

void Ui::tick(double dt) {
    // The order matters: input and scrolling move first, then styles are renewed, time advances,
    // and layout, paint and culling work from the result. An idle frame stops after the scroll
    // step.
    Impl& m = *impl_;
    bool rm = m.reducedMotion();
    // The first tick has nothing to compare with and only records the setting. A later change
    // touches every node, because restyle takes it as input.
    if (m.reduced && *m.reduced != rm) m.fullRestyle = true;
    m.reduced = rm;
    m.clock += dt;
    m.stepInput(dt);

    ViewportInfo vp = m.currentViewport();
    css::Variables vars = m.options.variables ? m.options.variables() : css::Variables{};
    if (vp.touch != m.compiledTouch || vars != m.variables) {
        css::Variables all = vars;
        all["--touch-size"] = fmt::format("{}px", vp.touch);
        m.sheet = css::compileSheet(m.sheetText, all);
        checkSheetTypes(*m.sheet);
        m.variables = vars;
        m.compiledTouch = vp.touch;
        m.fullRestyle = true;
    }
    bool vpChanged = !m.viewportKnown || vp.width != m.viewport.width || vp.height != m.viewport.height || vp.bleed != m.viewport.bleed;
    m.viewport = vp;
    m.viewportKnown = true;
    // With nothing on screen the sheet and viewport are still kept current, ready for the next
    // render.
    if (!m.root) return;

    bool scrolled = false;
    std::vector<UiNode*> scrollers;
    std::vector<UiNode*> stack{m.root.get()};
    while (!stack.empty()) {
        UiNode* n = stack.back();
        stack.pop_back();
        if (n->scroll) scrollers.push_back(n);
        for (auto& c : n->children)
            if (c->container()) stack.push_back(c.get());
    }
    // stepScroll stands to the left of the || so that every container is stepped. The other way
    // round, the first one to move would keep the rest from advancing.
    for (UiNode* s : scrollers) scrolled = m.stepScroll(*s, dt) || scrolled;

    if (m.queue.empty() && !m.root->motion && !scrolled && !vpChanged && m.laidOut && !m.fullRestyle && !m.needLayout)
        return;

    if (m.fullRestyle) {
        m.restyleBranch(*m.root);
        m.queue.clear();
    } else {
        // The queue is emptied before the loop, so nodes queued during a restyle wait for the next
        // frame and do not disturb the iteration.
        auto queued = std::move(m.queue);
        m.queue.clear();
        for (UiNode* n : queued) {
            if (!n->queued) continue;  // restyled with an ancestor's branch already
            bool ancestorQueued = false;
            // A queued ancestor restyles its whole branch, this node included, so doing it here
            // would be double work. This holds whichever of the two comes first in the queue.
            for (UiNode* a = n->parent; a; a = a->parent) ancestorQueued = ancestorQueued || a->queued;
            if (ancestorQueued) continue;
            m.restyleBranch(*n);
            // Without the flag on each ancestor, advanceBranch would stop above the restyled node.
            for (UiNode* a = n->parent; a; a = a->parent) a->motion = true;
        }
    }

    bool layoutNeeded = m.needLayout || m.fullRestyle || vpChanged || !m.laidOut || m.treeChanged;
    m.advanceBranch(*m.root, dt, layoutNeeded);
    // Cleared only now, because layoutNeeded above still had to read it.
    m.fullRestyle = false;
    if (layoutNeeded) {
        m.layout();
        ++m.work.layouts;
    }
    m.paint(*m.root, layoutNeeded || scrolled, nullptr, {0, 0});
    if (layoutNeeded || scrolled || m.root->motion) {
        ViewportInfo v = m.viewport;
        m.cull(*m.root, gfx::Rect{0, 0, v.width, v.height}, {0, 0});
    }
    m.needLayout = false;
}

// ---------------------------------------------------------------------------------------------------
// The public face

Ui::Ui(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet, Options options)
    : impl_(std::make_unique<Impl>(layer, std::move(options))) {
    // A source that does not compile throws out of the constructor, and the Impl already built
    // takes its node off the layer again.
    impl_->compile(documents, sheet);
}

Ui::~Ui() = default;

void Ui::render(const Descriptor* descriptor) {
    Impl& m = *impl_;
    if (!descriptor) {
        if (m.root) {
            m.destroy(m.root);
            m.logLine({"hidden", m.rootPrefab});
        }
        // With no last descriptor, a reload does not bring a hidden screen back.
        m.last.reset();
        m.laidOut = false;
        return;
    }
    auto instances = instantiate(m.documents, *descriptor);
    if (instances.empty())
        throw Error(fmt::format("use('{}'): prefab \"{}\" is empty; give it an element", descriptor->prefab, descriptor->prefab));
    Instance& top = instances.front();
    bool shownBefore = m.root != nullptr;
    // Type and key together are the root's identity. If either differs the tree is built anew, and
    // scroll offsets and running animations go with the old one.
    if (m.root && (m.root->type != top.type || m.root->key != top.key)) m.destroy(m.root);
    m.rootPrefab = descriptor->prefab;
    if (m.root) m.update(*m.root, top, false);
    else m.createNode(top, nullptr, *m.box, 0);
    // Reached only when the render succeeded, so a descriptor that throws is not what reload shows
    // next.
    m.last = *descriptor;
    m.box->setVisible(true);
    if (!shownBefore) m.logLine({"shown", descriptor->prefab});
}

// Walks the whole tree and also counts held or releasing input, while looping reads just the
// root's flag, which advanceBranch keeps for the whole tree.
bool Ui::busy() const {
    const Impl& m = *impl_;
    if (m.hold || !m.releasing.empty()) return true;
    if (!m.root) return false;
    std::vector<const UiNode*> stack{m.root.get()};
    while (!stack.empty()) {
        const UiNode* n = stack.back();
        stack.pop_back();
        if (css::busy(n->css)) return true;
        if (n->element && n->element->moving()) return true;
        if (n->scroll && (n->scroll->dragging || n->scroll->goal || n->scroll->glide || n->scroll->v != 0)) return true;
        for (auto& c : n->children) stack.push_back(c.get());
    }
    return false;
}

bool Ui::looping() const {
    const Impl& m = *impl_;
    return m.root && m.root->motion;
}

std::optional<std::string> Ui::reload(const kdl::Document& documents, std::string_view sheet) {
    Impl& m = *impl_;
    try {
        m.compile(documents, sheet);
    } catch (const std::exception& e) {
        if (m.options.log) m.options.log(e.what());
        return std::string(e.what());
    }
    // Live nodes carry styles from the old sheet, and a render alone would not renew them all.
    m.fullRestyle = true;
    if (m.last) {
        // A copy, because render writes m.last and still reads its descriptor afterwards.
        Descriptor d = *m.last;
        render(&d);
    }
    return std::nullopt;
}

gfx::Node& Ui::container() { return *impl_->box; }
bool Ui::shown() const { return impl_->root != nullptr; }
const Ui::Work& Ui::work() const { return impl_->work; }

std::unique_ptr<Ui> createUi(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet, Options options) {
    return std::make_unique<Ui>(layer, documents, sheet, std::move(options));
}

}  // namespace engine
