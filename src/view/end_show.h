// The end card's drawn show: sparks, coins, confetti and dust thrown from the card's marks as its
// moments land, a flash and a jolt of the screen, and, while a won card rests, a glint across its
// plaque now and then. The plan (what is thrown when, and at which mark) comes with the card; this
// scene only plays it on the frame clock, over the screens, and draws nothing once nothing moves.
//
//   EndShowScene show({renderer, [&] { return facts; }, [&] { return plan; }, markBox});
//   show.storesChanged();  // on every change of either store
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/gfx.h"
#include "src/view/machine_fx.h"
#include "src/view/renderer.h"

namespace view {

enum class EndFxKind : std::uint8_t { Sparks, Coins, Confetti, Dust, Flash, Jolt, Glint };
std::string_view endFxName(EndFxKind kind);

// One effect of the show: at `at` seconds after the card came up, `count` bits thrown from the mark
// (none: the whole screen), or a flash of that brightness, a jolt of that many px, a glint.
struct EndFx {
    double at = 0;
    EndFxKind kind = EndFxKind::Sparks;
    std::string mark;
    int count = 0;
    double amount = 0;
    friend bool operator==(const EndFx&, const EndFx&) = default;
};

// What the scene needs of the stores.
struct EndShowFacts {
    bool playing = false;  // a card just come up plays its show
    bool resting = false;  // a won card shown whole: the plaque glints now and then
    bool calm = false;     // reduced motion: nothing is thrown, flashed, jolted or glinted
    double glintEvery = 5;
    friend bool operator==(const EndShowFacts&, const EndShowFacts&) = default;
};

struct EndShowParts {
    Renderer& renderer;
    std::function<EndShowFacts()> facts;
    std::function<std::vector<EndFx>()> plan;  // read as a show starts
    std::function<std::optional<gfx::Rect>(std::string_view)> mark;
};

// A bit in flight: a spark, a coin, a scrap of confetti or a puff of dust.
struct EndBit {
    EndFxKind kind = EndFxKind::Sparks;
    gfx::Point at, velocity;
    float size = 4, grow = 0, gravity = 0, sway = 0;
    float spin = 0, turn = 0;  // radians, and radians a second
    double age = 0, life = 1;
    gfx::Rgb colour = 0xffffff;
};

class EndShowScene {
public:
    explicit EndShowScene(EndShowParts parts);
    ~EndShowScene();
    EndShowScene(const EndShowScene&) = delete;
    EndShowScene& operator=(const EndShowScene&) = delete;

    void storesChanged();

    // For tests and the page's look: the bits in flight, the flash's brightness, the screen's jolt.
    std::size_t bitsInFlight() const { return bits_.size(); }
    double flash() const { return flash_; }
    double jolt() const { return jolt_.offset; }
    long glints() const { return glints_; }
    bool moving() const;

private:
    bool frame(double step);
    void fire(const EndFx& fx);
    void throwBits(const EndFx& fx, gfx::Rect from);
    void draw();
    gfx::Rect screen() const;
    void ensureNodes();

    EndShowParts parts_;
    EndShowFacts facts_;
    std::vector<EndFx> plan_;
    std::size_t next_ = 0;
    double t_ = 0;
    double restT_ = 0;
    std::vector<EndBit> bits_;
    double flash_ = 0, flashFrom_ = 0;
    Jolt jolt_;
    std::optional<gfx::Rect> glintOn_;
    double glintAge_ = -1;
    long glints_ = 0;
    ViewRandom random_{20250};
    gfx::Node* root_ = nullptr;
    gfx::Graphics* bitsDrawn_ = nullptr;
    gfx::Graphics* glow_ = nullptr;
    bool drawnEmpty_ = true;
    std::function<void()> stopFrames_;
};

}  // namespace view
