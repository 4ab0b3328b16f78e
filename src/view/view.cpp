/*
 * Owns the one renderer the game draws with and joins it to the page. startRenderer reads the
 * page's facts and switches, opens the GPU and the storage, builds the renderer and hands it a
 * frame loop whose callbacks forward to it. The small functions after it look the renderer up on
 * every call, so before a start or after a stop they do nothing or give a neutral answer.
 * artPageUrls works with or without a renderer.
 */
#include "src/view/view.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace view {

namespace {
std::unique_ptr<Renderer>& host() {
    // The sole owner of the renderer: references and pointers handed out from here die with the
    // reset in stopRenderer.
    static std::unique_ptr<Renderer> r;
    return r;
}
}  // namespace

Renderer& startRenderer(float width, float height, SafeArea safe) {
    // The old renderer goes before anything new is read, so a throw before the new one is stored
    // leaves none at all.
    stopRenderer();
    platform::PageFacts page = platform::pageFacts();
    RendererOptions options;
    options.width = width;
    options.height = height;
    options.safe = safe;
    options.devicePixelRatio = page.devicePixelRatio;
    options.coarsePointer = page.coarsePointer;
    options.astc = astcWanted(platform::pageSwitch("textures"), platform::pageSwitch("compression"));
    options.clear = 0x6b3a22;
    // Static, so the storage is opened once and stays valid across restarts; the renderer gets
    // only a raw pointer to it.
    static std::unique_ptr<platform::storage::Local> storage = platform::storage::openLocal();
    // No antialiasing on coarse-pointer devices.
    auto gpu = platform::openGpu(!page.coarsePointer);
    host() = std::make_unique<Renderer>(std::move(gpu), options, storage.get());
    // The callbacks below keep this raw pointer, so they may run only while this renderer lives.
    Renderer* r = host().get();
    platform::PageEvents events;
    // A frame that throws is a fault to see, not a reason to stop (see reportFrameFault).
    events.frame = [r](double now) {
        try {
            r->frame(now);
        } catch (const std::exception& e) {
            reportFrameFault(e.what());
        }
    };
    events.input = [r] { r->input(); };
    events.visibility = [r](bool hidden) { r->visibility(hidden); };
    events.resize = [r](float w, float h) { r->resize(w, h); };
    events.pointer = [r](int type, int id, float x, float y, int pointerType, int button) {
        gfx::PointerInput in;
        in.id = id;
        in.at = {x, y};
        // Held to 0..2 before the cast, so a device type of 7 becomes 2 and not a value beyond
        // that range.
        in.type = static_cast<gfx::PointerType>(std::clamp(pointerType, 0, 2));
        in.button = button;
        r->pointer(type, in);
    };
    r->attach(platform::openFrameLoop(std::move(events)));
    // The page may already be hidden at the start, so its present state is passed on once by hand.
    r->visibility(page.hidden);
    r->showSceneArt();
    return *r;
}

void stopRenderer() { host().reset(); }
Renderer* renderer() { return host().get(); }

std::function<void()> onFrame(FrameClock::Callback callback) {
    // The callback is dropped, but the caller still gets a stop function it can call without a
    // check.
    if (!renderer()) return [] {};
    return renderer()->clock().onFrame(std::move(callback));
}
void keepLooping() {
    if (renderer()) renderer()->clock().keepLooping();
}
void dueIn(double seconds) {
    if (renderer()) renderer()->clock().dueIn(seconds);
}
double gameTime() { return renderer() ? renderer()->clock().gameTime() : 0; }

void loadSceneArt(const std::string& scene, bool wide, bool withShared, std::function<void(bool, const std::string&)> done) {
    // Without a renderer the request is dropped and done is not called, so a caller must not wait
    // for it.
    if (renderer()) renderer()->loadSceneArt(scene, wide, withShared, std::move(done));
}
void loadLaterArt() {
    if (renderer()) renderer()->loadLaterArt();
}

std::vector<std::string> artPageUrls() {
    const AtlasSet* set = artSet();
    if (!set) set = &chooseArtSet(builtAtlas(), builtArtResolution());
    bool astc = false;
    // astcWanted throws on wrong switches. Here that means pages without ASTC, while startRenderer
    // lets the same error through.
    try {
        astc = astcWanted(platform::pageSwitch("textures"), platform::pageSwitch("compression"));
    } catch (const std::exception&) {
    }
    return view::artPageUrls(*set, astc);
}

std::vector<std::pair<std::string, std::string>> graphicsDiagnostics() {
    if (renderer()) return renderer()->diagnostics();
    return {{"Renderer", "none"}, {"Art set", "none"}};
}

}  // namespace view
