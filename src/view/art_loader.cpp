/*
 * Carries atlas pages from wanted, through fetched, to textures held in the picture book. want(),
 * addLater() and contextRestored() call sync(), which drops unwanted pages and starts missing
 * fetches, and then pump(), which uploads one page at a time. The answer reaches uploaded(), which
 * stores the texture, retries or gives the page up, and calls pump() again to keep the chain
 * going. A page has an entry in fetches_ from the start of its fetch until it is loaded, dropped
 * or given up. Tokens, the epoch and the alive flag tell late answers from current ones.
 */
#include "src/view/art_loader.h"

#include <algorithm>

#include <fmt/format.h>

namespace view {

namespace {
// A later page looks again this often for the player to be idle.
constexpr double LATER_WAIT_S = 0.1;
// A page's bitmap is decoded up to three times, the later attempts from a fresh fetch.
constexpr int DECODE_ATTEMPTS = 3;

bool holds(const std::vector<int>& pages, int page) { return std::find(pages.begin(), pages.end(), page) != pages.end(); }
}  // namespace

// gpu, book and set are kept as references, so they must outlive the loader; its destructor still
// calls the first two.
ArtLoader::ArtLoader(platform::Gpu& gpu, gfx::PictureBook& book, const AtlasSet& set, bool astc, Timer after,
                     std::function<bool()> playerIdle)
    : gpu_(gpu), book_(book), set_(set), astc_(astc), after_(std::move(after)), playerIdle_(std::move(playerIdle)) {}

// Clearing the flag first makes timer and upload callbacks return before they touch a loader that
// is being torn down.
ArtLoader::~ArtLoader() {
    *alive_ = false;
    for (auto& [page, f] : fetches_) gpu_.abortArt(f.token);
    for (auto& [page, texture] : loaded_) {
        book_.pageUnloaded(page);
        gpu_.destroyTexture(texture);
    }
}

bool ArtLoader::wanted(int page) const { return holds(now_, page) || holds(later_, page); }

void ArtLoader::want(std::vector<int> now, std::vector<int> later, Done done) {
    now_ = std::move(now);
    later_.clear();
    // A page in both lists counts as a now page: now {0} with later {0, 3} leaves later {3}.
    for (int p : later)
        if (!holds(now_, p)) later_.push_back(p);
    // Set before checkNowIn(), which runs it at once when the now pages are all resident already.
    done_ = std::move(done);
    sync();
    checkNowIn();
    pump();
}

void ArtLoader::addLater(const std::vector<int>& later) {
    for (int p : later)
        if (!wanted(p)) later_.push_back(p);
    sync();
    pump();
}

// With no now pages this is false, so an empty want() succeeds immediately.
bool ArtLoader::loading() const {
    return std::any_of(now_.begin(), now_.end(), [&](int p) { return !loaded_.count(p); });
}

std::vector<int> ArtLoader::residentPages() const {
    std::vector<int> out;
    for (auto& [page, texture] : loaded_) out.push_back(page);
    return out;
}

void ArtLoader::sync() {
    // Pages neither now nor later leave; fetches no longer wanted are aborted.
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (!wanted(it->first)) {
            // The book lets go of the page before its texture is destroyed, so pictures are not
            // left pointing at a dead one.
            book_.pageUnloaded(it->first);
            gpu_.destroyTexture(it->second);
            it = loaded_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        if (!wanted(it->first)) {
            gpu_.abortArt(it->second.token);
            it = fetches_.erase(it);
        } else {
            ++it;
        }
    }
    // While the context is lost the lists still change, but fetching waits for contextRestored()
    // to call this again.
    if (lost_) return;
    for (const auto* list : {&now_, &later_})
        for (int p : *list)
            if (!loaded_.count(p) && !fetches_.count(p)) startFetch(p, astc_ && gpu_.supportsAstc() && !set_.pages[p].astc.empty());
}

void ArtLoader::startFetch(int page, bool astc) {
    const AtlasPage& p = set_.pages[page];
    Fetch f;
    // A new token for each fetch makes any answer to an earlier fetch of the same page stale.
    f.token = nextToken_++;
    f.astc = astc;
    fetches_[page] = f;
    gpu_.fetchArt({f.token, page, std::string(astc ? p.astc : p.file), astc, p.w, p.h});
}

void ArtLoader::pump() {
    if (uploading_ || lost_) return;
    int next = -1;
    for (int p : now_)
        if (!loaded_.count(p) && fetches_.count(p)) {
            next = p;
            break;
        }
    if (next < 0) {
        for (int p : later_)
            if (!loaded_.count(p) && fetches_.count(p)) {
                next = p;
                break;
            }
        if (next < 0) return;
        // A later page never stutters an interaction: it waits for the player to be idle.
        if (!playerIdle_()) {
            if (!waiting_) {
                waiting_ = true;
                std::weak_ptr<bool> alive = alive_;
                after_(LATER_WAIT_S, [this, alive] {
                    if (alive.expired() || !*alive.lock()) return;
                    // Cleared before pump(), so that a player who is still busy gets another
                    // timer.
                    waiting_ = false;
                    pump();
                });
            }
            return;
        }
    }
    Fetch& f = fetches_[next];
    ++f.attempts;
    uploading_ = true;
    platform::GpuTexture texture = gpu_.createTexture();
    const int token = f.token, epoch = epoch_;
    std::weak_ptr<bool> alive = alive_;
    // Only a WebP retry asks for a fresh fetch: attempt 1 passes false, attempts 2 and 3 pass
    // true.
    gpu_.uploadArt(token, texture, !f.astc && f.attempts > 1, [this, alive, next, token, texture, epoch](bool ok, const std::string& error) {
        if (alive.expired() || !*alive.lock()) return;
        if (epoch != epoch_) {
            // An upload begun before the context was lost must not clear uploading_, which may by
            // now belong to a newer upload.
            gpu_.destroyTexture(texture);
            return;
        }
        uploaded(next, token, texture, ok, error);
    });
}

void ArtLoader::uploaded(int page, int token, platform::GpuTexture texture, bool ok, const std::string& error) {
    uploading_ = false;
    auto it = fetches_.find(page);
    // Stale: the page is no longer wanted, or was asked for again since.
    if (it == fetches_.end() || it->second.token != token) {
        gpu_.destroyTexture(texture);
        pump();
        return;
    }
    if (ok) {
        fetches_.erase(it);
        loaded_[page] = texture;
        book_.pageLoaded(page, texture);
        checkNowIn();
        pump();
        return;
    }
    gpu_.destroyTexture(texture);
    // Copied, because the branches below erase the entry and still need its values.
    Fetch f = it->second;
    if (f.astc) {
        // ASTC trouble always falls back to the WebP file, silently.
        fetches_.erase(it);
        // The new entry starts at zero attempts, so the failed ASTC try does not use up a WebP
        // one.
        startFetch(page, false);
    } else if (f.attempts < DECODE_ATTEMPTS && error.find("HTTP") == std::string::npos) {
        // Decoding failed: try again from a fresh fetch.
    } else {
        // Reached at once on an HTTP error, otherwise on the third failed decode. A failed now
        // page stays in now_, so loading() stays true and the next sync() fetches it again.
        fetches_.erase(it);
        if (holds(now_, page)) {
            fail(error);
        } else {
            platform::logLine(fmt::format("Later art could not load: {}", error), true);
            later_.erase(std::remove(later_.begin(), later_.end(), page), later_.end());
        }
    }
    pump();
}

void ArtLoader::checkNowIn() {
    if (lost_ || loading()) return;
    if (done_) {
        Done done = std::move(done_);
        // Emptied before the call, so the callback may call want() and set a new one without
        // losing it.
        done_ = nullptr;
        done(true, {});
    }
    if (restoredNowIn_) {
        auto fn = std::move(restoredNowIn_);
        restoredNowIn_ = nullptr;
        fn();
    }
}

void ArtLoader::fail(const std::string& error) {
    // Only the first failure is reported; later ones find no callback.
    if (!done_) return;
    Done done = std::move(done_);
    done_ = nullptr;
    done(false, error);
}

void ArtLoader::contextLost() {
    lost_ = true;
    // now_, later_ and a pending done_ are kept, which is what lets contextRestored() pick the
    // work up again.
    ++epoch_;
    uploading_ = false;
    for (auto& [page, f] : fetches_) gpu_.abortArt(f.token);
    fetches_.clear();
    for (auto& [page, texture] : loaded_) {
        book_.pageUnloaded(page);
        gpu_.destroyTexture(texture);
    }
    loaded_.clear();
}

void ArtLoader::contextRestored(std::function<void()> onNowIn) {
    // Must come first, since sync(), checkNowIn() and pump() all hold back while this is set.
    lost_ = false;
    restoredNowIn_ = std::move(onNowIn);
    sync();
    checkNowIn();
    pump();
}

}  // namespace view
