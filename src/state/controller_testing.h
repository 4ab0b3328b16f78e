// What the controller's tests share: the whole game's stores over a counting storage and an in-memory
// archive, a page whose clock and timers the test moves, and the sounds recorded.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/state/controller.h"
#include "src/state/test_support.h"

namespace state {
// Failures show the view as its JSON.
inline void PrintTo(const ViewState& view, std::ostream* out) { *out << viewJson(view).dump(); }
}  // namespace state

namespace state::testing {

class FakePage : public ManualPage {
public:
    FakePage() { clock = 1'700'000'000'000; }
    bool inHost() const override { return host; }
    bool quit() override {
        ++quits;
        return true;
    }
    void openLink(const std::string& url) override { links.push_back(url); }
    void diagnostics(std::function<void(std::vector<DiagnosticsRow>)> done) override {
        if (holdDiagnostics) pendingDiagnostics = std::move(done);
        else done({{"Game", "1.0.2"}, {"Webview", "test"}});
    }
    bool copyText(const std::string& text) override {
        copiedText = text;
        return true;
    }
    bool host = false;
    int quits = 0;
    std::vector<std::string> links;
    std::string copiedText;
    bool holdDiagnostics = false;
    std::function<void(std::vector<DiagnosticsRow>)> pendingDiagnostics;
};

struct Harness {
    Harness()
        : store(local),
          archive(platform::storage::memoryDatabase()),
          keeper(store, clock, &archive),
          controller(Controller::Parts{*rules::tables().content, store, view, keeper, &archive, nullptr, sounds, page}) {}

    // The player has been through the practice: new games start at the gunslinger.
    void tutor() {
        Meta meta = *store.get().meta;
        meta.tutored = true;
        GamePatch patch;
        patch.meta = std::make_shared<const Meta>(meta);
        store.set(std::move(patch));
    }
    const rules::Run& run() const { return *store.get().run; }
    // The run laid past its first outlaw with `place` as its first fork, and ridden into.
    void rideInto(const std::string& place) {
        rules::Run next = run();
        next.beaten = 1;
        next.phase = rules::Phase::Map;
        auto trail = *next.trail;
        trail[0] = {place, "bank"};
        next.trail = rules::share(std::move(trail));
        GamePatch patch;
        patch.run = std::make_shared<const rules::Run>(std::move(next));
        store.set(std::move(patch));
        controller.goToPlace(place);
        ASSERT_EQ(run().phase, rules::Phase::Place) << place;
    }
    const ViewState& v() const { return view.get(); }
    // The sounds asked for since the last call.
    std::vector<RecordedSounds::Played> takeSounds() { return std::exchange(sounds.played, {}); }
    void call(std::string_view op, const nlohmann::json& args = nlohmann::json::array()) {
        auto problem = invoke(controller, op, args);
        ASSERT_FALSE(problem) << *problem;
    }
    // Plays the scenes' part of every reveal: reveal done until nothing more plays.
    void settle() {
        for (int i = 0; i < 200 && view.get().revealing; ++i) {
            const rules::RunPtr before = store.get().run;
            ViewState seen = view.get();
            controller.revealDone();
            if (store.get().run == before && view.get() == seen) return;  // an interactive round waits for the player
        }
    }

    CountingLocal local;
    GameStore store;
    Archive archive;
    PlayClock clock;
    RunKeeper keeper;
    ViewStore view;
    RecordedSounds sounds;
    FakePage page;
    Controller controller;
};

}  // namespace state::testing
