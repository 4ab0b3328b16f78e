// The fight backdrop: the desert street painted behind the machine in two layers, far and near, each
// a centre with a wing either side for wide windows; over them a mute, a haze from the sky down, the
// night falling as the run goes up the Strip, the sun's glow behind the machine and, on big moments,
// a warm flash (`pulse`). Drawn whenever the screen is not the title and the scene is not the map
// (or a fight still runs under the iris into it).
//
//   FightBackdrop backdrop(renderer, [&] { return BackdropFacts{...}; });
//   backdrop.pulse(0.8);
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "src/gfx/gfx.h"
#include "src/view/renderer.h"

namespace view {

// The backdrop.css tuning sheet compiled in.
std::string_view backdropSheetText();

// The numbers of backdrop.css.
struct BackdropLook {
    gfx::Rgb mute, hazeHigh, haze, night, sun;
    float muteAlpha, hazeHighAlpha, hazeMidAt, hazeMidAlpha, hazeFootAlpha, nightAlpha;
    int glowRings;
    float glowAlpha, glowDown, flashAlpha, flashS;

    static BackdropLook read(std::string_view sheetText);
};

// The "battle" scene art: its centre, wings, rows and horizon.
struct BattleArt {
    float width = 390, height = 844, pieceHeight = 422, wing = 600, horizonY = 240;
};

// Where the two paintings go in the full design area A. The near layer is scaled by `scale` both
// ways, its bottom on A's; the far one by `scale` across and `farDown` down, its horizon on `horizon`.
struct BackdropPlace {
    float scale = 1, farDown = 1, horizon = 0;
    float x = 0;                // both layers' left edge of the centre piece
    float nearTop = 0, farTop = 0;
    bool operator==(const BackdropPlace&) const = default;
};
// `topper` is the machine's topper box when it shows: the horizon then sits a share of its height
// below its top.
BackdropPlace backdropPlace(const BattleArt& art, gfx::Rect area, std::optional<gfx::Rect> topper, float topperShare);

// The night's opacity: none at the first outlaw, full at the Devil, only on the run screen.
float nightAlpha(const BackdropLook& look, int beaten, int outlaws, bool onRun);

// What the backdrop needs of the stores and the scene changer.
struct BackdropFacts {
    bool shown = false;
    bool onRun = false;
    int beaten = 0;
    int outlaws = 8;
};

class FightBackdrop {
public:
    FightBackdrop(Renderer& renderer, BattleArt art, std::function<BackdropFacts()> facts);
    ~FightBackdrop();
    FightBackdrop(const FightBackdrop&) = delete;
    FightBackdrop& operator=(const FightBackdrop&) = delete;

    // A warm flash over the street, 0..1: the stronger of it and what is left of the last one.
    void pulse(double strength);
    double flash() const { return flash_; }
    float night() const;

private:
    bool frame(double step);
    void place(gfx::Rect area);
    void drawGlow(gfx::Rect machine);

    Renderer& renderer_;
    BattleArt art_;
    std::function<BackdropFacts()> facts_;
    BackdropLook look_;

    gfx::Node* root_ = nullptr;
    gfx::Node* far_ = nullptr;
    gfx::Node* near_ = nullptr;
    gfx::Graphics* mute_ = nullptr;
    gfx::Graphics* haze_ = nullptr;
    gfx::Graphics* night_ = nullptr;
    gfx::Graphics* glow_ = nullptr;
    gfx::Graphics* flashCover_ = nullptr;

    std::optional<gfx::Rect> area_;
    std::optional<gfx::Rect> machine_;
    std::optional<gfx::Rect> topper_;
    double flash_ = 0;
    std::function<void()> stopFrames_;
};

}  // namespace view
