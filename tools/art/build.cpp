/*
 * Turns the picture list into atlas pages, an index and a report, stage by stage in runBuild.
 * Composed SVG text becomes stills, stills give streaks, both are packed into pages, and the
 * encoded pages get the file names that the index records. The stages hand over through vectors
 * whose entries refer to one another by position, so the order of elements must hold from one
 * stage to the next. Drawing and encoding run on threads and reuse cached files; packing and index
 * writing stay on the calling thread. Bad bundles, missing fonts and failed compositions are
 * printed together before any drawing starts.
 */
#include "tools/art/build.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "tools/art/check.h"
#include "tools/art/compose.h"
#include "tools/art/encode.h"
#include "tools/art/index.h"
#include "tools/art/manifest.h"
#include "tools/art/pack.h"
#include "tools/art/raster.h"
#include "tools/art/sheet.h"

namespace art {

namespace fs = std::filesystem;

namespace {

// The packing sets: the key names the set, the scale multiplies every page's own res.
struct SetSpec {
    // Goes into the index, the messages and the contact sheet's file name, so a new key changes
    // the outputs as well.
    const char* key;
    double scale;
    int limit;  // largest page side in pixels
};
// The position in this table is the set number used throughout the build: Job::set, PageWork::set,
// sheetItems and atlas.sets all count by it.
constexpr SetSpec SETS[] = {{"0.5", 0.5, 2048}, {"1", 1, 2048}, {"2", 2, 4096}, {"3", 3, 4096}};

// Bundles in page order: what the title needs first.
constexpr const char* BUNDLES[] = {"chrome", "title", "title-wide", "shared", "fight", "fight-wide", "map"};

// A streak is this much taller than its still (307 / 192 at the symbols' res).
constexpr double STREAK_TALL = 1.6;
constexpr int PAD = 2;  // transparent pixels round every frame, the inner one a copy of the edge
// Its whole part is in the cache name of an encoded page (84 gives -q84), so going to 85 encodes
// every page afresh.
constexpr float WEBP_QUALITY = 84;

// The position in BUNDLES doubles as the sort key of the page groups: chrome is 0, map is 6. An
// unknown name gives -1, which runBuild reports as a problem before the rank is used as an index.
int bundleRank(const std::string& b) {
    for (size_t i = 0; i < std::size(BUNDLES); ++i)
        if (b == BUNDLES[i]) return static_cast<int>(i);
    return -1;
}

// Runs f(i) for i in [0, n) on `jobs` threads; the first exception is rethrown.
template <class F>
void parallel(size_t n, int jobs, F f) {
    // The threads draw their indices from one shared counter, so a slow item holds up only the
    // thread that took it. f runs concurrently and must keep to its own item, or to atomics for
    // what is shared.
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex m;
    auto work = [&] {
        while (true) {
            size_t i = next++;
            if (i >= n) return;
            try {
                f(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!failure) failure = std::current_exception();
                // Moves the counter to the end, so no thread takes a further item. Items already
                // being worked on still run to completion.
                next = n;
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share too. With one job nothing is spawned and
    // the items run in order.
    for (int t = 1; t < jobs; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    // Thrown only after the joins: leaving this function with a joinable thread in the pool would
    // terminate the program.
    if (failure) std::rethrow_exception(failure);
}

// Copies the picture onto the page with its edge pixels repeated one pixel outward, so filtering at
// the frame's border never pulls in a neighbour.
void blit(Image& page, const Image& img, int x0, int y0) {
    // Runs one pixel past each side and clamps the source back: for a picture 4 wide, x goes from
    // -1 to 4 and reads columns 0, 0, 1, 2, 3, 3. The corners are filled the same way. With PAD at
    // 2, the outermost ring of the box stays transparent.
    for (int y = -1; y <= img.h; ++y) {
        int sy = std::clamp(y, 0, img.h - 1);
        int py = y0 + y;
        if (py < 0 || py >= page.h) continue;
        for (int x = -1; x <= img.w; ++x) {
            int sx = std::clamp(x, 0, img.w - 1);
            int px = x0 + x;
            if (px < 0 || px >= page.w) continue;
            page.px[static_cast<size_t>(py) * page.w + px] = img.at(sx, sy);
        }
    }
}

struct Job {
    // For a still, an index into the manifest's pictures. For a streak, an index into stills, so
    // its picture is found in two steps.
    size_t picture;
    size_t set;
    bool streak;
    int w, h;
    std::string key;  // cache key: the composed source and the pixel size
    Image image;
};

// A KB is 1024 bytes here: 1536 bytes print as 1.5 KB.
std::string fmtKb(size_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024.0);
    return buf;
}

}  // namespace

int runBuild(const BuildOptions& o, std::ostream& out, std::ostream& err) {
    auto started = std::chrono::steady_clock::now();
    fs::path artDir = fs::path(o.top) / "art";
    fs::path outDir = o.out;
    // The cache may live outside the tree (CI keeps it between clean builds); what it holds is keyed by
    // content, so a stale entry is never used.
    fs::path cacheDir = o.cache.empty() ? outDir / "cache" : fs::path(o.cache);
    fs::path pageDir = outDir / "page";
    std::error_code ec;
    fs::create_directories(cacheDir, ec);
    fs::create_directories(pageDir, ec);
    if (ec) {
        err << "sj-art: cannot create " << outDir.string() << " or " << cacheDir.string() << ": " << ec.message() << "\n";
        return 1;
    }

    Manifest m;
    try {
        m = readManifest(artDir.string());
    } catch (const ManifestError& e) {
        err << e.what() << "\n";
        return 1;
    }

    // Every name the content and the code ask for must have art.
    auto missing = missingArt(m, gatherWants(o.top));
    for (const std::string& e : missing) err << e << "\n";
    if (!missing.empty()) return 1;

    std::vector<std::string> problems;
    for (const Picture& p : m.pictures) {
        if (bundleRank(p.get("bundle")) < 0) problems.push_back(p.where + ": picture " + p.name + ": no bundle \"" + p.get("bundle") + "\"");
    }
    std::vector<std::string> fonts;
    for (const char* f : {"node_modules/@fontsource/bungee/files/bungee-latin-400-normal.woff",
                          "node_modules/@fontsource/barlow-semi-condensed/files/barlow-semi-condensed-latin-600-normal.woff",
                          "node_modules/@fontsource/barlow-semi-condensed/files/barlow-semi-condensed-latin-800-normal.woff"}) {
        fs::path font = fs::path(o.top) / f;
        if (!fs::exists(font)) problems.push_back("sj-art: the font " + font.string() + " is missing; run scripts/setup.sh");
        fonts.push_back(font.string());
    }
    registerFonts(fonts);

    // Compose every picture's SVG (cheap, one thread); a missing source is reported by picture.
    Sources sources(artDir.string(), o.emojiDir);
    // Matches m.pictures index for index. A failed composition leaves its entry empty, which is
    // never drawn because the collected problems end the run first.
    std::vector<std::string> svgs(m.pictures.size());
    for (size_t i = 0; i < m.pictures.size(); ++i) {
        try {
            svgs[i] = compose(m, m.pictures[i], sources);
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    for (const std::string& e : problems) err << e << "\n";
    if (!problems.empty()) return 1;

    // One job per picture and set, then the streaks (which start from their stills).
    std::vector<Job> stills;
    for (size_t s = 0; s < std::size(SETS); ++s) {
        for (size_t i = 0; i < m.pictures.size(); ++i) {
            const Picture& p = m.pictures[i];
            // A picture with w 64 and res 2 comes out 64, 128, 256 and 384 pixels wide in the four
            // sets. The lower bound of 1 below keeps a very small or unset size from giving an
            // empty image.
            double res = p.number("res", 1) * SETS[s].scale;
            int w = std::max(1, static_cast<int>(std::lround(p.number("w", 0) * res)));
            int h = std::max(1, static_cast<int>(std::lround(p.number("h", 0) * res)));
            // The key covers the composed SVG and the pixel size, so one drawing at 64x64 and at
            // 128x128 has two cache files, and an edited template or label gets a new one.
            stills.push_back(Job{i, s, false, w, h, sha256(svgs[i] + "|" + std::to_string(w) + "x" + std::to_string(h)), {}});
        }
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of one
    // thread.
    int jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Counts the stills that were not in the cache; atomic because the workers raise it. Streaks
    // are left out, so the report's cache figures speak of stills alone.
    std::atomic<int> drawn{0};
    try {
        parallel(stills.size(), jobs, [&](size_t i) {
            Job& j = stills[i];
            std::string path = (cacheDir / (j.key + ".raw")).string();
            // The stored size is compared too. A file that loads with another size is treated as a
            // miss, drawn again and overwritten.
            if (loadRaw(path, j.image) && j.image.w == j.w && j.image.h == j.h) return;
            try {
                j.image = rasterise(svgs[j.picture], j.w, j.h);
            } catch (const RasterError& e) {
                // Thrown again with the manifest place and the picture's name, since rasterise is
                // given only the SVG and a size and could not tell which picture failed.
                throw RasterError(m.pictures[j.picture].where + ": picture " + m.pictures[j.picture].name + ": " + e.what());
            }
            saveRaw(path, j.image);
            ++drawn;
        });
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
    std::vector<Job> streaks;
    for (size_t i = 0; i < stills.size(); ++i) {
        const Job& j = stills[i];
        if (!m.pictures[j.picture].flag("streak")) continue;
        // Only the height grows; the width stays that of the still. A still 64 high gives 64 * 1.6
        // = 102.4, so a streak 102 high.
        int h = static_cast<int>(std::lround(j.h * STREAK_TALL));
        // The still's key is part of the hash, so a changed still gives its streak a new key as
        // well.
        streaks.push_back(Job{i, j.set, true, j.w, h, sha256("streak|" + j.key + "|" + std::to_string(h)), {}});
    }
    // Runs after the stills have been joined: each streak reads the finished image of its still,
    // and stills is no longer written to.
    parallel(streaks.size(), jobs, [&](size_t i) {
        Job& j = streaks[i];
        std::string path = (cacheDir / (j.key + ".raw")).string();
        if (loadRaw(path, j.image) && j.image.w == j.w && j.image.h == j.h) return;
        j.image = streak(stills[j.picture].image, j.h);
        saveRaw(path, j.image);
    });

    // Pack: per set, one run of pages per (bundle, res, boot) group, in bundle order.
    AtlasRecord atlas;
    for (const Picture& p : m.pictures) atlas.names.push_back(p.name);
    // A page on its way to disk. The pages of all sets sit in one vector so that they can be
    // encoded in a single parallel run; set says which SetRecord gets the finished record.
    struct PageWork {
        size_t set;
        PageRecord record;
        Image image;
        std::vector<uint8_t> webp;
    };
    std::vector<PageWork> pages;
    std::vector<std::vector<SheetItem>> sheetItems(std::size(SETS));
    for (size_t s = 0; s < std::size(SETS); ++s) {
        SetRecord set;
        set.key = SETS[s].key;
        struct Member {
            std::string name;
            // Points into stills or streaks, so neither vector may grow or be moved from while the
            // groups are in use.
            const Image* image;
        };
        // The map walks its keys in order, which makes the key the page order. Res is negated, so
        // 3 sorts as -3 ahead of 2. Each group is packed by itself, so a page holds one bundle and
        // one res, and is either boot or later as a whole.
        std::map<std::tuple<int, double, bool>, std::vector<Member>> groups;
        auto add = [&](const Image& image, size_t picture, const std::string& name) {
            const Picture& p = m.pictures[picture];
            // Higher res first inside a bundle; boot pages before later ones.
            groups[{bundleRank(p.get("bundle")), -p.number("res", 1), !p.flag("boot")}].push_back({name, &image});
        };
        for (const Job& j : stills)
            if (j.set == s) {
                add(j.image, j.picture, m.pictures[j.picture].name);
                // These items point into stills as well and are read near the end of the run for
                // the contact sheets, so stills must stay unchanged until then.
                sheetItems[s].push_back({m.pictures[j.picture].name, &j.image});
            }
        for (const Job& j : streaks)
            if (j.set == s) {
                size_t picture = stills[j.picture].picture;
                // The prefix keeps the streak's frame apart from the still of the same picture,
                // which is listed under the plain name.
                add(j.image, picture, "streak:" + m.pictures[picture].name);
            }
        for (auto& [key, members] : groups) {
            auto [rank, negRes, later] = key;
            std::vector<Box> boxes;
            // Padding is added on both sides, so a 128x128 picture asks for 132x132. Box k belongs
            // to member k, which the placement loop below relies on.
            for (const Member& mem : members) boxes.push_back({mem.image->w + 2 * PAD, mem.image->h + 2 * PAD});
            Packing packing;
            try {
                packing = pack(boxes, SETS[s].limit);
            } catch (const std::exception& e) {
                err << "sj-art: set " << SETS[s].key << ", bundle " << BUNDLES[rank] << ": " << e.what() << "\n";
                return 1;
            }
            // Counts the pages of this set alone, while base below counts across all sets. If the
            // first set made 5 pages, the opening group of the second has first 0 and base 5.
            // Frames store the number within the set; blit needs the one within pages.
            size_t first = set.pages.size();
            for (const Box& b : packing.pages) {
                PageWork w;
                w.set = s;
                // The res is turned positive again and scaled: res 2 in the 0.5 set is recorded as
                // 1. The file name stays empty until the page has been encoded.
                w.record = PageRecord{"", -negRes * SETS[s].scale, !later, BUNDLES[rank], b.w, b.h};
                w.image.w = b.w;
                w.image.h = b.h;
                w.image.px.assign(static_cast<size_t>(b.w) * b.h, 0);
                pages.push_back(std::move(w));
                // An empty record holds the place, so the page numbers stored in the frames are
                // right before the file names are known.
                set.pages.push_back(PageRecord{});
            }
            size_t base = pages.size() - packing.pages.size();
            for (size_t k = 0; k < members.size(); ++k) {
                const Placement& at = packing.at[k];
                blit(pages[base + at.page].image, *members[k].image, at.x + PAD, at.y + PAD);
                // The frame starts PAD inside its box and has the picture's own size, so the index
                // leaves the padding out.
                set.frames.push_back(FrameRecord{members[k].name, static_cast<int>(first + at.page), at.x + PAD, at.y + PAD,
                                                 members[k].image->w, members[k].image->h});
            }
        }
        atlas.sets.push_back(std::move(set));
    }

    // Encode the pages (cached by their pixels), name them by content, write them into the page.
    try {
        parallel(pages.size(), jobs, [&](size_t i) {
            PageWork& w = pages[i];
            // Pixels are four bytes each, hence the factor. The quality is part of the key because
            // the same pixels encode differently at another setting.
            std::string key = sha256(w.image.px.data(), w.image.px.size() * 4) + "-q" + std::to_string(static_cast<int>(WEBP_QUALITY));
            std::string path = (cacheDir / (key + ".webp")).string();
            // An empty cached file counts as a miss, so a write that left nothing behind is not
            // taken for a page.
            if (!readBytes(path, w.webp) || w.webp.empty()) {
                w.webp = encodeWebp(w.image, WEBP_QUALITY);
                writeBytes(path, w.webp.data(), w.webp.size());
            }
            // Named by the encoded bytes: an unchanged page keeps its name and a changed one gets
            // a new name. Pages with the same bytes and the same boot flag end up with one name.
            w.record.file = std::string("atlas-") + (w.record.boot ? "boot-" : "later-") + sha256(w.webp.data(), w.webp.size()).substr(0, 16) + ".webp";
        });
    } catch (const std::exception& e) {
        err << "sj-art: " << e.what() << "\n";
        return 1;
    }
    std::set<std::string> written;
    {
        std::vector<size_t> perSet(std::size(SETS), 0);
        for (PageWork& w : pages) {
            // Pages and their placeholder records were appended in the same order, so a running
            // count per set puts each finished record back into its own slot.
            atlas.sets[w.set].pages[perSet[w.set]++] = w.record;
            fs::path file = pageDir / w.record.file;
            // A name already seen means that the same file was handled in this run. The record
            // above is still filled in, so both pages point to it.
            if (!written.insert(w.record.file).second) continue;
            // The name already stands for the content, so an existing file is rewritten only when
            // its size differs, as after a write that was cut short.
            if (!fs::exists(file) || fs::file_size(file) != w.webp.size()) {
                if (!writeBytes(file.string(), w.webp.data(), w.webp.size())) {
                    err << "sj-art: cannot write " << file.string() << "\n";
                    return 1;
                }
            }
        }
    }
    // Pages of earlier builds leave the page.
    for (const auto& e : fs::directory_iterator(pageDir)) {
        std::string name = e.path().filename().string();
        // Only names starting with atlas- are considered, so other files in the folder stay.
        if (name.rfind("atlas-", 0) == 0 && !written.count(name)) fs::remove(e.path(), ec);
    }

    for (const SetRecord& s : atlas.sets) {
        TitleRecord t;
        t.key = s.key;
        for (const PageRecord& p : s.pages) {
            if (p.bundle == "chrome" || p.bundle == "title") t.narrow.push_back(p.file);
        }
        // The wide title uses the narrow pages too, so its list starts as a copy and the
        // title-wide pages follow.
        t.wide = t.narrow;
        for (const PageRecord& p : s.pages)
            if (p.bundle == "title-wide") t.wide.push_back(p.file);
        if (t.narrow.empty()) {
            err << "sj-art: set " << s.key << " has no chrome or title pages; the title could not show\n";
            return 1;
        }
        atlas.title.push_back(std::move(t));
    }
    normalise(atlas);

    // The index: rewritten only when it changes, so an unchanged art build recompiles nothing.
    auto writeIfChanged = [&](const fs::path& path, const std::string& text) {
        std::vector<uint8_t> old;
        if (readBytes(path.string(), old) && std::string(old.begin(), old.end()) == text) return true;
        return writeBytes(path.string(), text.data(), text.size());
    };
    if (!writeIfChanged(outDir / "atlas_index.cpp", indexSource(atlas)) || !writeIfChanged(outDir / "atlas.json", indexJson(atlas))) {
        err << "sj-art: cannot write the index into " << outDir.string() << "\n";
        return 1;
    }

    if (o.sheets) {
        // One item per set, and there are four sets, so more than four threads would find nothing
        // to do.
        parallel(std::size(SETS), std::min<int>(jobs, 4), [&](size_t s) {
            std::string title = std::string("Scorvane Jubilo art, set ") + SETS[s].key + "x: " + std::to_string(sheetItems[s].size()) + " pictures";
            // The last argument grows with the square root of the scale: 141, 200, 283 and 346 for
            // the four sets. The lower bound of 120 would first matter for a scale under 0.36.
            Image sheet = contactSheet(sheetItems[s], title, static_cast<int>(std::lround(std::max(120.0, 200 * std::sqrt(SETS[s].scale)))));
            writePng(sheet, (outDir / (std::string("contact-") + SETS[s].key + ".png")).string());
        });
    }

    // Budgets.
    std::string report;
    for (const SetRecord& s : atlas.sets) {
        size_t total = 0;
        // Adds up by page record, so a file shared by two pages of a set counts twice.
        for (const PageRecord& p : s.pages) total += fs::file_size(pageDir / p.file);
        report += "set " + s.key + ": " + std::to_string(s.pages.size()) + " pages, " + std::to_string(s.frames.size()) + " frames, " + fmtKb(total) + "\n";
    }
    for (const TitleRecord& t : atlas.title) {
        size_t narrow = 0, wide = 0;
        for (const std::string& f : t.narrow) narrow += fs::file_size(pageDir / f);
        // The wide list contains the narrow pages, so this sum is the whole wide title and not the
        // extra over narrow.
        for (const std::string& f : t.wide) wide += fs::file_size(pageDir / f);
        report += "title " + t.key + ": narrow " + std::to_string(t.narrow.size()) + " pages " + fmtKb(narrow) + ", wide " +
                  std::to_string(t.wide.size()) + " pages " + fmtKb(wide) + "\n";
    }
    // Printed cut to tenths and then to five characters, so 12.37 seconds show as 12.30.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report += std::to_string(m.pictures.size()) + " pictures, " + std::to_string(drawn.load()) + " rasterised (" +
              std::to_string(stills.size() - drawn.load()) + " from the cache), " + std::to_string(jobs) + " threads, " +
              std::to_string(static_cast<int>(seconds * 10) / 10.0).substr(0, 5) + " s\n";
    writeIfChanged(outDir / "report.txt", report);
    out << report;
    return 0;
}

}  // namespace art
