// The music of the game: the player over the sound engine, following the stores.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/audio/music_mood.h"
#include "src/content/content.h"
#include "src/state/state.h"
#include "src/state/view_store.h"

namespace app {

struct Game;

// What the mood rule reads of the stores.
audio::MoodFacts moodFacts(const content::Content& content, const state::GameState& game, const state::ViewState& view);

// The holds a fight's turns put on the music: the hush before the killing shot (or the bust), and the
// bonus intro's cut. The reveal's own timeline says when each falls; a reveal cut short brings on what
// it had not reached yet. The hush lifts when a free spin follows (quickly), when the fight view goes
// (at once), on the end screens (the ordinary fade) or once the next scene is fully shown (the scene
// change lifts it); the bonus intro once the round is set up, after its set piece has had its say.
class FightHolds {
public:
    using Hold = std::function<void(std::string_view name, bool on, double fadeIn, std::optional<double> fadeOut)>;
    using After = std::function<void(double seconds, std::function<void()> then)>;
    using Said = std::function<double(std::string_view sound)>;  // when a sound's words end, seconds

    FightHolds(Hold hold, After after, Said said) : hold_(std::move(hold)), after_(std::move(after)), said_(std::move(said)) {}
    void follow(const state::GameState& game, const state::ViewState& view);

    bool hushed() const { return hushed_; }
    bool bonusHeld() const { return bonusHeld_; }

private:
    void revealStarted(const rules::Run& run, const state::Settings& settings);
    void revealEnded(const rules::Run& run, const state::ViewState& view);
    void hush();
    void cutForBonus();
    void releaseHush(double fadeIn);
    void releaseBonus(double fadeIn);

    Hold hold_;
    After after_;
    Said said_;
    bool revealing_ = false, hushed_ = false, bonusHeld_ = false, endShown_ = false;
    bool hushDue_ = false, bonusDue_ = false;  // reached by the reveal under way, not yet
    int reveal_ = 0, bonus_ = 0;             // which reveal and which bonus release a timer belongs to
    const rules::Events* events_ = nullptr;  // the turn being revealed
};

// When the bonus's music comes back once the round is set up: after its set piece's words, or the
// usual pause when that is shorter; the gold rush at once.
double bonusMusicAfter(std::string_view bonus, const FightHolds::Said& said);

// Creates the music player on the game's sound engine (g.music) and hooks it to the stores: the mood,
// the settings, the press, end-show, hush and bonus-intro holds, the page's visibility. The boot hold
// lifts once the title is up; the scene changes take the music out and bring it back through g.music.
void hookMusic(Game& g);

}  // namespace app
