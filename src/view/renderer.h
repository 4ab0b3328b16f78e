// The renderer host: one canvas over the game's area with the stage and its six layers, the frame
// clock and its scheduler, the art per scene, context loss and restore, and the graphics rows of the
// diagnostics. Views reach it through the free functions of view.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/gfx/stage.h"
#include "src/gfx/text.h"
#include "src/platform/gl.h"
#include "src/platform/storage.h"
#include "src/platform/text.h"
#include "src/view/art_loader.h"
#include "src/view/bitmap_faces.h"
#include "src/view/frame_clock.h"
#include "src/view/gpu_backend.h"

namespace view {

struct SafeArea {
    float top = 0, right = 0, bottom = 0, left = 0;
};

// What the scheduler and the art need to know of the game's scene.
struct SceneFacts {
    std::string scene = "title";
    bool wallOrRuns = false;    // the wanted-poster wall or the past-runs panel is open
    bool fightWaiting = false;  // a fight waits for a spin or a line, outside a bonus
    bool batterySaver = false;
};

struct RendererOptions {
    float width = 390, height = 844;  // the game's area, CSS px
    SafeArea safe;
    float devicePixelRatio = 1;
    bool coarsePointer = false;
    bool astc = false;
    platform::Rgb clear = 0;
};

class Renderer {
public:
    Renderer(std::unique_ptr<platform::Gpu> gpu, RendererOptions options, platform::storage::Local* storage);
    ~Renderer();

    gfx::Stage& stage() { return stage_; }
    FrameClock& clock() { return clock_; }
    GpuBackend& backend() { return backend_; }
    platform::Gpu& gpu() { return *gpu_; }
    BitmapFaces& faces() { return faces_; }
    const platform::TextMeasurer& measurer() const { return *measurer_; }
    float resolution() const { return resolution_; }
    // The game's area in screen (CSS) px.
    gfx::Size size() const { return {options_.width, options_.height}; }
    DrawState state() const { return state_; }
    long framesDrawn() const { return frames_; }
    // How many times the graphics context was lost: a scene change under way ends at a loss.
    int contextLosses() const { return losses_; }

    // The frame loop of the page drives these.
    void attach(std::unique_ptr<platform::FrameLoop> loop);
    void frame(double nowMs);
    // Draws one frame now, whatever the scheduler says (the first picture at start).
    void drawNow();
    void input();
    void storeChanged() { input(); }
    void visibility(bool hidden);
    void resize(float width, float height);
    void pointer(int type, const gfx::PointerInput& input);

    void setClear(platform::Rgb colour) { backend_.setScreen(resolution_, colour); }
    void setScene(SceneFacts facts);
    const SceneFacts& scene() const { return scene_; }
    bool wide() const;

    // Art per scene: `done` runs once the scene's pages (or those of a newer load) are in.
    using ArtDone = std::function<void(bool ok, const std::string& error)>;
    void loadSceneArt(const std::string& scene, bool wide, bool withShared, ArtDone done);
    void loadLaterArt();
    // On every store change and resize: loads the scene's art when the scene, the shape or the wall
    // changed; a failure shows the retry button.
    void showSceneArt();
    bool artLoading() const;
    // The scene's art failed to load: the retry button shows; pressing it (or the key) loads it again.
    bool retryShown() const;
    void retryArt();
    ArtLoader* art() { return art_.get(); }

    std::vector<std::pair<std::string, std::string>> diagnostics() const;

private:
    void place();
    void reschedule();
    bool playerIdle() const;
    void contextLost();
    void contextRestored();
    void showRetry(bool shown);
    void buildOverlay();

    std::unique_ptr<platform::Gpu> gpu_;
    RendererOptions options_;
    std::unique_ptr<platform::TextMeasurer> measurer_;
    GpuBackend backend_;
    BitmapFaces faces_;
    gfx::Stage stage_;
    FrameClock clock_;
    std::unique_ptr<platform::FrameLoop> loop_;
    std::unique_ptr<ArtLoader> art_;
    float resolution_ = 1;
    FrameCap cap_;

    SceneFacts scene_;
    std::optional<std::string> artKey_;
    std::vector<ArtDone> artWaiting_;
    bool firstArt_ = true;
    bool titleLaterAdded_ = false;

    DrawState state_ = DrawState::active;
    FrameClock::Report last_;
    double lastInputMs_ = 0;
    double lastFrameMs_ = -1;
    std::optional<double> pendingAdvance_;
    bool hidden_ = false;
    long frames_ = 0;
    int losses_ = 0;

    gfx::Node* blocker_ = nullptr;
    gfx::Node* retry_ = nullptr;
    gfx::Graphics* retryPlate_ = nullptr;
    gfx::Text* retryText_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline constexpr const char* RETRY_TEXT = "Unable to load this scene. Tap to retry.";

}  // namespace view
