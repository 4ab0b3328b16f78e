// The church: the preacher's sermon typed out on the speech card, the decline and its question, and
// the gifts once accepted: the saddlebag opened, the strongbox's charms drafted, the old safe's trophy
// taken and the heat's potion passed.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/rules/rules.h"
#include "src/screens/bag_parts.h"
#include "src/screens/church_parts.h"
#include "src/screens/map_parts.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using engine::Value;
using rules::Phase;

// ---- The entrance ----

// The interior settles for a moment before the preacher speaks; a scene change holds the screens, so
// the moment starts once the church is fully shown.
constexpr double ENTRANCE_S = 0.9;

// A one-shot timer: ticks add up until the pause is over, then the callback runs once and later
// ticks do nothing.
class Entrance final : public engine::Element {
public:
    Entrance(Value then, double t) : then_(std::move(then)), t_(t) {}
    bool tick(double dt) override {
        if (told_) return false;
        t_ += dt;
        if (t_ >= ENTRANCE_S) {
            // Set before the call, so a tick that came in during the callback could not fire it
            // again.
            told_ = true;
            then_.call();
        }
        return false;
    }
    bool moving() const override { return !told_; }
    double elapsed() const { return t_; }

private:
    Value then_;
    double t_;
    bool told_ = false;
};

// A redraw builds a new element, so the time already waited is carried over from the previous one
// and the pause does not start again: after 0.5 s, 0.4 s remain. With reduced motion the clock
// starts at the full 0.9 s, and the first tick fires.
std::unique_ptr<engine::Element> makeEntrance(engine::ElementInput& in, engine::Element* previous) {
    const Value* then = in.props.find("entered");
    double t = in.reducedMotion ? ENTRANCE_S : 0;
    if (auto* before = dynamic_cast<Entrance*>(previous)) t = std::max(t, before->elapsed());
    return std::make_unique<Entrance>(then ? *then : Value(), t);
}

// The church's own element; the screen documents are compiled after every static one is known.
const bool ENTRANCE_DEFINED = (engine::defineElement("church-entrance", makeEntrance), true);

// ---- The speech ----

engine::Descriptor choice(std::string_view text, std::string_view tone, std::function<void()> tap) {
    // The wording doubles as the key, so choices shown together must differ in text.
    return engine::use("church-choice", engine::record({{"key", std::string(text)},
                                                        {"tone", std::string(tone)},
                                                        {"text", std::string(text)},
                                                        {"tap", Value::handler(std::move(tap))}}));
}

std::vector<engine::Descriptor> choicesFor(const state::GameState& game, const state::ViewState& view,
                                           state::Controller& c) {
    std::vector<engine::Descriptor> out;
    // The decline question comes before the page check, so while it stands its two answers replace
    // the usual choices whatever page the sermon is on.
    if (view.churchDecline) {
        out.push_back(choice("Let me reconsider", "reward", [&c] { c.askDecline(false); }));
        out.push_back(choice("I'm sure. I'll ride without the gifts", "decline", [&c] { c.leaveChurch(false); }));
        return out;
    }
    int pages = static_cast<int>(state::sermon(*game.meta).size());
    // Pages count from 0, hence the + 1: with three pages, 0 and 1 offer CONTINUE and page 2
    // offers the gifts.
    if (view.sermon + 1 < pages) {
        out.push_back(choice("CONTINUE", "next", [&c] { c.nextSermonPage(); }));
        return out;
    }
    out.push_back(choice("Accept the gifts", "reward", [&c] { c.leaveChurch(true); }));
    out.push_back(choice("Ride without the gifts", "decline", [&c] { c.askDecline(true); }));
    return out;
}

std::optional<engine::Descriptor> speechCard(const Context& context, const state::GameState& game,
                                             const state::ViewState& view) {
    std::optional<state::Speech> speech = state::speechFor(context.content, game, view);
    if (!speech) return std::nullopt;
    state::Controller& c = context.controller;
    // The typed count belongs to one speech. If the stored key is another speech's, typing starts
    // from nothing instead of revealing part of the new text with the old count.
    int typed = view.speech && view.speech->key == speech->key ? static_cast<int>(view.speech->chars) : 0;
    // In calm mode the count covers the full text, so it appears at once and the choices come with
    // it.
    if (game.settings->calm) typed = state::codePoints(speech->text);
    std::string shown = typedPart(speech->text, typed);
    // The shown text is a prefix of the speech, so equal byte lengths mean it is complete.
    bool whole = shown.size() == speech->text.size();
    std::vector<engine::Descriptor> choices;
    // No choices are offered while words are still being typed, so a tap meant to hurry the text
    // cannot answer for the player.
    if (whole) choices = choicesFor(game, view, c);
    return engine::use("church-speech",
                       engine::record({{"key", speech->key},
                                       {"portrait", "townsfolk-preacher"},
                                       {"speaker", "THE PREACHER"},
                                       {"text", speech->text},
                                       {"shown", shown},
                                       {"guidance", whole ? "" : "TAP TO SKIP"},
                                       {"hint", ""},
                                       {"tap", Value::handler([&c] { c.advanceSpeech(); })}}),
                       {{"choices", std::move(choices)}});
}

// ---- The gifts ----

struct Gift {
    std::string title, sub, label;
    bool picks = false;  // its cards are picked, then taken
};

// The default case serves the potion: churchScreen lets in just the church phases, and the sermon
// phase goes to the speech card instead.
Gift giftOf(const rules::Run& run) {
    switch (run.phase) {
        case Phase::Booster: return {"THE SADDLEBAG", "Symbols for your bag, from the collection plate.", "OPEN IT"};
        case Phase::Draft: {
            int left = rules::picksLeft(run);
            return {"THE STRONGBOX", fmt::format("Pick a charm for your machine: {} more.", left), "TAKE IT", true};
        }
        case Phase::Vault: return {"THE OLD SAFE", "Pick one trophy to ride with.", "TAKE IT", true};
        default: return {"THE POTION", "The heat rides with you: these curses are in your bag.", "RIDE ON"};
    }
}

// Charm and trophy keys are plain ids, while the symbols of the saddlebag and the potion carry
// kind and tier in one key that has to be split.
CardFace faceOf(const content::Content& content, Phase phase, const std::string& key) {
    if (phase == Phase::Draft) return charmFace(content, key);
    if (phase == Phase::Vault) return trophyFace(content, key);
    rules::OfferKey k = rules::splitKey(key);
    return symbolFace(content, k.kind, k.tier);
}

engine::Descriptor gifts(const Context& context, const state::GameState& game, const state::ViewState& view) {
    state::Controller& c = context.controller;
    const rules::Run& run = *game.run;
    Gift gift = giftOf(run);
    std::vector<std::string> keys = rules::offerKeys(run);
    std::optional<std::string> picked;
    // A pick counts only if it is among the cards on offer now. One left over from elsewhere, or
    // for a card no longer offered, is treated as no pick.
    if (gift.picks && view.pick && std::find(keys.begin(), keys.end(), *view.pick) != keys.end()) picked = view.pick;

    std::vector<engine::Descriptor> cards;
    for (const std::string& key : keys) {
        CardFace face = faceOf(context.content, run.phase, key);
        // With nothing picked the cards have no state. Once one is picked the others turn
        // "unpicked", so they can be styled apart.
        std::string state = picked == key ? "picked" : picked ? "unpicked" : "";
        // Saddlebag and potion cards are there to be read, so they get no tap handler.
        Value tap = gift.picks ? Value::handler([&c, key] { c.select(key); }) : Value();
        cards.push_back(engine::use("church-card", engine::record({{"key", key},
                                                                   {"state", state},
                                                                   {"pic", face.pic},
                                                                   {"name", face.name},
                                                                   {"tag", face.tag},
                                                                   {"text", face.text},
                                                                   {"tap", tap}})));
    }

    // A card must be picked before it is taken, so a double tap never takes the card that slides
    // into the place of the one just taken.
    Value take;
    // The saddlebag and the potion are acted on whole and need no pick. For a charm or trophy the
    // button turns "off" and keeps its empty handler until a card is picked.
    std::string state = "primary";
    switch (run.phase) {
        case Phase::Booster: take = Value::handler([&c] { c.unpackSaddlebag(); }); break;
        case Phase::Potion: take = Value::handler([&c] { c.closePotion(); }); break;
        case Phase::Draft:
        case Phase::Vault:
            if (!picked) {
                state = "off";
                break;
            }
            // The id is copied into the handler, so the button takes the card that was picked when
            // it was drawn, even if the pick changes afterwards.
            take = run.phase == Phase::Draft ? Value::handler([&c, id = *picked] { c.pickDraftCharm(id); })
                                             : Value::handler([&c, id = *picked] { c.pickVaultTrophy(id); });
            break;
        default: break;
    }
    // The help shows the flavor, because the card already carries the description. Without a pick
    // the face is empty and "help" is false.
    CardFace help = picked ? faceOf(context.content, run.phase, *picked) : CardFace{};
    // The phase name is the key, so going from one gift to the next changes the key.
    return engine::use("church-gifts",
                       engine::record({{"key", std::string(rules::phaseName(run.phase))},
                                       {"title", gift.title},
                                       {"sub", gift.sub},
                                       {"help", picked.has_value()},
                                       {"helpName", help.name},
                                       {"helpText", help.flavor}}),
                       {{"cards", std::move(cards)}, {"take", {trail::button("take", gift.label, state, take)}}});
}

// Must agree with the phases handled in giftOf and in the switch of gifts: a phase added here
// alone would be shown as the potion, with a button that does nothing.
bool churchPhase(Phase phase) {
    return phase == Phase::Church || phase == Phase::Booster || phase == Phase::Draft || phase == Phase::Vault ||
           phase == Phase::Potion;
}

}  // namespace

// Cuts by characters, not bytes, so a UTF-8 letter is never split. Bytes of the form 10xxxxxx
// continue a letter and are passed over; the others start one and are counted. For "é!" and a
// count of 1, the two bytes of é are taken and the loop stops at the "!". A count beyond the end
// gives the whole text.
std::string typedPart(std::string_view text, int chars) {
    std::size_t at = 0;
    int seen = 0;
    while (at < text.size()) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (seen == chars) break;
            ++seen;
        }
        ++at;
    }
    return std::string(text.substr(0, at));
}

std::optional<engine::Descriptor> churchScreen(const Context& context, const state::GameState& game,
                                               const state::ViewState& view) {
    (void)ENTRANCE_DEFINED;
    // Stays out of the way of an open panel or a review, and checks that there is a run before
    // reading its phase.
    if (view.screen != state::Screen::Run || view.panel != state::Panel::None || view.review || !game.run ||
        !churchPhase(game.run->phase))
        return std::nullopt;
    state::Controller& c = context.controller;
    bool preaching = game.run->phase == Phase::Church;
    // Anything but true counts as still entering, so a church not yet marked ready begins with the
    // pause.
    bool entering = preaching && view.churchReady != true;

    std::vector<engine::Descriptor> front;
    if (preaching) {
        // The speech can be absent, and then the church is drawn with nothing in front.
        if (auto card = speechCard(context, game, view)) front.push_back(std::move(*card));
    } else {
        // A prize box being opened shows the gifts itself.
        if (!view.unboxing) front.push_back(gifts(context, game, view));
    }
    // A tap anywhere lets the preacher speak at once, or completes the words being typed.
    Value tap = entering ? Value::handler([&c] { c.churchEntered(); })
                         : preaching ? Value::handler([&c] { c.advanceSpeech(); }) : Value();
    std::string classes = preaching ? "preaching" : "giving";
    if (game.settings->calm) classes += " calm";
    // The callback handed over as "entered" makes the same call as a tap during the entrance, so
    // the pause can end by itself or by the player's hand.
    return engine::use("church",
                       engine::record({{"classes", classes},
                                       {"entering", entering},
                                       {"entered", Value::handler([&c] { c.churchEntered(); })},
                                       {"tap", tap}}),
                       {{"front", std::move(front)}});
}

}  // namespace screens
