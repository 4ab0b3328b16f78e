// The scene changer: when the scene rule names a new scene, the old one is caught as a picture and
// played out (faded, shut by an iris, zoomed past, dissolved or slid away), the screen holds covered
// in the change's colour while the new scene gets ready, and the new scene is played in, all as the
// scene-change sheet says. The music is told at each hand-off point.
//
//   SceneDirector scenes({renderer, SceneChangeSheet::shipped(), &music, changing, prepare, mark});
//   scenes.sceneIs("fight", calm);   // on every store change
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/gfx/gfx.h"
#include "src/view/pictures.h"
#include "src/view/renderer.h"
#include "src/view/scene_change.h"

namespace view {

// What the music does as the scenes change (the music engine implements it; every part does nothing
// by default).
class SceneMusic {
public:
    virtual ~SceneMusic() = default;
    // A change is being decided: the mood waits until it is.
    virtual void freeze(bool frozen) {}
    // A dark change takes the music out over that many seconds...
    virtual void takeOut(double seconds) {}
    // ...and brings it back in once the new scene is shown (or at once for a crossfade).
    virtual void bringIn(double seconds) {}
    // The new scene is fully shown: the hold "hush" is let go over the music-in time.
    virtual void releaseHush(double seconds) {}
};

enum class ChangePhase { none, out, hold, in };
std::string_view changePhaseName(ChangePhase phase);

struct SceneDirectorParts {
    Renderer& renderer;
    const SceneChangeSheet& sheet;
    SceneMusic* music = nullptr;
    // A change under way holds the screens' drawing pass (the controller's sceneChanging).
    std::function<void(bool)> changing;
    // Gets the new scene ready while the screen is covered (its art loaded, the screens drawn); calls
    // back with whether it worked.
    std::function<void(const std::string& scene, std::function<void(bool)> done)> prepare;
    // A mark's box in design px, when it is shown.
    std::function<std::optional<gfx::Rect>(std::string_view)> mark;
    // The new scene is fully shown, its change ended (the church's entrance starts here).
    std::function<void(const std::string& scene)> shown = {};
};

class SceneDirector {
public:
    explicit SceneDirector(SceneDirectorParts parts, std::string first = "title");
    ~SceneDirector();
    SceneDirector(const SceneDirector&) = delete;
    SceneDirector& operator=(const SceneDirector&) = delete;

    // On every store change: the scene the rule gives, and whether motion is reduced.
    void sceneIs(const std::string& scene, bool calm);
    // The graphics context was lost: a change under way ends at once on the store's scene.
    void contextLost(const std::string& storeScene);

    const std::string& current() const { return current_; }
    const std::string& previous() const { return previous_; }
    ChangePhase phase() const { return change_ ? change_->phase : ChangePhase::none; }
    // The new scene cannot be seen yet: speech, cards and scene animations wait.
    bool isCovered() const;
    bool liveIris() const { return change_ && change_->live; }
    bool irisPaused() const;
    const ChangeSettings* settings() const { return change_ ? &change_->s : nullptr; }
    int changesEnded() const { return ended_; }
    int changesInterrupted() const { return interrupted_; }

private:
    struct Change {
        ChangeSettings s;
        ChangePhase phase = ChangePhase::out;
        double t = 0;
        bool coveredFrameDrawn = false;
        bool mustPrepare = false;
        bool prepared = true;
        bool preparing = false;
        bool live = false;
        int epoch = 0;
        gfx::Point outAt, inAt;
        double outHeld = 0.5, inHeld = 0.5;
    };
    struct Pending {
        std::string to;
        bool calm = false;
        bool retarget = false;
        bool live = false;
        bool mustPrepare = false;
        bool pictured = false;
    };

    bool frame(double step);
    void decide();
    void begin(const Pending& p);
    void advance(double step);
    void enterHold();
    void enterIn();
    void finish();
    void fullyShown(const ChangeSettings& s);
    void prepareNow(std::function<void(bool)> done);
    void placeCover(bool belowFx);
    void rendererFollows();
    void dropCover();
    void draw();

    bool capture(bool zoom, double res);
    void showCover(bool plainColour);
    gfx::Rect area() const;
    gfx::Point pointOf(const ChangePoint& p) const;
    double heldAperture(const ChangeSide& side, gfx::Point at, bool out) const;
    PhaseMotion motion(const ChangeSide& side, bool out) const;

    SceneDirectorParts parts_;
    std::string current_, previous_;
    std::optional<Change> change_;
    std::optional<Pending> pending_;
    bool musicOut_ = false;
    int epoch_ = 0;
    int ended_ = 0, interrupted_ = 0;

    // The cover: the old scene's picture, the front picture (zoom), the colour with its hole, the hole's
    // picture.
    gfx::Node* cover_ = nullptr;
    gfx::Sprite* back_ = nullptr;
    gfx::Sprite* front_ = nullptr;
    gfx::Graphics* colour_ = nullptr;
    // A picture-shaped hole: the picture masks the colour out where it is drawn.
    gfx::Sprite* hole_ = nullptr;
    platform::GpuTexture backTexture_ = 0, frontTexture_ = 0;
    bool pictured_ = false;
    std::function<void()> stopFrames_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace view
