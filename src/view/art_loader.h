// Keeps exactly the wanted atlas pages resident: fetches every wanted page at once, turns them into
// textures one at a time (now pages first; later pages only while the player is idle), unloads the
// pages no longer wanted, and after a lost context loads them all again. Pictures follow their pages
// through the picture book, so views never rebuild for the art.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/gfx/picture.h"
#include "src/platform/gl.h"
#include "src/view/art_atlas.h"

namespace view {

class ArtLoader {
public:
    using Done = std::function<void(bool ok, const std::string& error)>;
    using Timer = std::function<void(double seconds, std::function<void()> fn)>;

    ArtLoader(platform::Gpu& gpu, gfx::PictureBook& book, const AtlasSet& set, bool astc, Timer after,
              std::function<bool()> playerIdle);
    ~ArtLoader();

    // Wants exactly these pages; `done` runs once every now page is in, or with the error of the first
    // now page that could not load. A newer call makes an older `done` stale: it is dropped.
    void want(std::vector<int> now, std::vector<int> later, Done done);
    // More later pages, on top of those wanted.
    void addLater(const std::vector<int>& later);
    // Whether a now page is missing (the scheduler stops and input is blocked meanwhile).
    bool loading() const;
    bool resident(int page) const { return loaded_.count(page) > 0; }
    std::vector<int> residentPages() const;

    // The context is gone: every page is dropped and waiting work pauses until it comes back.
    void contextLost();
    // Every wanted page loads again; `onNowIn` runs when the now pages are in.
    void contextRestored(std::function<void()> onNowIn);

private:
    struct Fetch {
        int token = 0;
        bool astc = false;
        int attempts = 0;
    };

    bool wanted(int page) const;
    void sync();
    void startFetch(int page, bool astc);
    void pump();
    void uploaded(int page, int token, platform::GpuTexture texture, bool ok, const std::string& error);
    void checkNowIn();
    void fail(const std::string& error);

    platform::Gpu& gpu_;
    gfx::PictureBook& book_;
    const AtlasSet& set_;
    bool astc_;
    Timer after_;
    std::function<bool()> playerIdle_;

    std::vector<int> now_, later_;
    std::map<int, platform::GpuTexture> loaded_;
    std::map<int, Fetch> fetches_;
    Done done_;
    std::function<void()> restoredNowIn_;
    int nextToken_ = 1;
    int epoch_ = 0;
    bool uploading_ = false;
    bool waiting_ = false;  // a later page waits for the player to be idle
    bool lost_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace view
