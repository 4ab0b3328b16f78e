// How one scene change looks, as the scene-change sheet (scenes.css) writes it: the sheet read and
// checked once at start, a change resolved for its two scenes, and the arithmetic every change runs
// on (the progress of a phase with its easing and pause, the points and the reach of a hole).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decl/css/css.h"
#include "src/gfx/geometry.h"

namespace view {

// The seven scenes, in the order the sheet's messages and checks go through them.
inline constexpr std::array<std::string_view, 7> SCENE_NAMES = {"title",  "gunslinger", "church", "prizes",
                                                                "map",    "place",      "fight"};

enum class OutKind { cut, fade, iris, zoom, dissolve, slide };
enum class InKind { cut, fade, iris };
enum class SlideTo { left, right, up, down };
enum class MusicMove { crossfade, dark };

// Where a change centres: the middle, a mark of the screens, or shares of the design space.
struct ChangePoint {
    std::string mark;  // empty: not a mark
    double x = 0.5, y = 0.5;
    friend bool operator==(const ChangePoint&, const ChangePoint&) = default;
};

// One side of a change (the old scene going, or the new one coming).
struct ChangeSide {
    double seconds = 0;
    css::Easing ease;
    std::string easeText;
    ChangePoint at;
    double pauseS = 0;
    double pauseAt = 0.8;
    // The held aperture: a share of full size, or the size of a mark.
    double pauseShare = 0.5;
    std::string pauseMark;
    // "circle", or the picture whose outline is the hole.
    std::string shape = "circle";
};

struct ChangeSettings {
    std::string from, to;
    OutKind out = OutKind::fade;
    ChangeSide outSide;
    double holdS = 0.05;
    InKind in = InKind::fade;
    ChangeSide inSide;
    gfx::Rgb colour = 0x1c1a19;
    double shapeCorePx = 0;
    double zoom = 1.5, zoomFront = 2.5;
    SlideTo slide = SlideTo::left;
    double snapshotRes = 1;
    MusicMove music = MusicMove::crossfade;
    double musicOutS = 0, musicInS = 0;
};

// The sheet as written: selector to its custom properties.
class SceneChangeSheet {
public:
    // Reads and checks the sheet: every rule must be one of the change rules, every property one the
    // sheet knows, and every change between two scenes must resolve. Throws content::ContentError
    // with every problem, one per line ("scenes.css: --out for title → map is "wipe"; one of ...").
    explicit SceneChangeSheet(std::string_view text);
    // The game's own sheet (scenes.css, compiled in).
    static const SceneChangeSheet& shipped();

    // The change from one scene to another. With reduced motion, a quick fade out and in with no hold
    // and no pauses. Throws content::ContentError for a bad value (the sheet's check catches them first).
    ChangeSettings resolve(std::string_view from, std::string_view to, bool calm = false) const;

private:
    css::Variables merged(std::string_view from, std::string_view to) const;
    std::map<std::string, css::Variables, std::less<>> rules_;
};

// The text of scenes.css, compiled into the program.
std::string_view sceneChangeSheetText();

// Where a phase of a change stands `t` seconds in, 0..1 (for an iris: how far the hole has closed on
// the way out, or opened on the way in). With a pause the motion stops at `held` for `pause`
// seconds after `at` of it; `held` is the progress during the pause.
struct PhaseMotion {
    double seconds = 0;
    const css::Easing* ease = nullptr;  // null: linear
    double pauseS = 0;
    double pauseAt = 0.8;
    double held = 0.5;
};
double phaseProgress(const PhaseMotion& motion, double t);
// How long the phase lasts, its pause included.
inline double phaseLength(const PhaseMotion& motion) { return motion.seconds + motion.pauseS; }

// The distance from a point to the farthest corner of the area: a hole of aperture a has radius a x reach.
double reachFrom(gfx::Point point, gfx::Rect area);

}  // namespace view
