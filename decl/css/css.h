// The game's style sheets: a strict subset of CSS with properties of its own, one palette of custom
// properties, transitions and keyframe animations. This header is the whole public face of the
// library: compiling sheet text into an immutable `StyleSheet`, matching rules to a node, resolving a
// node's computed style (inheritance, var(), inline style), stepping its shown style frame by frame,
// the property table `PROPS`, and the palette, look numbers and tuning sheets every view reads.
//
// Units are design px and seconds; colours are 24-bit integers 0xRRGGBB, and "no colour" is -1.
// Programming errors are thrown as `css::Error` with messages "<where>: <what>; <hint>".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace css {

// ---------------------------------------------------------------------------------------------------
// Errors

// Every compile, lookup and parse failure of this library.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "did you mean `<candidate>`?" for the candidate nearest to `word` by edit distance, when it is
// near enough (at most the greater of 2 and a third of the word's length); empty otherwise. Among
// equals the earliest candidate wins. Shared with the screen engine's messages.
std::string suggest(std::string_view word, const std::vector<std::string>& candidates);
// The candidate itself, or empty.
std::string nearest(std::string_view word, const std::vector<std::string>& candidates);

// ---------------------------------------------------------------------------------------------------
// Values

using Color = std::int32_t;
constexpr Color NO_COLOR = -1;

enum class ValueKind {
    Number,   // `auto` is NaN; otherwise the leading decimal number (a unit suffix is ignored)
    Length,   // as Number, but a text ending in `%` stays a percentage
    Colour,   // #rgb or #rrggbb; `none` and `transparent` are NO_COLOR
    Keyword,  // the text as written
    Box,      // one to four numbers, top right bottom left
    Pair,     // one or two numbers
    Angle,    // degrees, kept in radians
    Time,     // seconds, or milliseconds when the text ends in `ms`
};

// One parsed value. Which fields mean something depends on `kind`:
// Number/Length/Angle/Time use n[0]; Pair n[0..1]; Box n[0..3] (top, right, bottom, left);
// Length also `percent`; Colour `color`; Keyword `word`.
struct Value {
    ValueKind kind = ValueKind::Number;
    std::array<double, 4> n{0, 0, 0, 0};
    bool percent = false;
    Color color = NO_COLOR;
    std::string word;

    double number() const { return n[0]; }
    bool isAuto() const;  // a NaN number or length

    static Value ofNumber(double v);
    static Value ofLength(double v, bool percent = false);
    static Value ofColour(Color c);
    static Value ofKeyword(std::string w);
    static Value ofBox(double top, double right, double bottom, double left);
    static Value ofPair(double x, double y);
    static Value ofAngle(double radians);
    static Value ofTime(double seconds);

    // Element-wise, with NaN equal to NaN: "unchanged" for transitions and repainting.
    friend bool operator==(const Value& a, const Value& b);
};

// The parse rules of each kind. Colour fails with "bad colour: <text>".
Value parseValue(ValueKind kind, std::string_view text);

// Interpolation by kind: Number, Angle and Pair linear; Length linear unless either end is auto or
// only one is a percentage (then it switches at half); Colour per channel, rounded, switching at
// half against no colour. Other kinds switch at half.
Value lerpValue(const Value& from, const Value& to, double f);

// ---------------------------------------------------------------------------------------------------
// The property table

// A drawing hook the screen engine fills: run with its node (the engine's own node type) and the
// shown value whenever the node is painted.
using ApplyHook = std::function<void(void* node, const Value& shown)>;
using Parser = std::function<Value(std::string_view text)>;
using Lerp = std::function<Value(const Value& from, const Value& to, double f)>;

struct PropertyDescriptor {
    ValueKind kind = ValueKind::Number;
    Parser parse;                      // empty: parseValue(kind, ...)
    Value initial;
    Lerp lerp;                         // empty: switches at half-way
    bool inherit = false;              // undeclared values come from the parent
    std::vector<std::string> allowed;  // keywords accepted (empty: any text)
    ApplyHook apply;                   // drawing hook, optional
    bool paint = false;                // part of the node's background: a change redraws it
    bool layout = false;               // a change of the shown value needs a new layout

    Value parseText(std::string_view text) const;
    Value interpolate(const Value& from, const Value& to, double f) const;
};

// A descriptor of one of the standard kinds: parse by kind, the kind's interpolation when
// `interpolates`, initial parsed from `initial`.
PropertyDescriptor describe(ValueKind kind, std::string_view initial, bool inherit = false,
                            bool interpolates = true, std::vector<std::string> allowed = {});

class PropertyTable {
public:
    // The index of a property in table order, or -1.
    int index(std::string_view name) const;
    const PropertyDescriptor& operator[](int i) const { return rows_[static_cast<std::size_t>(i)].second; }
    const std::string& name(int i) const { return rows_[static_cast<std::size_t>(i)].first; }
    int size() const { return static_cast<int>(rows_.size()); }
    // Raised by every defineProp: cached resolved styles of an older version are never reused.
    std::uint64_t version() const { return version_; }
    std::vector<std::string> names() const;

    // Adds the property at the end of the table, or replaces the one of that name in its place.
    void define(std::string name, PropertyDescriptor descriptor);

private:
    std::vector<std::pair<std::string, PropertyDescriptor>> rows_;
    std::map<std::string, int, std::less<>> byName_;
    std::uint64_t version_ = 1;
};

// The table itself (safe to call from static initialisers).
PropertyTable& propertyTable();
inline PropertyTable& PROPS = propertyTable();

// Adds or replaces a property and raises the table's version.
void defineProp(std::string name, PropertyDescriptor descriptor);

// The drawing properties the presentation engine adds after `animation` (tint, background-fade,
// ... grayscale), in their order; re-running it replaces them in place. `hooks` gives a property
// its drawing hook by name.
void defineEngineProps(const std::map<std::string, ApplyHook, std::less<>>& hooks = {});

// Indexes of the table's rows, in table order. The engine's rows (TINT on) are valid once
// defineEngineProps has run on a table that held only the standard rows.
namespace prop {
enum : int {
    DISPLAY, POSITION, LEFT, TOP, WIDTH, HEIGHT, MAX_WIDTH, PADDING, GAP, FLEX_DIRECTION,
    JUSTIFY_CONTENT, ALIGN_ITEMS, FLEX_GROW, FLEX_WRAP, FLEX_SHRINK, FLEX_BASIS, OVERFLOW,
    OVERFLOW_CLIP_MARGIN, RENDER_CULL, RENDER_CACHE, SCROLLBAR_COLOR, SCROLLBAR_TRACK_COLOR,
    SCROLL_HOME, SCROLL_REACH, SCROLL_GLIDE, POINTER_EVENTS, HOLD_DELAY, TAP_SOUND,
    BACKGROUND_COLOR, BORDER_COLOR, BORDER_WIDTH, PANEL_ART, IMAGE_SCALE, FONT_FAMILY, FONT_SIZE,
    FONT_WEIGHT, FONT_COLOR, TEXT_ALIGN, TEXT_WRAP, LETTER_SPACING, LINE_HEIGHT, TEXT_RENDER,
    TEXT_STROKE_COLOR, TEXT_STROKE_WIDTH, MARK_STROKE_COLOR, MARK_STROKE_WIDTH, OPACITY, SCALE,
    TRANSLATE, ROTATE, TRANSITION, ANIMATION,
    STANDARD_COUNT,
    TINT = STANDARD_COUNT, BACKGROUND_FADE, BACKGROUND_OPACITY, GLOW_COLOR, GLOW_SIZE, CORNER_RADIUS,
    TEXT_GLOW_COLOR, TEXT_GLOW_SIZE, TEXT_FADE, SILHOUETTE_BAKE, SILHOUETTE, BLUR, SEPIA,
    INK_OUTLINE, GRAYSCALE,
    ENGINE_COUNT,
};
}  // namespace prop

// One parsed value per property, in table order.
using Style = std::vector<Value>;
using StyleRef = std::shared_ptr<const Style>;

// The initial value of every property (the style of a root with nothing declared).
StyleRef initialStyle();

// ---------------------------------------------------------------------------------------------------
// Easings, transitions, animations, glides

struct Easing {
    enum class Kind { Linear, Bezier, StepsStart, StepsEnd };
    Kind kind = Kind::Linear;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;  // Bezier
    int steps = 1;                          // Steps*

    double operator()(double t) const;
};

// `linear`, `ease`, `ease-in`, `ease-out`, `ease-in-out`, `cubic-bezier(x1, y1, x2, y2)`,
// `steps(n[, start|end])`; anything else fails with "unknown easing: <name>".
Easing easing(std::string_view name);
// True for a word the transition and animation lists take as an easing.
bool isEasingWord(std::string_view word);

struct TransitionItem {
    std::string property;  // a property name or `all`
    double duration = 0;
    double delay = 0;
    Easing ease = easing("ease");
};
using TransitionList = std::vector<TransitionItem>;

enum class Fill { None, Forwards, Backwards, Both };

struct AnimationItem {
    std::string name;
    double duration = 0;
    double delay = 0;
    double count = 1;  // infinity for `infinite`
    bool alternate = false;
    Fill fill = Fill::None;
    Easing ease = easing("ease");
};
using AnimationList = std::vector<AnimationItem>;

struct Glide {
    double duration = 0;
    Easing ease = easing("ease");
};

// Each cached by its text for the life of the program. `none` (or an empty text) is an empty list.
std::shared_ptr<const TransitionList> parseTransitions(std::string_view text);
std::shared_ptr<const AnimationList> parseAnimations(std::string_view text);
// `none`, or a duration of 0, is no glide.
std::optional<Glide> parseGlide(std::string_view text);

// Where an animation stands at elapsed time t: the keyframe progress 0..1, or nothing when it
// applies nothing (before its delay without a backwards fill, after its end without a forwards fill).
std::optional<double> animationProgress(const AnimationItem& item, double t);

// ---------------------------------------------------------------------------------------------------
// Style sheets

// Custom properties by name ("--touch-size" -> "44px").
using Variables = std::map<std::string, std::string, std::less<>>;
// Declarations in their written order: property name to value text (after substitution).
using Declarations = std::vector<std::pair<std::string, std::string>>;

// One compound selector: an optional type (empty for none or `*`) and its classes, state classes
// keeping their colon (":pressed", ":hover").
struct Compound {
    std::string type;
    std::vector<std::string> classes;
};

struct Rule {
    std::string sel;              // the selector text
    std::vector<Compound> chain;  // outermost first
    int spec = 0;                 // 10 per class or state class, 1 per type
    Declarations decls;
    int order = 0;                // its place in the sheet
};

struct Keyframe {
    double at = 0;  // 0..1
    Declarations decls;
};

// Each animation name's keyframes parsed per property, built with the sheet (internal to the library).
struct KeyframeTracks;
// The rules by the key of their last compound, so a node is matched against few rules (internal).
struct RuleIndex;

struct StyleSheet {
    std::uint64_t id = 0;                 // unique per compile: the resolved-style caches key on it
    std::vector<Rule> rules;              // sorted by spec, then order
    std::map<std::string, std::vector<Keyframe>, std::less<>> keyframes;  // frames sorted by `at`
    Variables variables;                  // :root's, with the caller's over them

    // Every element type named in a selector (the screen engine checks them against its elements).
    std::vector<std::string> types() const;

    mutable std::shared_ptr<KeyframeTracks> tracks;  // internal
    std::shared_ptr<const RuleIndex> ruleIndex;      // internal; none: every rule is tried
};
using SheetRef = std::shared_ptr<const StyleSheet>;

// Compiles a whole sheet (the shared sheet followed by a screen's, as one text). `variables` are the
// caller's custom properties; they override :root's. Throws css::Error.
SheetRef compileSheet(std::string_view text, const Variables& variables = {});

// What matching sees of one node. Classes include the state classes with their colon.
struct NodeView {
    std::string_view type;
    std::span<const std::string> classes;
};
// The node first, then its parent, and so on up to the root.
using Ancestry = std::span<const NodeView>;

bool matches(const Rule& rule, Ancestry chain);

// The node's computed style without its inline style: the matching rules' declarations merged,
// undeclared and `inherit` values of inherited properties from `parent` (null at the root).
StyleRef resolve(const StyleSheet& sheet, Ancestry chain, const Style* parent);

// A parsed inline style (the node's style= text), cached by its text: property index and value.
using InlineStyle = std::vector<std::pair<int, Value>>;
// `where` is the node's path for messages; unknown properties fail with
// "<where>: unknown property `<name>` in style=; ...".
std::shared_ptr<const InlineStyle> parseInlineStyle(std::string_view text, std::string_view where);

// ---------------------------------------------------------------------------------------------------
// A node's style state, held by the screen engine's node

// A node's own values before inheritance (internal to the library).
struct OwnStyle;

struct Tween {
    int property = 0;
    Value from;
    double t = 0;
    double duration = 0;
    double delay = 0;
    Easing ease;
};

struct RunningAnimation {
    AnimationItem item;
    double t = 0;
};

struct StyleState {
    StyleRef computed;  // null until the first restyle
    StyleRef shown;     // computed with tweens and animations applied; replaced only when it changes
    std::vector<Tween> tweens;
    std::vector<RunningAnimation> anims;

    // The resolved-style cache of this node: reused only for the same sheet, table version and
    // signature (the node's and its ancestors' types and classes).
    struct Cache {
        std::uint64_t sheet = 0;
        std::uint64_t version = 0;
        std::string signature;
        std::shared_ptr<const OwnStyle> own;
        StyleRef parent;           // the parent style the last computed style was made from
        std::string inlineStyle;   // and the inline style text
    } cache;
};

struct RestyleInput {
    const StyleSheet* sheet = nullptr;
    Ancestry chain;                  // the node first
    const Style* parent = nullptr;   // the parent's computed style (with its inline style); null at the root
    std::string_view inlineStyle;    // the node's style= text, maybe empty
    std::string_view where;          // the node's path, for inline-style messages
    bool reducedMotion = false;
    // The parent's computed style as held by the parent's state (preferred over `parent`): an
    // unchanged branch then keeps its style objects, so identity means "unchanged" all the way down.
    StyleRef parentStyle;
};

// Resolves the node's computed style (from its cache when the signature, sheet and table version are
// unchanged), starts transitions for changed values (not on the first restyle), replaces its
// animation list and recomputes its shown style. Children restyle afterwards with this computed
// style as their parent. With reduced motion: no tweens, no animations.
void restyle(StyleState& state, const RestyleInput& input);

// Restarts the node's animations from 0 and drops its transitions (a changed `replay`).
void replay(StyleState& state);

// Advances tweens and animations by dt seconds and recomputes the shown style. Returns true when
// the shown style object changed.
bool advance(StyleState& state, const StyleSheet& sheet, double dt);

// True while a transition runs or an animation will still change the shown style.
bool busy(const StyleState& state);
// True while anything animates (infinite animations included) or a transition runs.
bool moving(const StyleState& state);

// The properties whose shown values differ between two styles (either may be null: every property).
std::vector<int> changedProperties(const Style* before, const Style* after);
// True when any changed property needs a new layout.
bool needsLayout(const Style* before, const Style* after);

// ---------------------------------------------------------------------------------------------------
// The palette, look numbers and tuning sheets

// The shared sheet's text (shared.css), compiled into the program.
std::string_view sharedSheet();

// The tokens of a sheet's first :root block (comments removed, each `--name: value;`, trimmed).
class Palette {
public:
    Palette() = default;
    explicit Palette(std::string_view sheetText);

    // The palette of shared.css, read once.
    static const Palette& shared();

    const Variables& tokens() const { return tokens_; }
    std::optional<std::string_view> value(std::string_view name) const;
    // A colour token: "tokens: no `<name>` in shared.css :root; add it there", or "bad colour: ...".
    Color token(std::string_view name) const;
    // `var(--name)` (spaces trimmed) is token(name); anything else is parsed as a colour.
    Color hue(std::string_view text) const;
    // A size token's leading number, 0 when absent.
    double size(std::string_view name) const;

private:
    Variables tokens_;
};

// Shorthands on the shared palette.
Color token(std::string_view name);
Color hue(std::string_view text);
double sizeToken(std::string_view name);

// The look numbers, in the order the game reads them. Each is read from its token: `REEL_SPIN_S`
// from `--look-reel-spin-s`; its first number.
#define SJ_LOOK_NUMBERS(X)                                                                          \
    X(BACKDROP_HORIZON_TOPPER) X(MAX_PIXEL_RATIO) X(IDLE_FPS) X(REEL_CELL_W_PX) X(REEL_CELL_H_PX)   \
    X(REEL_SYMBOL_PX) X(REEL_GAP_PX) X(CABINET_PAD_PX) X(CABINET_RADIUS_PX) X(BULB_PX) X(BULB_GAP_PX) \
    X(CORNER_PX) X(TOPPER_PX) X(TOPPER_HERD_PX) X(TOPPER_HERD_OVERHANG_PX) X(TOPPER_PURSE_PX)        \
    X(TOPPER_YIELD_PX) X(MACHINE_GAP_PX) X(MACHINE_SPREAD_PX) X(MACHINE_RISE) X(MACHINE_TUCK_PX)    \
    X(REEL_KICK_S) X(REEL_KICK) X(REEL_SPIN_S) X(REEL_STAGGER_S) X(REEL_SYMBOLS) X(TEASE_S)          \
    X(TEASE_SPEED) X(HOLD_TAB_PX) X(HEART_FILL) X(HEART_VEIL) X(BADGE_PX) X(SWIPE_FADE_S) X(PICK_DIM) \
    X(PICK_DIM_RATE) X(LINE_SPEED) X(PACE_SLOW) X(PACE_FAST) X(ACT_STEP_S) X(LINE_SHOT_LAG_S)        \
    X(OUTLAW_STEP_S) X(TOTAL_HOLD_S) X(HUSH_S) X(CELEBRATE_S) X(CELEBRATE_TIER_S)                    \
    X(CELEBRATE_RUSH_CUT) X(BONUS_FINALE_S) X(BONUS_RECEIPT_S) X(BONUS_DISTRIBUTE_S) X(HERD_SPIN_S)  \
    X(HERD_STOP_GAP_S) X(HERD_STOPS_MAX_S) X(HERD_TEASE_S) X(HERD_SETTLE_S) X(HERD_MAX_S)            \
    X(HERD_SPIN_SHAKE) X(HERD_HOLD_S) X(BONUS_CUT_S) X(BONUS_WHIP_S) X(BONUS_DARK_IN_S) X(BONUS_DARK) \
    X(BONUS_VOICE_TAIL_S) X(BONUS_DARK_OUT_S) X(BONUS_MUSIC_AFTER_S) X(BONUS_MUSIC_IN_S)             \
    X(DROP_PINATA_SIZE) X(DROP_PINATA_FALL_S) X(DROP_PINATA_CONFETTI) X(RUSH_PASS_S)                 \
    X(RUSH_PASS_2_AT_S) X(RUSH_SLAM_AT_S) X(RUSH_NUGGET_PX) X(RUSH_SLAM_PX) X(BUFFALO_LEAD_S)        \
    X(JUMP_AFTER_LANDING_S) X(MULT_CLIMB_MAX) X(RUSH_LINE_S) X(BUFFALO_CLEAR_S) X(BUFFALO_ROW_HOLD_S) \
    X(BLAST_TELL_S) X(BLAST_TELL_ALPHA) X(SHATTER_GAP_S) X(TUMBLE_FALL_S) X(TUMBLE_GAP_S) X(TUMBLE_S) \
    X(CHEER_S) X(SHAKE_PX) X(JOLT_PX) X(IDLE_GLINT_MIN_S) X(IDLE_GLINT_MAX_S) X(BULB_REST_S)         \
    X(LINE_SPARK_REST_S) X(FLOAT_STAT_PX) X(FLOAT_ICON_SCALE) X(FLOAT_ICON_GAP_PX) X(RITES_DEAD_S)   \
    X(RITES_DUSK) X(RITES_FLICKER_S) X(RITES_SNUFF_S) X(RITES_IGNITE_S) X(RITES_IGNITE_SHORT_S)      \
    X(RITES_CARD_S) X(RITES_CARD_SHORT_S) X(RITES_STEAM_X) X(RITES_CYL_S) X(RITES_AIM_S)             \
    X(RITES_AIM_MIN_S) X(RITES_SHOT_PAUSE_S) X(RITES_BURN_S) X(RITES_FREEZE_S) X(RITES_SMOKE_S)      \
    X(RITES_SHADOW_S) X(RITES_DIVE_S) X(RITES_LAND_S) X(RITES_PECK_S) X(RITES_TAKEOFF_S)             \
    X(RITES_BUILD_S) X(RITES_BUILD_SHORT_S) X(RITES_VALUE_FIRST_S) X(RITES_VALUE_GAP_S)              \
    X(RITES_FINISH_S) X(RITES_PITCH_STEP) X(FLYOVER_LINGER_S) X(FLYOVER_PAN_S) X(END_TITLE_AT_S)     \
    X(END_STAR_AT_S) X(END_STAR_GAP_S) X(END_STAR_FLY_S) X(END_SCORE_AT_S) X(END_SCORE_AFTER_S)      \
    X(END_LINE_GAP_S) X(END_BEST_AFTER_S) X(END_BADGE_AT_S) X(END_BADGE_GAP_S) X(END_BADGE_S)        \
    X(END_CHEER_AFTER_S) X(END_MUG_AT_S) X(END_MUG_GAP_S) X(END_ENDER_AFTER_S)                       \
    X(END_FX_TITLE_SPARKS) X(END_FX_LINE_SPARKS) X(END_FX_TOTAL_SPARKS) X(END_FX_BADGE_SPARKS)       \
    X(END_FX_COINS) X(END_FX_CONFETTI) X(END_FX_DUST) X(END_FX_FLASH) X(END_FX_JOLT_PX)              \
    X(END_FX_GLINT_S) X(GAUGE_PACING_LINES)

struct LookNumbers {
#define SJ_LOOK_FIELD(name) double name = 0;
    SJ_LOOK_NUMBERS(SJ_LOOK_FIELD)
#undef SJ_LOOK_FIELD

    // The names in reading order.
    static const std::vector<std::string>& names();
    // A look number by name; throws css::Error for a name not in the list.
    double operator[](std::string_view name) const;

    // Reads every look number from the palette. A missing token fails with
    // "look: `<token>` in shared.css :root is missing", one that isn't numbers with
    // "look: `<token>` in shared.css :root is "<value>", not numbers".
    static LookNumbers read(const Palette& palette);
};

// The game's look numbers, read once from the shared palette (throws on a bad sheet).
const LookNumbers& LOOK();

// The token a look number is read from: `REEL_SPIN_S` -> `--look-reel-spin-s`.
std::string lookToken(std::string_view name);

// A tuning sheet read: selector to its custom properties (values trimmed). Blocks need a simple
// selector (letters, digits, `_`, `-` and `.`); a later block of a selector replaces an earlier one.
std::map<std::string, Variables, std::less<>> readTuningSheet(std::string_view text);

// Plays a sound by id at a gain (the audio engine fills it; see setSoundPlayer).
using SoundPlayer = std::function<void(std::string_view id, double gain)>;
// The player TokenReader::sound uses when its reader was given none.
void setSoundPlayer(SoundPlayer player);

// The reader of one selector of one tuning sheet.
class TokenReader {
public:
    TokenReader(std::string sheet, std::string_view text, std::string selector, SoundPlayer player = {});

    const Variables& vars() const { return vars_; }
    // "<sheet>: <name> in <selector> is not a number" (also when absent).
    double n(std::string_view name) const;
    // The value as text, a surrounding pair of double quotes removed; "<sheet>: no <name> in <selector>".
    std::string word(std::string_view name) const;
    // `var(--token)` or a colour; "<sheet>: no <name> in <selector>" when absent.
    Color hue(std::string_view name) const;
    // Plays the named sound at the gain unless the value is absent or `none`.
    void sound(std::string_view name, double gain = 1) const;
    // Re-reads the selector from new text.
    void reload(std::string_view text);

private:
    std::optional<std::string_view> find(std::string_view name) const;

    std::string sheet_;
    std::string selector_;
    Variables vars_;
    SoundPlayer player_;
};

}  // namespace css
