// A drawing device for tests: it keeps texture sizes, records every call as a line, and holds art
// uploads until the test settles them.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/platform/gl.h"

namespace view::testing {

// The calls share two maps: sizes_ follows the textures, while fetches holds each art request
// under its token. An upload only joins a queue, and settle joins the two by giving the upload's
// texture the size its fetch asked for.
class TestGpu final : public platform::Gpu {
public:
    struct Upload {
        int token;
        platform::GpuTexture into;
        bool fresh;
        platform::ArtDone done;
    };

    std::string name() const override { return "test"; }
    bool isWebGl2() const override { return true; }
    bool lost() const override { return lost_; }
    bool supportsAstc() const override { return astc; }
    // The base size is scaled and cut down to whole pixels: a resolution of 1.5 gives 585 x 1266.
    platform::PixelSize fitScreen(float resolution) override {
        return {static_cast<int>(390 * resolution), static_cast<int>(844 * resolution)};
    }
    void beginFrame(platform::Rgb) override { calls.push_back("frame"); }
    void endFrame() override { calls.push_back("end"); }
    platform::GpuTexture createTexture() override {
        // Ids count up from 1 and are not reused, so a destroyed texture's id never comes to mean
        // a newer one.
        platform::GpuTexture t = next_++;
        sizes_[t] = {};
        return t;
    }
    void destroyTexture(platform::GpuTexture texture) override { sizes_.erase(texture); }
    platform::PixelSize textureSize(platform::GpuTexture texture) const override {
        // Uses find because indexing would add an entry and raise liveTextures. An unknown or
        // destroyed texture reads as the default size.
        auto it = sizes_.find(texture);
        return it == sizes_.end() ? platform::PixelSize{} : it->second;
    }
    void drawText(platform::GpuTexture into, const platform::TextPaint& paint) override {
        sizes_[into] = {paint.width, paint.height};
        calls.push_back(fmt::format("text {}", into));
    }
    void drawPath(platform::GpuTexture into, const platform::PathPaint& paint) override {
        sizes_[into] = {paint.width, paint.height};
        calls.push_back(fmt::format("path {} {}x{}", into, paint.width, paint.height));
    }
    void beginTarget(platform::GpuTexture target, int width, int height) override {
        sizes_[target] = {width, height};
        calls.push_back(fmt::format("target {} {}x{}", target, width, height));
    }
    void endTarget() override { calls.push_back("untarget"); }
    void drawQuads(platform::GpuTexture texture, std::span<const platform::GpuQuad> quads, platform::GpuBlend) override {
        calls.push_back(fmt::format("quads {} x{}", texture, quads.size()));
        // The span only views the caller's quads, so they are copied. Each call replaces the batch
        // before it.
        lastQuads.assign(quads.begin(), quads.end());
    }
    void filter(platform::GpuTexture from, platform::GpuTexture to, const platform::GpuFilter& f) override {
        sizes_[to] = textureSize(from);
        calls.push_back(fmt::format("filter {} {}", static_cast<int>(f.kind), f.radius));
    }
    void applyMask(platform::GpuTexture content, platform::GpuTexture mask, bool inverted) override {
        calls.push_back(fmt::format("mask {} by {}{}", content, mask, inverted ? " inverted" : ""));
    }
    void fetchArt(const platform::ArtFetch& fetch) override {
        // The request stays here after its upload settles; only abortArt removes it. A second
        // fetch with the same token replaces the first.
        fetches[fetch.token] = fetch;
        calls.push_back(fmt::format("fetch {}{}", fetch.page, fetch.astc ? " astc" : ""));
    }
    void abortArt(int token) override {
        // An upload already queued for this token stays queued. Settling it still runs its
        // callback, but returns -1 and leaves the texture's size alone.
        fetches.erase(token);
        calls.push_back(fmt::format("abort {}", token));
    }
    void uploadArt(int token, platform::GpuTexture into, bool fresh, platform::ArtDone done) override {
        uploads.push_back({token, into, fresh, std::move(done)});
    }
    void onContextLost(std::function<void()> lost, std::function<void()> restored) override {
        lostFn = std::move(lost);
        restoredFn = std::move(restored);
    }

    // Settles the oldest upload; returns the page it was for.
    int settle(bool ok = true, const std::string& error = {}) {
        // The queue must not be empty. The upload is taken off before its callback runs, so the
        // callback may queue another one.
        Upload u = std::move(uploads.front());
        uploads.pop_front();
        // The count check keeps the lookup from adding an empty fetch. The page is read before the
        // callback, which could abort the token.
        int page = fetches.count(u.token) ? fetches[u.token].page : -1;
        if (ok && fetches.count(u.token)) sizes_[u.into] = {fetches[u.token].width, fetches[u.token].height};
        u.done(ok, error);
        return page;
    }
    void loseContext() {
        // Set before the callback, so code running in it already sees lost() as true. Texture
        // sizes are kept.
        lost_ = true;
        if (lostFn) lostFn();
    }
    void restoreContext() {
        lost_ = false;
        if (restoredFn) restoredFn();
    }
    std::size_t liveTextures() const { return sizes_.size(); }

    bool astc = false;
    std::vector<std::string> calls;
    std::vector<platform::GpuQuad> lastQuads;
    std::map<int, platform::ArtFetch> fetches;
    std::deque<Upload> uploads;
    std::function<void()> lostFn, restoredFn;

private:
    bool lost_ = false;
    platform::GpuTexture next_ = 1;
    std::map<platform::GpuTexture, platform::PixelSize> sizes_;
};

}  // namespace view::testing
