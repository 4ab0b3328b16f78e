// The title scene: the street at dusk composed in the title art's 390 x 844 frame and placed as a
// whole (its wings filling wide windows, the town on the horizon about 56% down the screen), with the
// sun's glow, drifting clouds, the casino's stuttering neon and its lightning, a shade and two soft
// corner shadows, the horse bobbing at the foot of the screen, dust motes, and in front of it all the
// arch with the wordmark. It draws only while the screen is the title, and holds still (its clock
// paused, nothing redrawn but for a new window size) while the wanted wall or past runs cover it.
//
//   TitleScene title(renderer, [&] { return TitleFacts{screenIsTitle, wallOrRunsOpen}; });
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/gfx/gfx.h"
#include "src/view/renderer.h"
#include "src/view/title_wordmark.h"

namespace view {

// The title.css tuning sheet compiled in.
std::string_view titleSheetText();

struct TitleCloud {
    std::string picture;
    float y = 0, scale = 1, speed = 0, startX = 0;
};

// The numbers of title.css.
struct TitleLook {
    float spanWidth, leftWingX, rightWingX, townX, townY, townShare, townW, townH;
    float sunX, sunY, sunSize, sunAlpha;
    gfx::Rgb sunColour;
    float neonX, neonY, neonW, neonH, neonAlpha, neonStutter;
    gfx::Rgb neonColour;
    float boltCycleS, boltTop, boltFoot, boltReach, flashY, flashW, flashH, flashFall;
    gfx::Rgb boltColour, boltCore;
    float cloudWrapLeft, cloudWrapRight;
    std::vector<TitleCloud> clouds;
    float shadeFrom, shadeAlpha, cornerAlpha, cornerW, cornerH;
    gfx::Rgb shadeColour, cornerColour;
    float horseWidth, horseShare, horseBobS;
    int motes;
    gfx::Rgb moteColour;
    float moteSpeed;
    float archY;
    float laterArtAfterS;

    // Reads title.css; a missing or unreadable number throws css::Error naming it.
    static TitleLook read(std::string_view sheetText);
};

// Where the title frame goes in the full design area A: its scale, its left edge and its top.
struct TitleFit {
    float scale = 1, x = 0, top = 0;
    bool operator==(const TitleFit&) const = default;
};
TitleFit titleFit(const TitleLook& look, gfx::Rect area, float designHeight);

// A cloud's left edge at title time T: drifting right, and once wholly past the right wrap it comes
// back in from the left one.
float cloudLeft(const TitleLook& look, const TitleCloud& cloud, float width, double t);

// The lightning over the casino at title time T (frame coordinates).
struct TitleBolt {
    long cycle = 0;
    bool visible = false;
    std::vector<gfx::Point> points;  // seven, top to foot
    double flash = 0;                // the flash behind it
};
TitleBolt titleBolt(const TitleLook& look, double t);

// What the title scene needs of the stores.
struct TitleFacts {
    bool shown = false;  // the screen is the title
    bool held = false;   // the wanted wall or past runs is over it
};

class TitleScene {
public:
    TitleScene(Renderer& renderer, std::function<TitleFacts()> facts);
    ~TitleScene();
    TitleScene(const TitleScene&) = delete;
    TitleScene& operator=(const TitleScene&) = delete;

    double clock() const { return t_; }
    // Frames in which the scene moved something, for the quiet title's test.
    long framesAnimated() const { return animated_; }

private:
    bool frame(double step);
    void fit(gfx::Rect area, float designHeight);
    void animate();

    Renderer& renderer_;
    std::function<TitleFacts()> facts_;
    TitleLook look_;
    std::unique_ptr<TitleWordmark> wordmark_;

    gfx::Node* back_ = nullptr;   // backdrop layer: the whole scene behind the screens
    gfx::Node* frame_ = nullptr;  // the 390 x 844 frame, scaled and placed
    gfx::Node* front_ = nullptr;  // ui layer, under the screens: the arch and the wordmark
    gfx::Node* town_ = nullptr;
    gfx::Node* sun_ = nullptr;
    gfx::Node* neon_ = nullptr;
    gfx::Node* flash_ = nullptr;
    gfx::Graphics* bolt_ = nullptr;
    gfx::Graphics* shade_ = nullptr;
    std::array<gfx::Node*, 2> corners_{};
    gfx::Sprite* horse_ = nullptr;
    std::vector<gfx::Sprite*> clouds_;
    std::vector<gfx::Graphics*> motes_;

    std::optional<gfx::Rect> area_;
    float designWidth_ = 390, designHeight_ = 844;
    TitleFit fit_;
    long boltCycle_ = -1;
    bool boltDrawn_ = false;
    double t_ = 0;
    long animated_ = 0;
    bool laterArtAsked_ = false;
    std::function<void()> stopFrames_;
};

}  // namespace view
