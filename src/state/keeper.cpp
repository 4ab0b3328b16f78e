// The play clock and the game store's side of starting, committing and finishing runs: the stamps,
// the meta record's lessons and the archive, in the order a run's start and end need them.
#include <algorithm>
#include <cmath>

#include "src/state/state.h"

namespace state {

namespace {

bool ended(const rules::Run& run) { return run.phase == rules::Phase::Won || run.phase == rules::Phase::Lost; }

Ref<Meta> shared(Meta meta) { return std::make_shared<const Meta>(std::move(meta)); }

GamePatch runPatch(rules::RunPtr run) {
    GamePatch p;
    p.run = std::move(run);
    return p;
}

}  // namespace

// ---- The play clock ----

void PlayClock::start(double now) {
    pending_ = 0;
    last_ = now;
    running_ = true;
}

void PlayClock::tick(double now, bool counting) {
    // Of an idle stretch only its first two minutes count; a clock that went backwards adds nothing.
    if (running_ && counting) pending_ += std::clamp(now - last_, 0.0, IDLE_CAP_MS);
    last_ = now;
}

std::int64_t PlayClock::take() {
    auto ms = static_cast<std::int64_t>(std::llround(pending_));
    pending_ = 0;
    return ms;
}

// ---- Runs ----

void RunKeeper::start(rules::RunPtr fresh, std::int64_t now) {
    rules::Run run = *fresh;
    if (!run.practice) run.startedAt = now;
    run.locked = lockedTrophies(*store_.get().meta);
    clock_.start(static_cast<double>(now));
    GamePatch patch = runPatch(rules::share(std::move(run)));
    patch.active = true;
    // A real run taking the practice's place (the practice skipped) counts the player as tutored in
    // the same change, so a page that dies on the way never keeps the one without the other.
    const GameState& state = store_.get();
    if (state.run->practice && !fresh->practice && !state.meta->tutored) {
        Meta meta = *state.meta;
        meta.tutored = true;
        patch.meta = shared(std::move(meta));
    }
    store_.set(std::move(patch));
}

void RunKeeper::resume(std::int64_t now) {
    const rules::RunPtr& stored = store_.get().run;
    if (!stored->practice && !stored->startedAt) {
        rules::Run run = *stored;
        run.startedAt = now;
        store_.set(runPatch(rules::share(std::move(run))));
    }
    clock_.start(static_cast<double>(now));
}

void RunKeeper::finish(rules::Run& run, std::int64_t now) {
    std::int64_t played = clock_.take();
    if (!run.practice) run.playedMs = run.playedMs.value_or(0) + played;
    if (!run.endedAt) run.endedAt = now;
}

bool RunKeeper::commit(rules::RunPtr next, std::int64_t now) {
    const GameState& state = store_.get();
    if (!next || next == state.run) return false;
    bool turnedReal = state.run->practice && !next->practice;
    // Only the commit that ends a run teaches it: a later change to the finished run (its end card
    // seen) must not count it twice.
    bool justEnded = !next->practice && ended(*next) && !next->endedAt;
    if (!turnedReal && !justEnded) {
        store_.set(runPatch(std::move(next)));
        return true;
    }
    rules::Run run = *next;
    Meta meta = *state.meta;
    if (turnedReal) {
        run.startedAt = now;
        clock_.start(static_cast<double>(now));
        meta.tutored = true;
    }
    if (justEnded) {
        finish(run, now);
        if (run.phase == rules::Phase::Won && !run.starred) run.starred = newlyStarred(meta, run);
        meta = learnEnd(meta, run);
    }
    rules::RunPtr committed = rules::share(std::move(run));
    GamePatch patch = runPatch(committed);
    patch.meta = shared(std::move(meta));
    store_.set(std::move(patch));
    if (justEnded) keep(committed, false, now);
    return true;
}

void RunKeeper::abandon(std::int64_t now) {
    const GameState& state = store_.get();
    if (ended(*state.run)) return;
    rules::Run run = *state.run;
    finish(run, now);
    rules::RunPtr given = abandonRun(rules::share(std::move(run)), now);
    GamePatch patch = runPatch(given);
    patch.active = false;
    if (!given->practice) patch.meta = shared(learnEnd(*state.meta, *given));
    store_.set(std::move(patch));
    keep(given, true, now);
}

void RunKeeper::skipTutorial() {
    const Ref<Meta>& meta = store_.get().meta;
    if (meta->tutored) return;
    Meta next = *meta;
    next.tutored = true;
    GamePatch patch;
    patch.meta = shared(std::move(next));
    store_.set(std::move(patch));
}

void RunKeeper::keep(const rules::RunPtr& run, bool abandoned, std::int64_t now) {
    if (!archive_ || run->practice) return;
    archive_->keep(run, abandoned, now, [callback = archived](bool kept) {
        if (callback) callback(kept);
    });
}

void RunKeeper::tick(double now, bool onRunScreen) {
    const rules::Run& run = *store_.get().run;
    clock_.tick(now, onRunScreen && !run.practice && !ended(run));
}

void RunKeeper::bank() {
    const rules::RunPtr& stored = store_.get().run;
    std::int64_t played = clock_.take();
    if (stored->practice || played == 0) return;
    rules::Run run = *stored;
    run.playedMs = run.playedMs.value_or(0) + played;
    store_.set(runPatch(rules::share(std::move(run))));
}

void RunKeeper::pageHidden() {
    bank();
    clock_.stop();
}

}  // namespace state
