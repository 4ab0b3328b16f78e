// Natively there is no canvas: a device that keeps texture sizes and draws nothing, a frame loop
// whose clock tests move by hand, and timers queued until a test runs them.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "src/platform/gl.h"

namespace platform {

namespace {

// Stands in for the graphics device, the frame loop and delayed calls where nothing is drawn. The
// device answers size questions from a table that its drawing and target calls fill in. The loop
// starts no frames and reads the same millisecond clock that runLater stamps its timers with. That
// clock stands still until runTimers moves it on, firing what falls due, or setNowMs sets it,
// firing nothing.
class HeadlessGpu final : public Gpu {
public:
    std::string name() const override { return "headless"; }
    bool isWebGl2() const override { return false; }
    bool lost() const override { return false; }
    bool supportsAstc() const override { return false; }
    // Fractions of a pixel are cut off: a resolution of 1.25 gives 487 by 1055.
    PixelSize fitScreen(float resolution) override {
        return {static_cast<int>(390 * resolution), static_cast<int>(844 * resolution)};
    }
    void beginFrame(Rgb) override {}
    void endFrame() override {}
    // Handles count up from 1 and are not reused; a texture measures 0 by 0 until something is
    // drawn into it.
    GpuTexture createTexture() override {
        GpuTexture t = next_++;
        sizes_[t] = {};
        return t;
    }
    void destroyTexture(GpuTexture texture) override { sizes_.erase(texture); }
    PixelSize textureSize(GpuTexture texture) const override {
        auto it = sizes_.find(texture);
        return it == sizes_.end() ? PixelSize{} : it->second;
    }
    void drawText(GpuTexture into, const TextPaint& paint) override { sizes_[into] = {paint.width, paint.height}; }
    void drawPath(GpuTexture into, const PathPaint& paint) override { sizes_[into] = {paint.width, paint.height}; }
    void beginTarget(GpuTexture target, int width, int height) override { sizes_[target] = {width, height}; }
    void endTarget() override {}
    void drawQuads(GpuTexture, std::span<const GpuQuad>, GpuBlend) override {}
    // The result takes its source's size, so an unknown source leaves `to` at 0 by 0.
    void filter(GpuTexture from, GpuTexture to, const GpuFilter&) override { sizes_[to] = textureSize(from); }
    void applyMask(GpuTexture, GpuTexture, bool) override {}
    void fetchArt(const ArtFetch& fetch) override { fetches_[fetch.token] = fetch; }
    void abortArt(int token) override { fetches_.erase(token); }
    // Answers before returning. The fetch stays on record, so a token can be uploaded again until
    // abortArt drops it; after that `done` gets the error and `into` keeps its size.
    void uploadArt(int token, GpuTexture into, bool, ArtDone done) override {
        // There are no pages to decode natively.
        auto it = fetches_.find(token);
        if (it != fetches_.end()) sizes_[into] = {it->second.width, it->second.height};
        done(it != fetches_.end(), it != fetches_.end() ? std::string() : "art page: not fetched");
    }
    void onContextLost(std::function<void()>, std::function<void()>) override {}

private:
    GpuTexture next_ = 1;
    std::map<GpuTexture, PixelSize> sizes_;
    std::map<int, ArtFetch> fetches_;
};

double& nowMs() {
    static double now = 0;
    return now;
}

struct Timer {
    double at;
    // Breaks ties, so timers due at the same moment fire in the order they were queued.
    long order;
    std::function<void()> fn;
};

std::vector<Timer>& timers() {
    static std::vector<Timer> t;
    return t;
}

class HeadlessLoop final : public FrameLoop {
public:
    explicit HeadlessLoop(PageEvents events) : events_(std::move(events)) {}
    void displayFrames(bool) override {}
    void timerFrame(double) override {}
    double nowMs() const override { return platform::nowMs(); }

private:
    PageEvents events_;
};

}  // namespace

std::unique_ptr<Gpu> openGpu(bool) { return std::make_unique<HeadlessGpu>(); }

PageFacts pageFacts() { return {}; }
std::unique_ptr<FrameLoop> openFrameLoop(PageEvents events) { return std::make_unique<HeadlessLoop>(std::move(events)); }

void runLater(double seconds, std::function<void()> fn) {
    static long order = 0;
    timers().push_back({nowMs() + seconds * 1000, order++, std::move(fn)});
}

std::string pageSwitch(const std::string&) { return {}; }

void logLine(const std::string& line, bool error) { std::fprintf(error ? stderr : stdout, "%s\n", line.c_str()); }

namespace native {

// The end time is fixed up front, but timers queued by a callback still run in this call if due by
// then: with runTimers(1) from 0, one fired at 400 that asks for 0.5 s more runs at 900.
int runTimers(double seconds) {
    const double until = nowMs() + seconds * 1000;
    int ran = 0;
    for (;;) {
        auto& t = timers();
        auto next = std::min_element(t.begin(), t.end(), [](const Timer& a, const Timer& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (next == t.end() || next->at > until) break;
        // Taken out of the queue before it runs, since its callback may call runLater and
        // reallocate the vector.
        Timer timer = std::move(*next);
        t.erase(next);
        // After setNowMs has jumped past a timer's time, the timer fires late without turning the
        // clock back.
        nowMs() = std::max(nowMs(), timer.at);
        timer.fn();
        ++ran;
    }
    nowMs() = until;
    return ran;
}

void setNowMs(double ms) { nowMs() = ms; }

}  // namespace native

}  // namespace platform
