/*
 * Tests the save file end to end: how it is named, which texts are accepted as one, and what
 * importing one does to a device. The round trip sets up a store and an archive over one local
 * storage, exports them, feeds the offered text to a second device through the file picker, and
 * compares both sides after a fresh store has been built on the second storage. An import is a
 * two-step exchange, an offer first and then a confirmation or a refusal, and the last test checks
 * that nothing is written or held without a good offer.
 */
#include <gtest/gtest.h>

#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

// The pair around 86'400'000 puts the last millisecond of one day and the first of the next on
// either side of the change of date. The time of -1 has to give the day before the epoch, so the
// division into days must round down and not towards zero.
TEST(SaveFile, NamedByTheUtcDateOfExport) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "scorvane-save-1970-01-01.json"},
        {86'399'999, "scorvane-save-1970-01-01.json"},
        {86'400'000, "scorvane-save-1970-01-02.json"},
        {951'782'400'000, "scorvane-save-2000-02-29.json"},
        {1'798'761'599'000, "scorvane-save-2026-12-31.json"},
        {-1, "scorvane-save-1969-12-31.json"},
    };
    for (const auto& [at, name] : cases) EXPECT_EQ(saveFileName(at), name) << at;
}

TEST(SaveFile, AnythingButASaveIsRefusedWithOneMessage) {
    const char* good = R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{"emberlane.meta":"{}"},"runs":[{"summary":{"id":"1-2"},"data":"{}"}]})";
    // The good text has to pass first, or the refusals below could come from a reader that refuses
    // everything.
    ASSERT_TRUE(std::holds_alternative<SaveFile>(readSaveFile(good)));
    // From the third entry on, each text has one field missing, of the wrong type or with the
    // wrong value, so a check dropped from the reader shows up as one failing case.
    const char* bad[] = {
        "not json",
        "[]",
        R"({"game":"scorvane","format":1,"savedAt":5,"storage":{},"runs":[]})",
        R"({"game":"reelhand-jubilo","format":2,"savedAt":5,"storage":{},"runs":[]})",
        R"({"game":"reelhand-jubilo","format":"1","savedAt":5,"storage":{},"runs":[]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":"today","storage":{},"runs":[]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{"emberlane.meta":{}},"runs":[]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":[],"runs":[]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{},"runs":{}})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{},"runs":[{"summary":{"id":3},"data":"{}"}]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{},"runs":[{"summary":{"id":"1"},"data":{}}]})",
        R"({"game":"reelhand-jubilo","format":1,"savedAt":5,"storage":{},"runs":[7]})",
        R"({"format":1,"savedAt":5,"storage":{},"runs":[]})",
    };
    for (const char* text : bad) {
        auto read = readSaveFile(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << text;
        EXPECT_EQ(std::get<std::string>(read), "That file isn't a Scorvane Jubilo save.") << text;
    }
}

TEST(SaveFile, AnExportImportedOnAnotherDeviceYieldsTheSameSave) {
    // The first device: a run in play, some progress, settings and two archived runs.
    testing::CountingLocal first;
    Archive firstArchive(platform::storage::memoryDatabase());
    GameStore firstStore(first);
    Meta m;
    m.runs = 2;
    m.tutored = true;
    m.downed = {"sloth", "gluttony"};
    Settings s;
    s.calm = true;
    GamePatch patch;
    patch.run = testing::foughtRun();
    patch.active = true;
    patch.meta = std::make_shared<const Meta>(m);
    patch.settings = std::make_shared<const Settings>(s);
    firstStore.set(patch);
    // A copy of the same fixture turned into a finished run. The two runs must get different
    // archive keys, since the closing checks expect two summaries.
    rules::Run won = *testing::foughtRun();
    won.phase = rules::Phase::Won;
    won.startedAt = 10;
    won.endedAt = 20;
    firstArchive.keep(rules::share(won), false, 30);
    firstArchive.keep(testing::foughtRun(), true, 40);

    platform::storage::testing::answerPicker(std::nullopt);
    Saves firstSaves(first, firstArchive, firstStore);
    // This time falls at 19:33:20 UTC on the day that the file name below must carry.
    firstSaves.exportSave(1'766'000'000'000);
    const auto& offered = platform::storage::testing::fileLog().offered;
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].name, "scorvane-save-2025-12-17.json");
    EXPECT_EQ(offered[0].type, "application/json");
    EXPECT_EQ(offered[0].title, "Scorvane Jubilo save");
    const std::string file = offered[0].text;

    // The second device, with a save of its own that the import replaces whole.
    testing::CountingLocal second;
    // A key the save does not carry: the import must leave it as it was.
    second.values["bitmap-faces"] = "kept";
    Archive secondArchive(platform::storage::memoryDatabase());
    // The second archive already holds one of the runs in the file, so the import also meets a
    // duplicate and must still end with two.
    secondArchive.keep(rules::share(won), false, 30);
    auto secondStore = std::make_unique<GameStore>(second);
    Saves secondSaves(second, secondArchive, *secondStore);
    platform::storage::testing::answerPicker(file);
    std::optional<Saves::Offer> offer;
    secondSaves.pickImport([&](std::optional<Saves::Offer> o) { offer = o; });
    // The callback must have run before pickImport returned, as nothing here waits for it.
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->problem, "");
    EXPECT_EQ(offer->savedAt, 1'766'000'000'000.0);
    // Two outlaws are the two names in m.downed. The two runs are the archived ones, without the
    // run in play.
    EXPECT_EQ(offer->outlaws, 2);
    EXPECT_EQ(offer->runs, 2);
    bool done = false;
    secondSaves.confirmImport([&](bool ok) { done = ok; });
    EXPECT_TRUE(done);
    EXPECT_EQ(platform::storage::testing::fileLog().reloads, 1);
    // Writes stopped: the old state's next change leaves the imported save alone.
    GamePatch late;
    late.active = false;
    secondStore->set(late);
    for (const char* key : SAVE_KEYS) EXPECT_EQ(second.values[key], first.values[key]) << key;
    EXPECT_EQ(second.values["bitmap-faces"], "kept");

    // After the reload.
    GameStore reloaded(second);
    EXPECT_EQ(*reloaded.get().meta, *firstStore.get().meta) << "the progress set, and what the run in play showed";
    EXPECT_EQ(reloaded.get().meta->downed, m.downed);
    EXPECT_EQ(*reloaded.get().settings, s);
    EXPECT_TRUE(reloaded.get().active);
    // The reloaded run has been through loadRun and the first device's has not, so the expected
    // side is loaded once too before the texts are compared.
    EXPECT_TRUE(runJson(*reloaded.get().run) == runJson(*loadRun(runJson(*firstStore.get().run)).run));
    std::vector<RunSummary> a, b;
    firstArchive.summaries([&](std::vector<RunSummary> l) { a = l; });
    secondArchive.summaries([&](std::vector<RunSummary> l) { b = l; });
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.size(), 2u);
}

TEST(SaveFile, AFileThatIsNotASaveChangesNothing) {
    testing::CountingLocal local;
    Archive archive(platform::storage::memoryDatabase());
    GameStore store(local);
    Saves saves(local, archive, store);
    auto before = local.values;
    Saves::Offer offer = saves.offerImport(R"({"game":"other"})");
    EXPECT_EQ(offer.problem, "That file isn't a Scorvane Jubilo save.");
    EXPECT_FALSE(saves.holding());
    // Nothing is held after the refusal, so confirming must leave storage alone.
    saves.confirmImport();
    EXPECT_EQ(local.values, before);
    // A good file whose meta is broken counts no outlaws; declining lets it go.
    offer = saves.offerImport(R"({"game":"reelhand-jubilo","format":1,"savedAt":1,"storage":{"emberlane.meta":"{nope"},"runs":[]})");
    EXPECT_EQ(offer.problem, "");
    EXPECT_EQ(offer.outlaws, 0);
    saves.declineImport();
    EXPECT_FALSE(saves.holding());
}

}  // namespace
}  // namespace state
