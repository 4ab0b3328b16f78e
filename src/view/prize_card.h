// A prize as a card: what it is (made from a subject id: "symbol:<id>:<tier>", a charm or a trophy)
// and how it is drawn, back or face up, picked, focused, with its caption. The prize box opener fans
// these out; the trade's card picker shows them the same way.
//
//   Prize p = prizeOf(content, "symbol:pistol:1");
//   PrizeCard card(parent, measurer);
//   card.show(p);
//   card.draw({.at = {195, 500}, .width = 108, .turn = 1});
#pragma once

#include <string>
#include <string_view>

#include "src/content/content.h"
#include "src/gfx/gfx.h"
#include "src/platform/text.h"

namespace view {

struct Prize {
    std::string help;        // the subject id, for peek and pick
    std::string pic;         // its picture
    gfx::Rgb shine = 0;      // its rim paint
    int rank = 0;            // worth: a trophy 8, a charm its rarity's place, a symbol 2 x tier + (above common)
    std::string rarity;      // a rarity id, or "trophy"
    int rarityOrder = 0;     // its rarity's place in the rarity table (a trophy after them all)
    std::string rarityName;  // in capitals
    std::string name;        // in capitals
    std::string shape;       // the badge shape of a symbol's suit ("round" for a trophy)
    std::string medal;       // "medal-<suit>", "medal-trophy", or empty for a charm
    std::string tag;         // a charm's tag line
    int tier = 0;            // a symbol's tier
    bool climax = false;     // comes forward and trembles whatever its rarity
    bool charm() const { return medal.empty(); }
    bool upgraded() const { return tier > 0; }
};

// Throws std::invalid_argument "no prize "<id>"" for an id no lookup knows.
Prize prizeOf(const content::Content& content, std::string_view id);

// How a card stands this frame.
struct CardPose {
    gfx::Point at;
    float width = 108;       // P: the card is P x 128/96 high
    float angle = 0;         // radians
    float scale = 1;
    float turn = 0;          // 0 back up, 1 face up; its width narrows to nothing at 0.5
    float alpha = 1;
    float brightness = 1;    // 0.45 for a card stepped aside for a climax
    float aura = 0;          // extra aura (a climax's rises to 1)
    float rays = 0;          // the rays after a climax
    float raysAngle = 0;
    float flash = 0;         // the white flash as it turns
    float picked = 0;        // the outline and glow: 0 off, else its breathing level
    bool check = false;      // the picked card's check badge
    bool focus = false;      // keyboard focus brackets
    bool caption = false;    // the name and rarity under it
    float captionPx = 13;
    float shimmer = -1;      // the shimmer band's place across the face (0..1), below 0 none
};

class PrizeCard {
public:
    PrizeCard(gfx::Node& parent, const platform::TextMeasurer& measurer);
    ~PrizeCard();
    PrizeCard(const PrizeCard&) = delete;
    PrizeCard& operator=(const PrizeCard&) = delete;

    void show(const Prize& prize);
    void draw(const CardPose& pose);
    const Prize& prize() const { return prize_; }
    // Whether a point of the parent's space falls on the card as last drawn.
    bool hit(gfx::Point p) const;
    // The lowest point of the card as last drawn, its caption included, in its parent's space.
    float bottom() const;
    gfx::Node& node() { return *root_; }
    const CardPose& pose() const { return last_; }

private:
    gfx::Node* root_ = nullptr;
    gfx::Graphics* behind_ = nullptr;  // aura, rays, picked glow
    gfx::Node* body_ = nullptr;        // scaled across as the card turns
    gfx::Sprite* back_ = nullptr;
    gfx::Sprite* face_ = nullptr;
    gfx::Sprite* frame_ = nullptr;
    gfx::Sprite* ring_ = nullptr;
    gfx::Sprite* tagArt_ = nullptr;
    gfx::Sprite* medal_ = nullptr;
    gfx::Sprite* picture_ = nullptr;
    gfx::Graphics* over_ = nullptr;    // upgraded border and star, shimmer, flash, outline, check, focus
    gfx::Text* name_ = nullptr;
    gfx::Text* rarity_ = nullptr;
    Prize prize_;
    bool ringed_ = false;  // the shape's ring shows round the medal
    CardPose last_;
};

}  // namespace view
