/*
 * Turns the event list of one finished run into a list of timed beats, each carrying what a player
 * of the timeline needs: a moment, a text, a sound, a pitch rate and the cell or step concerned. A
 * cursor walks forward in seconds while the events are read in order; a handler adds beats at the
 * cursor or at a set offset from it, then moves the cursor past them. Some state carries over
 * between events: the acts of the current line, whether their spent symbols have burnt, and
 * whether a wheel was won. Since offset beats can land out of order, the list is sorted by time at
 * the end.
 */
#include "src/view/machine_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "decl/css/css.h"

namespace view {

namespace {

using rules::EventType;

// Names ending in _S are seconds, those ending in _HOLDS multiply the look's totalHoldS, and those
// ending in _STEPS multiply the pace-scaled act step.
constexpr double LINE_START_S = 0.15;
constexpr double SPIN_SETTLE_S = 0.2;
constexpr double BONUS_BLOCK_S = 0.65;
constexpr double BREAK_TAIL_S = 0.3;
constexpr double SHATTER_TO_FALL_S = 0.14;
constexpr double VOLLEY_CALL_STEPS = 1.5, VOLLEY_SHOT_STEPS = 0.7;
constexpr double FURY_HOLDS = 1.5;
constexpr double KILL_HOLDS = 0.6;
constexpr double BUST_HOLDS = 2.4, BUST_AFTER_WHEEL_HOLDS = 1.4;
constexpr double BUST_SHOT_GAP_S = 0.22, BUST_CALL_S = 0.75;
constexpr double WHEEL_WON_S = 1, WHEEL_HOLDS = 1.5;
constexpr double PRACTICE_VOICE_S = 1.2, PRACTICE_TAIL_S = 0.3;
constexpr double RITES_REPEAT_DEAD = 0.6;
constexpr double COIN_FLY_FIRST_S = 0.6, COIN_FLY_EACH_S = 0.07, PAYOUT_GAP_S = 0.35;
constexpr double BONUS_VOICE_S = 1.1;
constexpr double WHOLE_TONE = 1.122462048309373;  // 2^(2/12)
// Caps the pitch climb of successive acts: 0.06 per act up to the sixth, so the rate runs from 1
// to 1.3 and then stays there.
constexpr int STEP_CLIMB_MAX = 5;
constexpr double LAST_BURN_X = 1.6, SHADOW_SHORT_X = 0.6, TAKEOFF_EARLY_X = 0.4, DIVE_EACH_BIRD_S = 0.1;

// Checked against the first event of a run only. A match puts the dark title intro in front, and
// the event itself still goes through event() afterwards.
bool startsBonus(EventType t) {
    switch (t) {
        case EventType::StampedeSpin: case EventType::BuffaloStart: case EventType::HuntStart: case EventType::BlastStart:
        case EventType::SpinStart: case EventType::RushStart: case EventType::DuelStart: case EventType::SkyStart:
        case EventType::DropStart: case EventType::PracticeBonus:
            return true;
        default:
            return false;
    }
}

// The beats of one reveal, laid end to end.
class Builder {
public:
    // Only the act and outlaw steps are divided by the pace, so pace 2 halves them while holds and
    // shatter gaps keep their full length. The pace must not be zero. The run is held by reference
    // and has to outlive the builder.
    Builder(const rules::Run& run, const TimelineFacts& f, const TimelineLook& l)
        : run_(run), f_(f), l_(l), s_(l.actStepS / f.pace), c_(l.outlawStepS / f.pace) {}

    // Meant to be called once per builder: it moves the beats out and leaves the line, burn and
    // wheel state as the last event set them.
    Timeline build() {
        const rules::Events empty;
        const rules::Events& events = run_.events ? *run_.events : empty;
        // The whole list is scanned before any beat is laid, because the starting time depends on
        // whether a line was fired anywhere in it. A fired line starts after a short fixed delay;
        // otherwise the beats wait for the rest of the spin plus its settling time.
        for (const rules::RunEvent& e : events) fired_ = fired_ || e.type == EventType::Fired;
        t_ = fired_ ? LINE_START_S : f_.spinLeft + SPIN_SETTLE_S;
        if (!events.empty() && startsBonus(events.front().type)) bonusIntro(0, events.front());
        for (std::size_t i = 0; i < events.size(); ++i) event(static_cast<int>(i), events[i]);
        // Burning is normally set off by a gore, jackpot or hit. When the run ends without one of
        // these after the last act, the spent symbols burn here, with -1 because no event caused
        // it.
        if (!acts_.empty() && !burnt_) burnSpent(-1);
        Timeline out;
        out.firedLine = fired_;
        // LINE_SPEED comes straight from the shipped look, so a custom TimelineLook passed to the
        // builder does not change it.
        out.speed = fired_ ? css::LOOK().LINE_SPEED * f_.pace : 1;
        beat(BeatKind::End, -1);
        // Shots, landings and payouts are placed ahead of the cursor, so they can stand before
        // earlier beats in the list. The sort must be stable: beats at the same moment keep the
        // order in which they were added.
        std::stable_sort(beats_.begin(), beats_.end(), [](const Beat& a, const Beat& b) { return a.time < b.time; });
        out.beats = std::move(beats_);
        return out;
    }

private:
    // A negative time means "at the cursor". The cursor itself is not moved; callers do that. The
    // returned reference points into the vector, so finish filling it in before adding another
    // beat, which may reallocate the storage.
    Beat& beat(BeatKind kind, int event, double at = -1) {
        Beat b;
        b.time = at < 0 ? t_ : at;
        b.kind = kind;
        b.event = event;
        beats_.push_back(std::move(b));
        return beats_.back();
    }
    Beat& say(BeatKind kind, int event, std::string text, std::string sound = {}, double rate = 1) {
        Beat& b = beat(kind, event);
        b.text = std::move(text);
        b.sound = std::move(sound);
        b.rate = rate;
        return b;
    }

    // Dispatches one event; its index is stored in each beat so the beat can be traced back to its
    // source. Types that fall to the default add no beat and take no time.
    void event(int i, const rules::RunEvent& e) {
        switch (e.type) {
            case EventType::Fired:
                // Kept until the next fired event, since the acts that follow need the path to
                // find the blank cells between them.
                path_ = e.as<rules::FiredFields>().path;
                return;
            case EventType::BonusBlock: say(BeatKind::BonusBlock, i, "BONUS REWARDS USED", "bonus-coin"); t_ += BONUS_BLOCK_S; return;
            case EventType::Braced: say(BeatKind::Braced, i, fmt::format("GUARD {}", e.as<rules::GuardFields>().guard), "guard"); t_ += 2 * s_; return;
            case EventType::Lulled: say(BeatKind::Lulled, i, "LULLED! Zzz…", "doze"); t_ += 2 * s_; return;
            case EventType::Act: act(i, e.as<rules::Act>()); return;
            // The spent symbols must burn before the damage is shown, so afterActs runs first here
            // and for jackpots and hits. It may move the cursor, which say() then reads.
            case EventType::Gore: afterActs(i); say(BeatKind::Gore, i, fmt::format("GORE {}", e.as<rules::GoreFields>().damage), "gunshot").cell = e.as<rules::GoreFields>().slot; t_ += 2 * s_; return;
            case EventType::Jackpot: afterActs(i); say(BeatKind::Jackpot, i, fmt::format("JACKPOT {}", e.as<rules::JackpotFields>().damage), "big"); t_ += l_.totalHoldS; return;
            case EventType::Hit: afterActs(i); hit(i, e.as<rules::HitFields>()); return;
            case EventType::Volley: volley(i, e.as<rules::VolleyFields>()); return;
            case EventType::Charged: say(BeatKind::Charged, i, "", "grow", 1 + 0.12 * e.as<rules::ChargedFields>().charge); t_ += 2 * s_; return;
            case EventType::Bloomed: say(BeatKind::Bloomed, i, "", "grow").cell = e.as<rules::BloomedFields>().from; t_ += 2 * s_; return;
            case EventType::Scrapped: say(BeatKind::Scrapped, i, fmt::format("−{}", e.as<rules::ScrappedFields>().coins), "steal"); t_ += 3 * s_; return;
            case EventType::Snubbed: say(BeatKind::Snubbed, i, "", "poof"); t_ += 3 * s_; return;
            case EventType::Pinned: say(BeatKind::Pinned, i, "BRANDED", "hold"); t_ += 2 * s_; return;
            case EventType::Called: say(BeatKind::Called, i, "", "grow", 1.5); t_ += 2 * s_; return;
            case EventType::Fury: say(BeatKind::Fury, i, "TRUE FACE!", "cheer-huge"); t_ += FURY_HOLDS * l_.totalHoldS; return;
            case EventType::Tumbled: tumble(i, e.as<rules::TumbledFields>()); return;
            case EventType::Outlaw: outlaw(i, e.as<rules::OutlawFields>()); return;
            case EventType::TurnCoins: say(BeatKind::TurnCoins, i, fmt::format("+{}", e.as<rules::CoinsFields>().coins), "coin-in"); t_ += 2 * s_; return;
            case EventType::Defeated: defeated(i, e.as<rules::DefeatedFields>()); return;
            case EventType::Busted: busted(i, e.as<rules::BustedFields>()); return;
            // A lost wheel adds no beat and no delay. A win also sets wheeled_, which makes a
            // later bust skip its hush and hold for less time.
            case EventType::Wheeled:
                if (e.as<rules::WheeledFields>().won) {
                    wheeled_ = true;
                    t_ += WHEEL_WON_S;
                    say(BeatKind::Wheeled, i, "FREE SPIN!", "wheel-win");
                    t_ += WHEEL_HOLDS * l_.totalHoldS;
                }
                return;
            case EventType::PracticeBonus: say(BeatKind::PracticeBonus, i, "TA-DA?", "practice-bonus"); t_ += PRACTICE_VOICE_S + PRACTICE_TAIL_S; return;
            case EventType::Won: say(BeatKind::Won, i, "THE TOWN IS YOURS!", "won-town"); t_ += l_.celebrateS + 3 * l_.celebrateTierS; return;
            case EventType::LastRites: case EventType::LastRitesSnuffed: rites(i, e.get<rules::LastRitesFields>()); return;
            default: return;
        }
    }

    // Blank cells of the path before an act: the line grows over each.
    void act(int i, const rules::Act& j) {
        // Cells are numbered reel by reel, so slot 7 with 3 rows is reel 2, row 1. The max() keeps
        // a run with zero rows from dividing by zero.
        int slot = j.slot;
        int reel = slot / std::max(1, run_.rows);
        // Only reels between the last act and this one get a blank. With 3 rows, path 1, 4, 7 and
        // acts on slots 1 and 7, the second act has nextReel_ 1 and reel 2, so cell 4 is blank and
        // takes one step. Path cells after the last act get none.
        for (int cell : path_) {
            int r = cell / std::max(1, run_.rows);
            if (r >= nextReel_ && r < reel) {
                Beat& b = say(BeatKind::Blank, i, "", "line-blank");
                b.cell = cell;
                t_ += s_;
            }
        }
        nextReel_ = reel + 1;
        int index = static_cast<int>(acts_.size());
        acts_.push_back(j);
        Beat& b = say(BeatKind::Act, i, actText(j), "line-step", 1 + 0.06 * std::min(index, STEP_CLIMB_MAX));
        b.cell = slot;
        b.step = index;
        b.coins = std::max(0, j.amounts.pays);
        if (j.amounts.shoot > 0) {
            // The shot trails its act by shotLagS without delaying the line. If the lag is longer
            // than a step, it sorts in after the next act has begun.
            Beat& shot = beat(BeatKind::Shot, i, t_ + l_.shotLagS);
            shot.cell = slot;
            shot.sound = j.burnt ? "burn-pop" : "gunshot";
        }
        t_ += s_;
    }

    // Joins the nonzero effects with spaces in a fixed order, so a lucky act with shoot 4 and hex
    // 2 reads "LUCKY! 4 −2". An act with no effect reads "0" rather than staying empty.
    static std::string actText(const rules::Act& j) {
        const rules::Amounts& a = j.amounts;
        std::vector<std::string> parts;
        if (j.lucky) parts.push_back("LUCKY!");
        if (a.shoot) parts.push_back(fmt::format("{}", a.shoot));
        if (a.guard) parts.push_back(fmt::format("{}", a.guard));
        if (a.pays) parts.push_back(fmt::format("{}", a.pays));
        if (j.hex) parts.push_back(fmt::format("−{}", j.hex));
        if (j.next) parts.push_back(fmt::format("NEXT +{}", j.next));
        if (j.respin) parts.push_back(fmt::format("+{} RESPIN", j.respin));
        if (j.grows) parts.push_back(fmt::format("▲{}", j.grows));
        if (parts.empty()) return "0";
        std::string out = parts.front();
        for (std::size_t k = 1; k < parts.size(); ++k) out += " " + parts[k];
        return out;
    }

    // Safe to call before each damage event: burnt_ lets the burn run once per line, so a gore
    // followed by a hit burns the symbols only at the gore.
    void afterActs(int i) {
        if (!acts_.empty() && !burnt_) burnSpent(i);
    }
    // The spent symbols burn away once the last act has shown.
    void burnSpent(int i) {
        // Set even when no act was burnt, which marks the line as done. Only tumble() clears it
        // again.
        burnt_ = true;
        for (const rules::Act& a : acts_) {
            if (!a.burnt) continue;
            Beat& b = say(BeatKind::Burn, i, "", "burn");
            b.cell = a.slot;
            t_ += 2 * s_;
        }
    }

    void hit(int i, const rules::HitFields& j) {
        int damage = j.damage, blocked = j.blocked;
        // The sound depends on both numbers: damage alone is "hit", damage with a block is
        // "clank", a full block is "ricochet", and neither is silent. "OPEN!" can show only when
        // nothing was blocked.
        std::string text, sound = damage > 0 ? "hit" : "";
        if (blocked > 0) {
            text = fmt::format("BLOCKED {}", blocked);
            sound = damage > 0 ? "clank" : "ricochet";
        } else if (j.open && damage > 0) {
            text = "OPEN!";
        }
        say(BeatKind::Hit, i, text, sound);
        t_ += l_.totalHoldS;
        int broke = 0;
        // The acts are still held from the line, so those that broke crumble one by one after the
        // hit. Each is slightly lower in pitch: 1, 0.96, 0.9216. The tail is added only if
        // something broke.
        for (const rules::Act& a : acts_) {
            if (!a.broke) continue;
            Beat& b = say(BeatKind::Break, i, "", "crumble", std::pow(0.96, broke));
            b.cell = a.slot;
            b.step = broke++;
            t_ += l_.shatterGapS;
        }
        if (broke > 0) t_ += BREAK_TAIL_S;
    }

    // The call takes 1.5 steps, each shot 0.7 and the end one more, so three shots last 1.5 + 2.1
    // + 1 = 4.6 steps. The pitch rises by 0.05 per shot.
    void volley(int i, const rules::VolleyFields& j) {
        say(BeatKind::Volley, i, "VOLLEY!", "gunshot");
        t_ += VOLLEY_CALL_STEPS * s_;
        int k = 0;
        for (const rules::VolleyShot& shot : j.shots) {
            Beat& b = say(BeatKind::Shot, i, "", "gunshot", 1 + 0.05 * k);
            b.cell = shot.from;
            b.step = k++;
            t_ += VOLLEY_SHOT_STEPS * s_;
        }
        t_ += s_;
    }

    // The cascade: the fired cells shatter left to right, then each reel's blocks fall, then the call.
    void tumble(int i, const rules::TumbledFields& j) {
        int k = 0;
        // The beats are placed by offset from this moment while the cursor stands still. With
        // three acts, the falling starts three shatter gaps plus 0.14 s later.
        double start = t_;
        for (const rules::Act& a : acts_) {
            Beat& b = beat(BeatKind::Shatter, i, start + k * l_.shatterGapS);
            b.cell = a.slot;
            b.step = k++;
            b.sound = "crumble";
            b.rate = std::pow(0.96, b.step);
        }
        double fall = start + k * l_.shatterGapS + SHATTER_TO_FALL_S;
        for (int r = 0; r < f_.reels; ++r) {
            // Each reel gets two Fall beats with the same step: a silent one when it lets go and
            // one with the slab sound when it lands, a whole tone higher per reel.
            Beat& b = beat(BeatKind::Fall, i, fall + r * l_.tumbleGapS);
            b.step = r;
            Beat& land = beat(BeatKind::Fall, i, fall + r * l_.tumbleGapS + l_.tumbleFallS);
            land.step = r;
            land.sound = "slab";
            land.rate = std::pow(WHOLE_TONE, r);
        }
        // Moves the cursor to the landing of the last reel, so the cascade call comes once the
        // grid is full.
        t_ = fall + (f_.reels - 1) * l_.tumbleGapS + l_.tumbleFallS;
        double x = j.x;
        say(BeatKind::Cascade, i, fmt::format("CASCADE ×{}", fmt::format("{:g}", x)), "cascade-boom");
        t_ += l_.tumbleS;
        // The cascade's next line acts again on the fallen grid.
        acts_.clear();
        burnt_ = false;
        nextReel_ = 0;
    }

    // Gathers each effect of the outlaw's turn as a text with a sound, then shows them as one
    // beat. The texts are joined by two spaces but only the first sound plays, so the order of the
    // checks sets priority: stealing 3 with 2 blocked shows "−3  BLOCKED 2" with "steal". A turn
    // without effects dozes.
    void outlaw(int i, const rules::OutlawFields& j) {
        std::vector<std::pair<std::string, std::string>> said;
        int stole = j.stole, blocked = j.blocked, healed = j.healed;
        if (stole > 0) said.push_back({fmt::format("−{}", stole), "steal"});
        if (blocked > 0) said.push_back({fmt::format("BLOCKED {}", blocked), stole > 0 ? "clank" : "ricochet"});
        if (healed > 0) said.push_back({fmt::format("+{}", healed), "heal"});
        if (j.corrupted > 0) said.push_back({fmt::format("CURSE ×{}", j.corrupted), "curse"});
        if (!j.hearts.empty()) said.push_back({fmt::format("KISSES ×{}", j.hearts.size()), "wish"});
        if (!j.snub.empty()) said.push_back({"SNUB!", "poof"});
        int blind = j.blind;
        if (blind == 1) said.push_back({"A REEL GOES BLIND", "curse"});
        if (blind > 1) said.push_back({fmt::format("{} REELS GO BLIND", blind), "curse"});
        if (j.enraged > 0) said.push_back({"ENRAGED ×2", "big"});
        if (j.enrage > 0) said.push_back({fmt::format("ENRAGED +{}", j.enrage), "big"});
        if (j.tax > 0) said.push_back({fmt::format("TAX +{}", j.tax), "steal"});
        if (j.reflected > 0) said.push_back({fmt::format("THORNS −{}", j.reflected), "hit"});
        if (said.empty()) said.push_back({"Zzz…", "doze"});
        // An extra beat of the same kind, without text, carries the gunshot. It is added first and
        // shares the time, so the stable sort keeps it ahead of the text.
        if (stole > 0 || blocked > 0) beat(BeatKind::Outlaw, i).sound = "outlaw-shot";
        std::string text = said.front().first;
        for (std::size_t k = 1; k < said.size(); ++k) text += "  " + said[k].first;
        say(BeatKind::Outlaw, i, text, said.front().second);
        t_ += c_;
    }

    // One flying coin stands for two paid, rounded and held between 1 and 30. Ten coins give 5
    // flights and 0.6 + 4 × 0.07 = 0.88 s; 60 or more stay at 2.63 s, and zero still takes 0.6 s.
    static double payoutTime(int coins) {
        int n = std::min(30, std::max(1, static_cast<int>(std::lround(coins / 2.0))));
        return COIN_FLY_FIRST_S + (n - 1) * COIN_FLY_EACH_S;
    }

    void defeated(int i, const rules::DefeatedFields& j) {
        say(BeatKind::Hush, i, "");
        t_ += l_.hushS;
        say(BeatKind::KillShot, i, "DEAD", "kill-shot");
        t_ += KILL_HOLDS * l_.totalHoldS;
        int reward = j.reward, bounty = j.bounty;
        double pay = 0;
        // A plain "PAID!" still shows when there is neither reward nor bounty; with a bounty alone
        // this payout is left out and the bounty starts at once.
        if (reward > 0 || bounty == 0) {
            say(BeatKind::Payout, i, reward > 0 ? fmt::format("PAID! +{}", reward) : "PAID!", "bounty-payout").coins = std::max(0, reward);
            pay += payoutTime(reward);
        }
        if (bounty > 0) {
            // The bounty waits for the reward's coins to land. With reward 10 and bounty 20 it
            // starts 0.88 + 0.35 = 1.23 s after the cursor, and its own 10 flights take another
            // 1.23 s.
            Beat& b = beat(BeatKind::Payout, i, t_ + pay + (pay > 0 ? PAYOUT_GAP_S : 0));
            b.text = fmt::format("BOUNTY! +{}", bounty);
            b.sound = "bounty";
            b.coins = bounty;
            b.step = 1;  // from the bounty plate
            pay += (pay > 0 ? PAYOUT_GAP_S : 0) + payoutTime(bounty);
        }
        // Waits at least two holds, or until all coins have landed plus one hold, before the
        // closing fanfare.
        t_ += std::max(2 * l_.totalHoldS, pay + l_.totalHoldS);
        say(BeatKind::Payout, i, "", "fight-won");
    }

    // Three shots at 0, 0.22 and 0.44 s, then the call at 0.75 s, all measured from one cursor
    // position. A reprieve keeps the shots but drops the "BUSTED" call. After a won wheel the hush
    // is skipped and the hold is shorter.
    void busted(int i, const rules::BustedFields& j) {
        bool reprieve = j.reprieve;
        if (!wheeled_) {
            say(BeatKind::Hush, i, "");
            t_ += l_.hushS;
        }
        for (int k = 0; k < 3; ++k) {
            Beat& b = beat(BeatKind::KillShot, i, t_ + k * BUST_SHOT_GAP_S);
            b.step = k;
            b.sound = "kill-shot";
        }
        if (!reprieve) {
            Beat& b = beat(BeatKind::Busted, i, t_ + BUST_CALL_S);
            b.text = "BUSTED";
            b.sound = "broke";
        }
        t_ += (wheeled_ ? BUST_AFTER_WHEEL_HOLDS : BUST_HOLDS) * l_.totalHoldS;
    }

    // Rites beats all share one kind; the stage is stored in step, which is why counters and reel
    // numbers of the rites go into step2.
    Beat& stage(int i, RitesStage st, std::string sound = {}, double rate = 1, int cell = -1) {
        Beat& b = say(BeatKind::Rites, i, "", std::move(sound), rate);
        b.step = static_cast<int>(st);
        b.cell = cell;
        return b;
    }

    // The dead board, the buffalo's eyes, then either the snuff or the miracle and its outcome.
    // The fields of the miracle; none when the rites were snuffed.
    void rites(int i, const rules::LastRitesFields* j) {
        bool snuffed = j == nullptr;
        // The first rites play at full length. Later ones cut the dead board to 0.6 of its time
        // and use the short ignite and card times.
        bool longer = f_.firstRites;
        stage(i, RitesStage::Dead, "rites-dead");
        t_ += l_.ritesDeadS * (longer ? 1 : RITES_REPEAT_DEAD);
        stage(i, RitesStage::Flicker, "rites-flicker");
        t_ += l_.ritesFlickerS;
        if (snuffed) {
            stage(i, RitesStage::Snuff, "rites-snuff");
            t_ += l_.ritesSnuffS;
            return;
        }
        stage(i, RitesStage::Ignite, "rites-ignite");
        t_ += longer ? l_.ritesIgniteS : l_.ritesIgniteShortS;
        const std::string& outcome = j->outcome;
        // Any outcome other than "shots" or "vultures" is titled and played as gold; an empty one
        // also takes the gold sound name.
        stage(i, RitesStage::Card, "rites-card-" + (outcome.empty() ? std::string("gold") : outcome)).text = outcome == "shots" ? "MIRACLE: SIX SHOTS" : outcome == "vultures" ? "MIRACLE: VULTURES" : "MIRACLE: GOLD";
        t_ += longer ? l_.ritesCardS : l_.ritesCardShortS;
        const std::vector<int>& targets = j->targets;
        if (outcome == "shots") ritesShots(i, targets);
        else if (outcome == "vultures") ritesVultures(i, targets, longer);
        else ritesGold(i, targets, longer);
        stage(i, RitesStage::Finish, "rites-saved");
        t_ += l_.ritesFinishS;
    }

    // The cylinder spins, then each target is aimed at, shot and burnt through into a Multiplier.
    void ritesShots(int i, const std::vector<int>& targets) {
        stage(i, RitesStage::Cylinder, "rites-cyl-spin");
        t_ += l_.ritesCylS;
        for (std::size_t k = 0; k < targets.size(); ++k) {
            stage(i, RitesStage::Aim, "rites-cock", 1, targets[k]).step2 = static_cast<int>(k);
            // Aiming gets quicker with each target: the factor falls 1, 0.82, 0.64, 0.46, 0.28,
            // 0.1 and would turn negative at the seventh, so the minimum also keeps the cursor
            // from moving backwards.
            t_ += std::max(l_.ritesAimMinS, l_.ritesAimS * (1 - 0.18 * static_cast<double>(k)));
            t_ += l_.ritesShotPauseS;
            stage(i, RitesStage::Shot, "rites-bang", 1, targets[k]).step2 = static_cast<int>(k);
            t_ += l_.ritesBurnS * (k + 1 == targets.size() ? LAST_BURN_X : 1);
        }
        stage(i, RitesStage::Smoke, "rites-burn");
    }

    // A shadow, then the birds dive on their reels (the first alone on the long version), grip and
    // peck every other cell of the reel, nearest rows first, and take off.
    void ritesVultures(int i, const std::vector<int>& targets, bool longer) {
        int rows = std::max(1, run_.rows);
        std::vector<int> reels;
        // Several targets on one reel share one bird, so each reel is kept once. Without targets
        // no group is formed and only the shadow shows.
        for (int c : targets) {
            if (std::find(reels.begin(), reels.end(), c / rows) == reels.end()) reels.push_back(c / rows);
        }
        std::sort(reels.begin(), reels.end());
        stage(i, RitesStage::Shadow, "rites-shadow");
        t_ += l_.ritesShadowS * (longer ? 1 : SHADOW_SHORT_X);
        std::vector<std::vector<int>> groups;
        if (longer && reels.size() > 1) {
            groups.push_back({reels.front()});
            groups.emplace_back(reels.begin() + 1, reels.end());
        } else if (!reels.empty()) {
            groups.push_back(reels);
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::vector<int>& group = groups[g];
            for (int r : group) stage(i, RitesStage::Dive, r == group.front() ? "rites-screech" : "", 1, r * rows).step2 = r;
            // Groups are never empty, so the unsigned size() - 1 cannot wrap around.
            t_ += l_.ritesDiveS + DIVE_EACH_BIRD_S * static_cast<double>(group.size() - 1);
            for (int r : group) stage(i, RitesStage::Grip, r == group.front() ? "rites-grip" : "", 1, r * rows).step2 = r;
            t_ += l_.ritesLandS;
            // Each bird pecks its reel's other cells, nearest its perch first, all birds together.
            std::size_t most = 0;
            std::vector<std::vector<int>> pecks;
            for (int r : group) {
                std::vector<int> cells;
                for (int c : targets) {
                    if (c / rows == r) cells.push_back(c);
                }
                int perch = r * rows;
                // The perch is the last row of the reel that is not a target, or the top row if
                // all are targets. With 3 rows and targets 0, 2 and 4, the bird of reel 0 perches
                // on cell 1 and that of reel 1 on cell 5.
                for (int row = 0; row < rows; ++row) {
                    if (std::find(cells.begin(), cells.end(), r * rows + row) == cells.end()) perch = r * rows + row;
                }
                // Cells equally far from the perch keep their order in the target list, so 0 comes
                // before 2 around perch 1.
                std::stable_sort(cells.begin(), cells.end(), [perch](int a, int b) { return std::abs(a - perch) < std::abs(b - perch); });
                most = std::max(most, cells.size());
                pecks.push_back(std::move(cells));
            }
            // One round per peck, as many as the busiest bird needs. Birds that have run out sit
            // still, and the pitch rises by ritesPitchStep each round.
            for (std::size_t k = 0; k < most; ++k) {
                for (const std::vector<int>& cells : pecks) {
                    if (k < cells.size()) stage(i, RitesStage::Peck, "rites-peck", std::pow(l_.ritesPitchStep, static_cast<double>(k)), cells[k]).step2 = static_cast<int>(k);
                }
                t_ += l_.ritesPeckS;
            }
            for (int r : group) stage(i, RitesStage::TakeOff, r == group.front() ? "rites-takeoff" : "", 1, r * rows).step2 = r;
            // A group that is not the last holds the cursor for only 0.4 of its take-off, so the
            // next dive begins while it is still leaving.
            t_ += l_.ritesTakeoffS * (g + 1 < groups.size() ? TAKEOFF_EARLY_X : 1);
        }
    }

    // The ground rumbles and cracks, then the nuggets' values show reel by reel.
    void ritesGold(int i, const std::vector<int>& targets, bool longer) {
        int rows = std::max(1, run_.rows);
        stage(i, RitesStage::Build, "rites-rumble");
        double build = longer ? l_.ritesBuildS : l_.ritesBuildShortS;
        double from = t_;
        int lastReel = -1;
        // Values show for each reel from 0 up to the last with a target, even those without one.
        // With 3 rows and targets 4 and 7, lastReel is 2 and three values show. No targets leaves
        // it at -1 and none show.
        for (int c : targets) lastReel = std::max(lastReel, c / rows);
        for (int r = 0; r <= lastReel; ++r) {
            Beat& b = beat(BeatKind::Rites, i, from + l_.ritesValueFirstS + r * l_.ritesValueGapS);
            b.step = static_cast<int>(RitesStage::Value);
            b.step2 = r;
            b.cell = r * rows;
            b.sound = "rites-value";
            b.rate = std::pow(WHOLE_TONE, r);
        }
        // The finish waits for the longer of the rumble and the last value. max(0, lastReel) keeps
        // an empty target list from pulling the time back by one gap.
        t_ = std::max(from + build, from + l_.ritesValueFirstS + std::max(0, lastReel) * l_.ritesValueGapS);
    }

    void bonusIntro(int i, const rules::RunEvent& first) {
        say(BeatKind::BonusDark, i, "", "bonus-whip");
        t_ += l_.bonusWhipS;
        std::string name(rules::eventName(first.type));
        // The title is the part of the event name before its first hyphen, in capitals. Without a
        // hyphen find() gives npos and substr() takes the whole name.
        auto cut = name.find('-');
        std::string title = name.substr(0, cut);
        // toupper() is undefined for negative values, hence the unsigned char parameter.
        std::transform(title.begin(), title.end(), title.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        say(BeatKind::BonusTitle, i, title + "!", "bonus-fanfare");
        t_ += BONUS_VOICE_S + l_.bonusVoiceTailS;
        say(BeatKind::BonusLift, i, "");
        t_ += l_.bonusDarkOutS;
    }

    const rules::Run& run_;
    TimelineFacts f_;
    TimelineLook l_;
    // Seconds per act step and per outlaw turn, already divided by the pace.
    double s_, c_;
    double t_ = 0;
    bool fired_ = false, burnt_ = false, wheeled_ = false;
    std::vector<int> path_;
    // Acts of the line being shown, in order. Burns, breaks and shatters all read them, so they
    // stay until a tumble clears them.
    std::vector<rules::Act> acts_;
    // First reel not yet covered by an act or blank, so that no blank is shown twice.
    int nextReel_ = 0;
    std::vector<Beat> beats_;
};

}  // namespace

// The kind's number is the index, so the names must stand in the order of the enumerators. A new
// kind needs its name at the matching place and a larger array size.
std::string_view beatName(BeatKind kind) {
    static constexpr std::array<std::string_view, 36> NAMES = {
        "blank", "act", "shot", "burn", "bonus-block", "braced", "lulled", "jackpot", "gore", "hit", "break", "volley",
        "charged", "bloomed", "scrapped", "snubbed", "pinned", "called", "fury", "shatter", "fall", "cascade", "outlaw",
        "turn-coins", "hush", "kill-shot", "payout", "busted", "wheeled", "practice-bonus", "won", "rites", "bonus-dark",
        "bonus-title", "bonus-lift", "end"};
    return NAMES[static_cast<std::size_t>(kind)];
}

// Indexed like beatName(), with the same need to keep names and enumerators in step. Rites beats
// carry this stage number in their step field.
std::string_view ritesStageName(RitesStage stage) {
    static constexpr std::array<std::string_view, 17> NAMES = {
        "dead", "flicker", "snuff", "ignite", "card", "cylinder", "aim", "shot", "smoke", "shadow", "dive", "grip",
        "peck", "take-off", "build", "value", "finish"};
    return NAMES[static_cast<std::size_t>(stage)];
}

// Copies the shipped look's timings before any pace is applied; the builder does that scaling
// itself, so values here must not be divided by the pace beforehand.
TimelineLook TimelineLook::shipped() {
    const css::LookNumbers& l = css::LOOK();
    TimelineLook t;
    t.actStepS = l.ACT_STEP_S;
    t.outlawStepS = l.OUTLAW_STEP_S;
    t.totalHoldS = l.TOTAL_HOLD_S;
    t.hushS = l.HUSH_S;
    t.celebrateS = l.CELEBRATE_S;
    t.celebrateTierS = l.CELEBRATE_TIER_S;
    t.shatterGapS = l.SHATTER_GAP_S;
    t.tumbleFallS = l.TUMBLE_FALL_S;
    t.tumbleGapS = l.TUMBLE_GAP_S;
    t.tumbleS = l.TUMBLE_S;
    t.shotLagS = l.LINE_SHOT_LAG_S;
    t.ritesDeadS = l.RITES_DEAD_S;
    t.ritesFlickerS = l.RITES_FLICKER_S;
    t.ritesSnuffS = l.RITES_SNUFF_S;
    t.ritesIgniteS = l.RITES_IGNITE_S;
    t.ritesIgniteShortS = l.RITES_IGNITE_SHORT_S;
    t.ritesCardS = l.RITES_CARD_S;
    t.ritesCardShortS = l.RITES_CARD_SHORT_S;
    t.ritesFinishS = l.RITES_FINISH_S;
    t.ritesCylS = l.RITES_CYL_S;
    t.ritesAimS = l.RITES_AIM_S;
    t.ritesAimMinS = l.RITES_AIM_MIN_S;
    t.ritesShotPauseS = l.RITES_SHOT_PAUSE_S;
    t.ritesBurnS = l.RITES_BURN_S;
    t.ritesShadowS = l.RITES_SHADOW_S;
    t.ritesDiveS = l.RITES_DIVE_S;
    t.ritesLandS = l.RITES_LAND_S;
    t.ritesPeckS = l.RITES_PECK_S;
    t.ritesTakeoffS = l.RITES_TAKEOFF_S;
    t.ritesBuildS = l.RITES_BUILD_S;
    t.ritesBuildShortS = l.RITES_BUILD_SHORT_S;
    t.ritesValueFirstS = l.RITES_VALUE_FIRST_S;
    t.ritesValueGapS = l.RITES_VALUE_GAP_S;
    t.ritesPitchStep = l.RITES_PITCH_STEP;
    t.bonusDarkInS = l.BONUS_DARK_IN_S;
    t.bonusWhipS = l.BONUS_WHIP_S;
    t.bonusVoiceTailS = l.BONUS_VOICE_TAIL_S;
    t.bonusDarkOutS = l.BONUS_DARK_OUT_S;
    return t;
}

// A fresh builder per call, so no line or wheel state leaks from one run into the next. It lives
// only within this statement, which makes holding the run by reference sound.
Timeline buildTimeline(const rules::Run& run, const TimelineFacts& facts, const TimelineLook& look) {
    return Builder(run, facts, look).build();
}

}  // namespace view
