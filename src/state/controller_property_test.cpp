// Random operations, any name with any arguments in any state: nothing throws past the controller, the
// stored run always passes its checks and loads back as stored, and the view keeps to its rules.
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/state/controller_testing.h"

namespace state {
namespace {

using Json = nlohmann::json;
using rules::Phase;
using testing::Harness;

// Arguments that are sometimes right for the state and often not.
class Arguments {
public:
    // The seed fixes the draws, so the seed named in a failing trace gives the same choices again.
    explicit Arguments(std::int32_t seed) : rng_{seed} {}

    Json any(const Harness& h) {
        switch (rng_.integer(9)) {
            // Gives -3 to 36, so both negative and too large numbers turn up beside usable ones.
            case 0: return rng_.integer(40) - 3;
            case 1: return rng_.next() * 14 - 1;
            case 2: return rng_.integer(2) == 0;
            case 3: return nullptr;
            case 4: return word(h);
            case 5: {
                // Up to five cells from -2 to 27, mostly not a proper line; the next case supplies
                // lines that are legal for the current run, so that some shots are accepted.
                Json cells = Json::array();
                int n = rng_.integer(6);
                for (int i = 0; i < n; ++i) cells.push_back(rng_.integer(30) - 2);
                return cells;
            }
            case 6: {
                auto lines = rules::legalLines(h.run());
                if (lines.empty()) return Json::array();
                return lines[static_cast<std::size_t>(rng_.integer(static_cast<int>(lines.size())))];
            }
            case 7: return Json::object({{"x", rng_.next()}});
            default: return std::string(rng_.integer(2) ? "up" : "back");
        }
    }

    Json call(const Harness& h) {
        Json args = Json::array();
        // Zero to three arguments, whatever the operation expects, so missing and surplus ones are
        // tried as well.
        int n = rng_.integer(4);
        for (int i = 0; i < n; ++i) args.push_back(any(h));
        return args;
    }

    int integer(int n) { return rng_.integer(n); }

private:
    std::string word(const Harness& h) {
        const rules::Run& r = h.run();
        // Fixed words are joined by the keys and places on offer in the current run, which lets
        // some choices succeed. The last fixed word is not valid UTF-8.
        std::vector<std::string> words = {"cowboy", "scout", "random", "lucky-horseshoe", "dust", "six-shooter", "none", "ready",
                                          "reveal", "linger", "pan", "new", "missing", "starred", "music", "calm", "soundLevel", "", "\xff\xfe"};
        for (const std::string& key : rules::offerKeys(r)) words.push_back(key);
        for (const std::string& place : rules::forkPlaces(r)) words.push_back(place);
        return words[static_cast<std::size_t>(rng_.integer(static_cast<int>(words.size())))];
    }

    rules::Rng rng_;
};

// A failed ASSERT leaves only this function, so the caller has to look for a fatal failure itself
// and stop.
void expectInvariants(const Harness& h, const std::string& after) {
    const rules::Run& run = h.run();
    auto problem = rules::checkRun(run);
    ASSERT_FALSE(problem) << *problem << " after " << after;
    // While run writes are suspended, the stored text belongs to another run than the one on view,
    // so the comparison is skipped.
    if (!h.store.runWritesSuspended()) {
        auto stored = h.local.values.find(RUN_KEY);
        if (stored != h.local.values.end()) {
            GameState loaded = loadGameState(stored->second, std::nullopt, std::nullopt);
            // Two separate checks: loading and writing again must reproduce the stored text
            // exactly, and that text must match the run in memory, so no change is left unsaved.
            ASSERT_EQ(storedRunText(*loaded.run, loaded.active), stored->second) << "after " << after;
            ASSERT_EQ(storedRunText(*loaded.run, loaded.active), storedRunText(run, h.store.get().active)) << "after " << after;
        }
    }
    const ViewState& v = h.v();
    if (v.panel == Panel::Settings) {
        ASSERT_EQ(v.screen, Screen::Run) << "the settings menu on the title after " << after;
    }
    if (v.past) {
        ASSERT_TRUE(h.store.runWritesSuspended()) << "a replay writing the current run after " << after;
    }
    if (v.history) {
        ASSERT_EQ(v.screen, Screen::Run) << "the history on the title after " << after;
    }
    ASSERT_LE(static_cast<int>(v.line.size()), run.reels) << "after " << after;
}

TEST(ControllerProperty, RandomOperationsNeverBreakTheGame) {
    const std::vector<std::string_view> names = operationNames();
    std::set<Phase> phases;
    for (std::int32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Harness h;
        // Odd seeds, six of the twelve, start with tutor() called, so the walks set out from two
        // different starting points.
        if (seed % 2) h.tutor();
        Arguments args(seed);
        for (int i = 0; i < 1500; ++i) {
            std::string name;
            Json call;
            // Of 20 draws, one starts a run, five finish a reveal, one uses an unknown name and
            // thirteen take a listed operation. Reveals are finished often because many operations
            // refuse while one is running.
            int pick = args.integer(20);
            if (pick == 0) name = "startRun";
            else if (pick < 6) name = "revealDone";
            else if (pick == 6) name = "notAnOperation";
            else name = names[static_cast<std::size_t>(args.integer(static_cast<int>(names.size())))];
            call = args.call(h);
            // The replace handler is needed because dump would otherwise throw on the invalid
            // UTF-8 word, and this line stands outside the try block.
            std::string what = name + " " + call.dump(-1, ' ', false, Json::error_handler_t::replace);
            try {
                auto problem = invoke(h.controller, name, call);
                // Only the unknown name must report a problem. Other calls may be accepted or
                // refused, so long as nothing is thrown.
                if (name == "notAnOperation") {
                    ASSERT_TRUE(problem);
                }
            } catch (const std::exception& e) {
                FAIL() << what << " threw: " << e.what();
            }
            // About one step in ten moves the page's clock on, so delayed callbacks get to run
            // between operations.
            if (args.integer(10) == 0) h.page.advance(700);
            phases.insert(h.run().phase);
            expectInvariants(h, what);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    // The random player gets about: into the opening, onto the map and into fights.
    std::string reached;
    for (Phase p : phases) reached += std::string(rules::phaseName(p)) + " ";
    // Guards against a walk that passes only because it got nowhere. EXPECT lets every phase that
    // was missed be reported.
    for (Phase p : {Phase::Gunslinger, Phase::Church, Phase::Map, Phase::Spin, Phase::Line}) {
        EXPECT_TRUE(phases.count(p)) << "never reached " << p << "; reached " << reached;
    }
}

}  // namespace
}  // namespace state
