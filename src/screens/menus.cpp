// The title and the settings corner with its menus. The Wanted Wall, the past runs and the end card
// have files of their own (menus_wall.cpp, menus_runs.cpp, menus_end.cpp).
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "sj/build_facts.h"
#include "src/screens/map_parts.h"
#include "src/screens/menus_parts.h"
#include "src/screens/screens.h"

namespace screens {

using namespace menus;
using rules::Phase;
using state::Panel;

namespace {

// Won and Lost are the two phases that count as ended. The title's CONTINUE, the corner and the
// menu's run buttons all ask here, so a further final phase would have to be added to this test.
bool runEnded(const rules::Run& run) { return run.phase == Phase::Won || run.phase == Phase::Lost; }
// Decides whether the menu offers SAVE AND QUIT and ABANDON RUN. The screen is compared first, so
// game.run is read on the run screen alone, where it must be set. A past run on view counts as not
// running.
bool inRunNotOver(const state::GameState& game, const state::ViewState& view) {
    return view.screen == state::Screen::Run && !runEnded(*game.run) && !view.past;
}

// ---- The title ----

Descriptor sign(const std::string& text, Tap tap, std::string_view cls) {
    Items planks;
    if (cls == "shut") {
        planks.push_back(box("plank-a", "sign-plank sign-plank-a", {}));
        planks.push_back(box("plank-b", "sign-plank sign-plank-b", {}));
    }
    planks.insert(planks.begin(), label("label", "sign-label", text));
    // The key is made from the words, so CONTINUE becomes "sign-CONTINUE"; changing a sign's text
    // changes its key as well.
    return tapBox("sign-" + text, classes({"sign", cls}), std::move(tap), std::move(planks));
}

// Builds the poster from the saved records, lays it in the tappable board and sets the version
// under that. The two ornaments are tested separately, so halo and holy may both show; they go in
// ahead of the poster.
Descriptor wantedBoard(const Context& c, const state::Meta& meta) {
    state::Progress p = state::progress(meta);
    bool halo = state::halo(meta), holy = state::holy(meta);
    Items items;
    if (holy) {
        items.push_back(box("sunburst", "board-sunburst", {}));
        items.push_back(box("sparkle-a", "board-sparkle board-sparkle-a", {}));
        items.push_back(box("sparkle-b", "board-sparkle board-sparkle-b", {}));
    }
    if (halo) items.push_back(box("halo", "board-halo", {}));
    // The face is the first outlaw in the content, so the content must hold at least one: front()
    // on an empty list is undefined.
    const content::OutlawDef& face = c.content.outlaws.front();
    Items poster;
    poster.push_back(label("wanted", "board-wanted", "WANTED"));
    poster.push_back(picture("mug", "board-mug", outlawPicture(face)));
    // Only value is moved. The name is read twice within one call, for the key and for the label,
    // and C++ doesn't fix which argument is evaluated first.
    auto record = [](std::string name, std::string value) {
        return box("rec-" + name, "board-record", {label("name", "board-record-name", name), label("value", "board-record-value", std::move(value))});
    };
    poster.push_back(record("WON", std::to_string(meta.wins)));
    // Every run that isn't a win counts here: 12 runs with 5 wins show 7. The max holds the figure
    // at 0 should wins ever exceed runs.
    poster.push_back(record("LOST", std::to_string(std::max(0, meta.runs - meta.wins))));
    poster.push_back(record("FOUND", fmt::format("{} / {}", p.found, p.foundOf)));
    items.push_back(box("poster", "board-poster", std::move(poster)));
    // The tap handlers run after this function has returned, so they capture the controller itself
    // rather than the context c. The controller must outlive the descriptor.
    state::Controller& ctl = c.controller;
    Items column;
    column.push_back(tapBox("board", classes({"board", halo ? "halo" : "", holy ? "holy" : ""}), [&ctl] { ctl.openWall(); },
                            std::move(items)));
    column.push_back(label("version", "title-version", fmt::format("v{}", build::GAME_VERSION)));
    return box("board-column", "board-column", std::move(column));
}

// Gives nothing until an update with a version is known, and the title then leaves the strip out
// altogether.
std::optional<Descriptor> updateStrip(const Context& c, const state::ViewState& view) {
    if (!view.update || view.update->version.empty()) return std::nullopt;
    const state::UpdateState& u = *view.update;
    // An update can carry the number the player already has. Naming both versions would then read
    // as no change, so the words speak of a new build instead.
    std::string text = u.version == build::GAME_VERSION
                           ? fmt::format("A new build of version {} is ready to download", build::GAME_VERSION)
                           : fmt::format("Version {} is ready to download (you have {})", u.version, build::GAME_VERSION);
    Items items{box("words", "strip-words",
                    {label("head", "strip-head", "UPDATE READY"), label("text", "strip-text", std::move(text))})};
    // During a download or a restart the strip keeps its words but loses both buttons, so the
    // update can't be started twice or dismissed from here. Any other state, a failed one
    // included, offers them.
    if (u.state != "downloading" && u.state != "restarting") {
        state::Controller& ctl = c.controller;
        items.push_back(box("buttons", "strip-buttons",
                            {button("NOT NOW", [&ctl] { ctl.dismissUpdate(); }),
                             button("UPDATE", [&ctl] { ctl.startUpdate(); }, "primary")}));
    }
    return box("strip", "update-strip", std::move(items));
}

}  // namespace

std::optional<engine::Descriptor> titleScreen(const Context& c, const state::GameState& game, const state::ViewState& view) {
    if (view.screen != state::Screen::Title) return std::nullopt;
    state::Controller& ctl = c.controller;
    // The run is read only when the game is active, so an active game must have its run set. An
    // ended run can't be continued.
    bool canContinue = game.active && !runEnded(*game.run);
    Items signs;
    signs.push_back(sign("NEW GAME", [&ctl] { ctl.pressNewGame(); }, "first"));
    signs.push_back(sign("CONTINUE", canContinue ? Tap([&ctl] { ctl.continueRun(); }) : Tap(), canContinue ? "second" : "second shut"));
    // EXIT needs a host to leave, and it goes away once the view says that the exit was refused.
    if (ctl.inHost() && !view.exitRefused) signs.push_back(sign("EXIT", [&ctl] { ctl.exitGame(); }, "third"));
    // The board reads the saved records through game.meta, which must be set even when no run is.
    Items ground{box("signs", "signs", std::move(signs)), box("gap", "ground-gap", {}), wantedBoard(c, *game.meta)};
    Items column{box("ground", "ground", std::move(ground))};
    if (auto strip = updateStrip(c, view)) column.push_back(std::move(*strip));
    Items root{box("column", "title-column", std::move(column))};
    if (view.pressStart)
        root.push_back(tapBox("first-tap", "first-tap", [&ctl] { ctl.pressStartView(); },
                              {label("words", "first-tap-words", "TAP TO RIDE IN")}));
    // On a narrow window the horse stands behind the ground row: the board hangs higher, on the saloon.
    bool narrow = !engine::isWide(engine::currentViewport(), 600);
    return box("title", classes({"title-root", view.pressStart ? "pressing" : "", narrow ? "narrow" : ""}), std::move(root));
}

// ---- The settings corner and its menus ----

namespace {

// The phases in which the settings stay shut because a fight is being played. Wheel isn't named
// here, so cornerShows tests for it on its own.
bool fightPhase(Phase p) { return p == Phase::Spin || p == Phase::Line || p == Phase::Bonus || rules::bonusPhase(p); }

// The corner shows where the settings may open, never during a fight or over another panel.
bool cornerShows(const state::GameState& game, const state::ViewState& view) {
    // These states hide the corner on the title too, so they have to be checked before the title
    // answers true below.
    if (view.pressStart || view.revealing || view.history || view.unboxing) return false;
    // Only the panels drawn elsewhere are listed. For the menus of this file settingsScreen drops
    // the corner itself, by asking menuPanel.
    if (view.panel == Panel::Wall || view.panel == Panel::Runs || view.panel == Panel::Bag) return false;
    // The title answers before game.run is read, so it needs no run. Past this line the run must
    // be set.
    if (view.screen == state::Screen::Title) return true;
    Phase p = game.run->phase;
    return !view.past && !runEnded(*game.run) && p != Phase::Wheel && !fightPhase(p);
}

Descriptor corner(const Context& c, const state::GameState& game, const state::ViewState& view) {
    state::Controller& ctl = c.controller;
    const state::Settings& s = *game.settings;
    bool title = view.screen == state::Screen::Title;
    // On a narrow map the band's mugs and chips fill the top edge to edge: the corner stands under it,
    // side by side, clear of the first buildings up the street.
    // On a wide map the two stand side by side inside the band's right end, which keeps clear of them;
    // a narrow band grown to its second row holds them one over the other in its right end.
    bool onMap = !title && game.run->phase == Phase::Map && game.run->trail;
    // The viewport is read while the corner is built, so a change of window size shows only when
    // the screen is built again.
    bool narrowMap = onMap && !engine::isWide(engine::currentViewport(), 600);
    // A narrow map has two layouts, told apart by the height of the band. At most one of
    // inTallBand and underBand is true, and off a narrow map both are false.
    bool inTallBand = narrowMap && trail::tallBand(*game.run);
    bool underBand = narrowMap && !inTallBand;
    // A wide map gives "side" alone, a narrow one with a low band gives "side" and "under-band",
    // and a narrow one with a tall band gives neither, which leaves the two buttons stacked.
    bool side = !title && (game.run->phase == Phase::Gunslinger || (onMap && !inTallBand));
    Items bars;
    for (int i = 0; i < 3; ++i) bars.push_back(box(fmt::format("bar-{}", i), "cog-bar", {}));
    Items items{tapBox("cog", "corner-cog", [&ctl] { ctl.openSettings(); }, std::move(bars)),
                tapBox("sound", "corner-sound", [&ctl] { ctl.toggleSound(); },
                       {picture("icon", "corner-sound-icon", s.music || s.sounds ? "ui-sound" : "ui-sound-off")})};
    // The class "holy" marks the title screen here; it has nothing to do with the holy record that
    // wantedBoard reads.
    return box("corner", classes({"corner", side ? "side" : "", title ? "holy" : "", underBand ? "under-band" : ""}), std::move(items));
}

double tenths(double level) { return std::round(std::clamp(level, 0.0, 1.0) * 10) / 10; }

// One volume setting as ten lamps between a minus and a plus. The key names the setting for the
// controller and also makes the row's own key.
Descriptor volumeRow(state::Controller& ctl, const std::string& name, const std::string& key, double level) {
    // The number of lit lamps, 0 to 10. A level of 0.34 gives 3: lamps 0 to 2 are lit, lamp 2 is
    // also "top", and the head reads 30%. At 0 no lamp is "top", since no index equals -1.
    int lit = static_cast<int>(std::lround(tenths(level) * 10));
    Items lamps;
    for (int i = 0; i < 10; ++i)
        lamps.push_back(box(fmt::format("lamp-{}", i), classes({"lamp", i < lit ? "lit" : "", i == lit - 1 ? "top" : ""}), {}));
    // Shared by both steps and the slider. The key is captured by value because the handler
    // outlives this call, and tenths snaps whatever the slider sends, so a drag to 0.47 is stored
    // as 0.5.
    auto set = [&ctl, key](double value) { ctl.setLevel(key, tenths(value)); };
    // Each step starts from the level known when the row was built, so a second press moves
    // further only after a rebuild. Minus has no action at 0 and plus has none at 10.
    Items controls{
        tapBox("minus", "step", lit > 0 ? Tap([set, level] { set(tenths(level) - 0.1); }) : Tap(), {label("glyph", "step-glyph", "−")}),
        slideBox("lamps", "lamps", set, std::move(lamps)),
        tapBox("plus", "step", lit < 10 ? Tap([set, level] { set(tenths(level) + 0.1); }) : Tap(), {label("glyph", "step-glyph", "+")}),
    };
    return box("volume-" + key, "volume",
               {box("head", "volume-head", {label("name", "volume-name", name), label("value", "volume-value", fmt::format("{}%", lit * 10))}),
                box("controls", "volume-controls", std::move(controls))});
}

// A whole row that acts as one button. Whether it is lit is passed apart from its value, because
// the callers differ: the speed row lights for any speed but normal, the offline row only when the
// copy is ready.
Descriptor toggleRow(const std::string& name, const std::string& note, const std::string& value, bool lit, Tap tap) {
    return tapBox("switch-" + name, classes({"switch", lit ? "lit" : ""}), std::move(tap),
                  {box("words", "switch-words", {label("name", "switch-name", name), label("note", "switch-note", note)}),
                   label("value", "switch-value", value)});
}

// Any value other than "slow" or "fast" reads as NORMAL, an unknown or empty one included.
std::string speedWord(const std::string& speed) {
    if (speed == "slow") return "SLOW";
    if (speed == "fast") return "FAST";
    return "NORMAL";
}

// Counts a megabyte as a million bytes and keeps one decimal: 12,345,678 bytes show as 12.3.
std::string megabytes(double bytes) { return fmt::format("{:.1f}", bytes / 1e6); }

// Each case fills the heading, body and footer, and one modal is built from them after the switch.
// The swap argument is passed on as a class; settingsScreen chooses it. This overload draws a
// menu, while the one taking only a Panel says whether there is one to draw.
Descriptor menuPanel(const Context& c, const state::GameState& game, const state::ViewState& view, std::string swap) {
    state::Controller& ctl = c.controller;
    bool title = view.screen == state::Screen::Title;
    bool running = inRunNotOver(game, view);
    Tap close = [&ctl] { ctl.closePanel(); };
    Items body, footer;
    std::string heading;
    switch (view.panel) {
        case Panel::Settings:
            // The names cross here: Panel::Settings is headed MENU, and its SETTINGS button leads
            // to Panel::Preferences, which is headed SETTINGS.
            heading = "MENU";
            body.push_back(button("SETTINGS", [&ctl] { ctl.openPreferences(); }));
            // Without a run in progress, as on the title or after the run has ended, the menu has
            // nothing to save or abandon and its footer says CLOSE rather than RESUME.
            if (running) {
                body.push_back(button("SAVE AND QUIT", [&ctl] { ctl.saveAndQuit(); }));
                body.push_back(button("ABANDON RUN", [&ctl] { ctl.askAbandon(); }, "danger"));
            }
            footer.push_back(button(running ? "RESUME" : "CLOSE", close, "primary"));
            break;
        case Panel::Preferences: {
            heading = "SETTINGS";
            const state::Settings& s = *game.settings;
            // The second string is the name handed to setLevel, so it must be the setting's name
            // as the controller knows it, not the words on screen.
            body.push_back(volumeRow(ctl, "MUSIC", "musicLevel", s.musicLevel));
            body.push_back(volumeRow(ctl, "SOUND EFFECTS", "soundLevel", s.soundLevel));
            body.push_back(toggleRow("GAME SPEED", "How fast a line and the outlaw's turn play out", speedWord(s.speed),
                                     s.speed != "normal", [&ctl] { ctl.cycleSpeed(); }));
            body.push_back(toggleRow("REDUCED MOTION", "Less movement, no screen shake", s.calm ? "ON" : "OFF", s.calm,
                                     [&ctl] { ctl.toggleSetting("calm"); }));
            body.push_back(toggleRow("BATTERY SAVER", "Pause idle effects to save power", s.saver ? "ON" : "OFF", s.saver,
                                     [&ctl] { ctl.toggleSetting("saver"); }));
            body.push_back(button("WANTED WALL", [&ctl] { ctl.openWallFromPreferences(); }));
            body.push_back(button("APP TOOLS", [&ctl] { ctl.openTools(); }));
            // Only the word changes with the screen; either way the button calls closePanel.
            footer.push_back(button(title ? "CLOSE" : "BACK", close, "primary"));
            break;
        }
        case Panel::Tools: {
            heading = "APP TOOLS";
            const state::OfflineState& off = view.offline;
            // The state "off" removes the offline row and also the update buttons further down,
            // which depend on the same flag.
            bool offline = off.state != "off";
            if (offline) {
                std::string value, note;
                Tap tap;
                if (off.state == "ready") {
                    value = "READY";
                    note = "The whole game is on this device: it plays with no connection";
                } else if (off.state == "downloading") {
                    // The total can still be 0 before the size is known, so that case shows 0% and
                    // skips the division. Rounding down keeps 100% from appearing before done
                    // reaches total.
                    value = fmt::format("{}%", off.total > 0 ? static_cast<int>(std::floor(off.done / off.total * 100)) : 0);
                    note = "Downloading the game to this device to play with no connection";
                } else if (off.state == "paused") {
                    value = "PAUSED";
                    note = "Carries on downloading once there's a connection again";
                    // Paused and not yet fetched share this action. While downloading or ready the
                    // tap stays empty, so the row only informs.
                    tap = [&ctl] { ctl.resumeOfflineCopy(); };
                } else {
                    value = "GET";
                    // The size left in whole megabytes, never under 1: with 300,000 bytes to go
                    // the rounding gives 0, and the row says 1 MB.
                    int left = std::max(1, static_cast<int>(std::lround((off.total - off.done) / 1e6)));
                    note = fmt::format("Tap to download the rest of the game ({} MB) to play with no connection", left);
                    tap = [&ctl] { ctl.resumeOfflineCopy(); };
                }
                body.push_back(toggleRow("OFFLINE PLAY", note, value, off.state == "ready", std::move(tap)));
            }
            if (title) body.push_back(button("TUTORIAL", [&ctl] { ctl.startTutorial(); }));
            // "prompt" lets the app ask for the install itself, while "apple" opens the written
            // steps of Panel::Install. Any other value shows neither button.
            if (view.installable == "prompt") body.push_back(button("INSTALL APP", [&ctl] { ctl.promptInstall(); }));
            else if (view.installable == "apple") body.push_back(button("ADD TO HOME SCREEN", [&ctl] { ctl.openInstallHelp(); }));
            // Inside a host neither save button is offered. Elsewhere a backup can be made from
            // any screen, but a restore, which replaces the progress on the device, starts from
            // the title alone.
            if (!ctl.inHost()) {
                body.push_back(button("BACK UP SAVE", [&ctl] { ctl.exportSave(); }));
                if (title) body.push_back(button("RESTORE SAVE", [&ctl] { ctl.importSave(); }));
            }
            if (offline) {
                // A found update takes precedence over the state of the last check, so the
                // branches below are reached only when none is known.
                bool found = view.update && !view.update->version.empty();
                // Updating restarts the game, so it starts from the title only. During a run the
                // button has no action and just says where to find the update.
                if (found && title) body.push_back(button("UPDATE TO " + view.update->version, [&ctl] { ctl.startUpdate(); }));
                else if (found) body.push_back(button(view.update->version + " ON THE TITLE", {}));
                else if (view.updateCheck == "checking") body.push_back(button("CHECKING…", {}));
                else if (view.updateCheck == "none") body.push_back(button("UP TO DATE", {}));
                else if (view.updateCheck == "offline") body.push_back(button("NO CONNECTION", [&ctl] { ctl.checkForUpdates(); }));
                else body.push_back(button("CHECK FOR UPDATES", [&ctl] { ctl.checkForUpdates(); }));
            }
            body.push_back(button("DIAGNOSTICS", [&ctl] { ctl.openDiagnostics(); }));
            // The link may be missing from the content or have an empty address; both leave the
            // button out.
            const content::LinkDef* discord = c.content.links.find("discord");
            if (discord && !discord->url.empty()) body.push_back(button("DISCORD", [&ctl] { ctl.openCommunityLink(); }));
            body.push_back(button("CREDITS", [&ctl] { ctl.openCredits(); }));
            footer.push_back(button("BACK", close, "primary"));
            break;
        }
        case Panel::Update: {
            // Without an update in the view a default one stands in, so the panel still draws.
            const state::UpdateState u = view.update.value_or(state::UpdateState{});
            std::string text;
            // An unknown total leaves the bar empty rather than dividing by 0, and the clamp keeps
            // it in bounds if done runs past total.
            double fill = u.total > 0 ? std::clamp(u.done / u.total, 0.0, 1.0) : 0;
            if (u.state == "restarting") {
                heading = "RESTARTING";
                text = fmt::format("Starting version {}…", u.version);
                // The bar is full during the restart, whatever the byte counts say.
                fill = 1;
            } else if (u.state == "failed") {
                heading = "UPDATE PAUSED";
                text = "The download stopped (is the connection gone?). Try again to carry on where it left off.";
            } else {
                heading = "UPDATING";
                text = fmt::format("Downloading version {}. The game restarts on it when it's done.", u.version);
            }
            body.push_back(label("text", "modal-text", text));
            body.push_back(box("bar", "update-bar", {meter("fill", "update-fill", fill)}));
            body.push_back(label("amount", "modal-note",
                                 u.total > 0 ? fmt::format("{} of {} MB", megabytes(u.done), megabytes(u.total))
                                             : "Checking what changed…"));
            // A failed update is the only state with buttons. While downloading or restarting the
            // footer stays empty, so the panel offers no way out of its own.
            if (u.state == "failed") {
                footer.push_back(button("TRY AGAIN", [&ctl] { ctl.startUpdate(); }, "primary"));
                footer.push_back(button("BACK", close));
            }
            break;
        }
        case Panel::Diagnostics: {
            heading = "DIAGNOSTICS";
            if (!view.diagnostics) {
                body.push_back(label("checking", "modal-text", "CHECKING…"));
            } else {
                // A row without a value heads the rows after it; the page's own come first.
                std::string section = "GAME";
                Items rows;
                // The count runs on across the sections, so row keys don't repeat within the page.
                int n = 0;
                // Closes the section under way and leaves rows ready for the next. With no rows it
                // does nothing, so two headings in a row add no empty section. The clear is needed
                // because a moved-from vector has no guaranteed content.
                auto flush = [&] {
                    if (rows.empty()) return;
                    body.push_back(box("section-" + section, "section",
                                       {label("head", "section-head", section), box("rows", "section-rows", std::move(rows))}));
                    rows.clear();
                };
                // Rows a=1, "gpu" without a value and b=2 give a section GAME holding a, then a
                // section GPU holding b.
                for (const state::DiagnosticsRow& r : *view.diagnostics) {
                    if (r.value.empty()) {
                        // The flush must come before the new name is set, because it reads section
                        // to title the rows gathered so far.
                        flush();
                        section = upper(r.name);
                        continue;
                    }
                    rows.push_back(row(fmt::format("row-{}", n++), r.name, r.value, "diagnostic"));
                }
                // No heading follows the last section to close it, so it is closed here.
                flush();
            }
            // COPY has no action until the diagnostics have arrived.
            footer.push_back(button(view.copied ? "COPIED" : "COPY", view.diagnostics ? Tap([&ctl] { ctl.copyDiagnostics(); }) : Tap(),
                                    "primary"));
            footer.push_back(button("BACK", close));
            break;
        }
        case Panel::Credits: {
            heading = "CREDITS";
            for (const content::SectionDef& section : c.content.sections) {
                Items lines;
                // The count starts again in each section, so a line's key is unique only within
                // its own section box.
                int n = 0;
                for (const content::CreditLine& line : section.lines) {
                    Items parts{label("what", "credit-what", line.what)};
                    if (!line.by.empty()) parts.push_back(label("by", "credit-by", line.by));
                    if (!line.note.empty()) parts.push_back(label("note", "credit-note", line.note));
                    lines.push_back(box(fmt::format("line-{}", n++), "credit", std::move(parts)));
                }
                body.push_back(box("section-" + section.id, "section",
                                   {label("head", "section-head", section.heading), box("lines", "section-rows", std::move(lines))}));
            }
            footer.push_back(button("BACK", close, "primary"));
            break;
        }
        case Panel::Install: {
            heading = "ADD TO HOME SCREEN";
            // The loop below counts to 3 by hand, so adding or removing a step means changing that
            // bound too.
            const char* steps[] = {
                "Tap the Share button in Safari's toolbar (the square with an arrow pointing up).",
                "Scroll down and choose Add to Home Screen, then Add.",
                "Open Scorvane Jubilo from your home screen: it fills the screen, keeps your saves, and plays with no connection.",
            };
            for (int i = 0; i < 3; ++i)
                body.push_back(box(fmt::format("step-{}", i + 1), "install-step",
                                   {label("n", "install-n", std::to_string(i + 1)), label("text", "install-text", steps[i])}));
            footer.push_back(button("BACK", close, "primary"));
            break;
        }
        case Panel::Restore: {
            const state::Restoring r = view.restoring.value_or(state::Restoring{});
            // A file that couldn't be read as a save shows its problem and leaves the switch here,
            // before the RESTORE button is added.
            if (!r.problem.empty()) {
                heading = "NOT A SAVE";
                body.push_back(label("problem", "modal-text", r.problem));
                footer.push_back(button("BACK", close, "primary"));
                break;
            }
            heading = "RESTORE THIS SAVE?";
            body.push_back(label("text", "modal-text", "Your progress on this device is replaced by the save's, past runs too."));
            body.push_back(row("saved", "Saved", calendarDate(static_cast<std::int64_t>(r.savedAt))));
            body.push_back(row("downed", "Outlaws ever brought down",
                               fmt::format("{} / {}", r.downed, c.content.outlaws.size())));
            body.push_back(row("runs", "Past runs", std::to_string(r.runs)));
            // The choice that changes nothing is the primary one; the one that replaces the
            // progress is marked as danger.
            footer.push_back(button("KEEP MINE", close, "primary"));
            footer.push_back(button("RESTORE", [&ctl] { ctl.confirmImport(); }, "danger"));
            break;
        }
        case Panel::Abandon: {
            // This panel lists what would be lost, so it can open only while a run is set.
            const rules::Run& run = *game.run;
            // The panel asks two questions. On the title with startOver set it confirms replacing
            // the run with a new one; otherwise it confirms ending the run. The flag counts only
            // together with the title.
            bool over = title && view.startOver;
            bool practice = view.startOver == "practice";
            heading = over ? "START OVER?" : "END THIS RUN?";
            body.push_back(box("flag-row", "flag-row", {box("flag", "white-flag", {box("pole", "flag-pole", {}), box("cloth", "flag-cloth", {})})}));
            body.push_back(label("text", "modal-text", "Your current coins, bag, charms, and trophy will be lost."));
            // The bag and the charms are held by pointers that may be null, which count as 0.
            std::size_t bag = run.bag ? run.bag->size() : 0;
            body.push_back(row("coins", "Coins", std::to_string(run.coins)));
            body.push_back(row("bag", "Symbols in your bag", std::to_string(bag)));
            body.push_back(row("charms", "Charms", std::to_string(run.charms ? run.charms->size() : 0)));
            body.push_back(row("downed", "Outlaws brought down", fmt::format("{} / {}", run.beaten, c.content.outlaws.size())));
            std::string note = over ? std::string("This run stays in your records. ") +
                                          (practice ? "Target practice starts now." : "A new run starts immediately.")
                                    : "This run stays in your records. You return to the main menu.";
            body.push_back(label("note", "modal-note", note));
            if (over) {
                // The two confirmations call different methods: confirmStartOver goes on to a new
                // run or the tutorial, abandonRun goes back to the main menu.
                footer.push_back(button("KEEP CURRENT RUN", close, "primary"));
                footer.push_back(button(practice ? "TUTORIAL" : "NEW GAME", [&ctl] { ctl.confirmStartOver(); }, "danger"));
            } else {
                footer.push_back(button("KEEP PLAYING", close, "primary"));
                footer.push_back(button("END RUN", [&ctl] { ctl.abandonRun(); }, "danger"));
            }
            break;
        }
        default:
            break;
    }
    // The panel's name is part of the key, so moving from one menu to another changes the modal's
    // key.
    return modal("menu-" + std::string(state::panelName(view.panel)), heading, classes({"menu", swap}), std::move(body),
                 std::move(footer));
}

// Must list the same panels as the switch above. A panel left out here never opens, and one listed
// without a case there would come up as a modal with no heading or buttons.
bool menuPanel(Panel p) {
    switch (p) {
        case Panel::Settings: case Panel::Preferences: case Panel::Tools: case Panel::Update: case Panel::Diagnostics:
        case Panel::Install: case Panel::Restore: case Panel::Credits: case Panel::Abandon:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<engine::Descriptor> settingsScreen(const Context& c, const state::GameState& game, const state::ViewState& view) {
    bool open = menuPanel(view.panel);
    // The corner and an open menu never show together. The underscore keeps the flag from hiding
    // the function corner, which is called just below.
    bool corner_ = cornerShows(game, view) && !open;
    if (!open && !corner_) return std::nullopt;
    Items items;
    if (corner_) items.push_back(corner(c, game, view));
    // Every menu but the first of a visit comes up without its entrance.
    bool title = view.screen == state::Screen::Title;
    // Settings and Abandon count as a visit's first menu anywhere, Preferences only on the title;
    // in a run it is reached through Settings. All others get the "swap" class.
    bool first = view.panel == Panel::Settings || view.panel == Panel::Abandon || (title && view.panel == Panel::Preferences);
    if (open) items.push_back(menuPanel(c, game, view, first ? "" : "swap"));
    return box("settings", "settings-root", std::move(items));
}

}  // namespace screens
