#include "tools/audio/bake.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "src/audio/pitch.h"
#include "src/audio/wav.h"
#include "src/kdl/kdl.h"

namespace bake {

namespace fs = std::filesystem;

namespace {

constexpr double HEADROOM = 0.98;  // a rendering louder than this is stored quieter, its gain making up
constexpr float QUIET = 0.0005f;   // below this a rendering's end is cut off: under a few steps of 16 bits
constexpr double END_FADE_S = 0.01;

// The frames up to the last one that can be heard, plus a short fade.
std::size_t heardFrames(const audio::Pcm& pcm) {
    std::size_t last = 0;
    for (const auto& ch : pcm.channels) {
        for (std::size_t i = ch.size(); i > last; --i) {
            if (std::fabs(ch[i - 1]) > QUIET) {
                last = i;
                break;
            }
        }
    }
    return std::min(pcm.frames(), last + std::size_t(END_FADE_S * pcm.rate));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string text(const kdl::Node& n, std::string_view key) {
    const kdl::Value* v = n.property(key);
    return v && v->isString() ? v->string : std::string();
}

// The music key of a mood, from the soundtrack.
std::optional<std::string> moodKey(const content::Content& content, std::string_view mood) {
    for (const content::MusicDef& m : content.music) {
        if (m.id == mood) return m.key;
    }
    return std::nullopt;
}

bool isMood(const content::Content& content, std::string_view mood) {
    return std::any_of(content.music.begin(), content.music.end(), [&](const content::MusicDef& m) { return m.id == mood; });
}

std::string literal(std::string_view s) { return fmt::format("\"{}\"", s); }

}  // namespace

audio::SheetIndex readPlan(std::string_view planText, const content::Content& content) {
    kdl::Document doc = kdl::parse(planText);
    std::vector<std::string> errors;
    for (const kdl::SyntaxError& e : doc.errors) errors.push_back(fmt::format("{}:{}: {}", e.line, e.column, e.message));
    audio::SheetIndex index;
    for (const kdl::Node& n : doc.output) {
        std::string where = fmt::format("line {}", n.line);
        if (n.name != "sheet" || n.values.size() != 1 || !n.values[0].isString()) {
            errors.push_back(where + ": expected sheet \"<name>\" key=<mood> moods=\"<moods>\"; see the comment at the top");
            continue;
        }
        audio::Sheet sheet;
        sheet.file = n.values[0].string + ".wav";
        sheet.key = text(n, "key");
        sheet.moods = words(text(n, "moods"));
        const kdl::Value* preload = n.property("preload");
        sheet.preload = preload && preload->isBoolean() && preload->boolean;
        if (!isMood(content, sheet.key)) errors.push_back(fmt::format("{}: key \"{}\" is not a mood of content/soundtrack.kdl; name one", where, sheet.key));
        for (const std::string& m : sheet.moods) {
            if (!isMood(content, m)) errors.push_back(fmt::format("{}: mood \"{}\" is not in content/soundtrack.kdl; name one", where, m));
        }
        std::optional<std::string> key = moodKey(content, sheet.key);
        for (const kdl::Node& e : n.children) {
            std::string at = fmt::format("line {}", e.line);
            const content::SoundDef* s = e.values.size() == 1 && e.values[0].isString() ? content.sounds.find(e.values[0].string) : nullptr;
            if (e.name != "entry" || !s) {
                errors.push_back(at + ": expected entry \"<a sound of content/sounds.kdl>\"");
                continue;
            }
            if (audio::playsDirect(*s)) {
                errors.push_back(fmt::format("{}: \"{}\" plays straight from its samples; a sheet gains nothing, leave it out", at, s->id));
            }
            int semis = s->key ? audio::keyShift(s->key, key, false) : 0;
            std::vector<int> steps;
            for (const std::string& w : words(text(e, "steps"))) {
                try {
                    steps.push_back(std::stoi(w));
                } catch (const std::exception&) {
                    errors.push_back(fmt::format("{}: step \"{}\" is not a whole number", at, w));
                }
            }
            if (steps.empty()) steps.push_back(semis);
            const kdl::Value* variants = e.property("variants");
            int count = variants && variants->integer ? int(variants->whole) : s->variants;
            if (count < 1 || count > s->variants) {
                errors.push_back(fmt::format("{}: \"{}\" has {} variants; bake 1 to {}", at, s->id, s->variants, s->variants));
            }
            for (int step : steps) {
                // Unkeyed sounds are played in whole-tone steps: an odd step would never be asked for.
                if (!s->key && step % 2 != 0) {
                    errors.push_back(fmt::format("{}: \"{}\" has no key, so its steps are whole tones; {} is odd", at, s->id, step));
                }
                audio::SheetEntry entry;
                entry.id = s->id;
                entry.step = step;
                entry.semis = semis;
                entry.variants = count;
                sheet.entries.push_back(entry);
            }
        }
        index.sheets.push_back(std::move(sheet));
    }
    if (!errors.empty()) {
        std::string all;
        for (const std::string& e : errors) all += "\ntools/audio/sheets.kdl: " + e;
        throw std::runtime_error(all.substr(1));
    }
    return index;
}

std::uintmax_t bakeSheets(audio::SheetIndex& index, const content::Content& content, const audio::SampleLookup& samples,
                          const fs::path& out) {
    fs::path folder = out / "audio/sfx-baked";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::uintmax_t bytes = 0;
    for (audio::Sheet& sheet : index.sheets) {
        std::vector<audio::Pcm> parts;
        bool stereo = false;
        for (audio::SheetEntry& e : sheet.entries) {
            const content::SoundDef& s = *content.sounds.find(e.id);
            stereo = stereo || s.stereo;
            e.hash = audio::soundHash(&s, e.step, e.semis);
            e.each = 0;
            // Rendered the way the page renders it: the step's pitch with each variant's spread.
            audio::RenderAsk ask;
            ask.rate = index.rate;
            ask.keyRatio = std::pow(2.0, e.semis / 12.0);
            double peak = 0;
            std::vector<audio::Pcm> variants;
            for (int v = 0; v < e.variants; ++v) {
                ask.variant = v;
                ask.pitch = std::pow(2.0, e.step / 12.0) * (s.key ? 1 : audio::variantSpread(v, s.variants));
                ask.seed = std::uint32_t(std::hash<std::string>{}(fmt::format("{}|{}|{}", e.id, e.step, e.semis))) + std::uint32_t(v);
                audio::Pcm pcm = audio::renderSound(s, ask, samples);
                for (const auto& ch : pcm.channels)
                    for (float x : ch) peak = std::max(peak, double(std::fabs(x)));
                e.each = std::max(e.each, heardFrames(pcm));
                variants.push_back(std::move(pcm));
            }
            e.gain = peak > HEADROOM ? peak / HEADROOM : 1;
            auto fade = std::size_t(END_FADE_S * index.rate);
            for (audio::Pcm& pcm : variants) {
                for (auto& ch : pcm.channels) {
                    ch.resize(e.each, 0.0f);
                    for (std::size_t i = 0; i < e.each; ++i) {
                        double tail = e.each - i < fade ? double(e.each - i) / double(fade) : 1;
                        ch[i] = float(ch[i] / e.gain * tail);
                    }
                }
                parts.push_back(std::move(pcm));
            }
        }
        audio::Pcm all;
        all.rate = index.rate;
        all.channels.assign(stereo ? 2 : 1, {});
        std::size_t offset = 0;
        std::size_t part = 0;
        for (audio::SheetEntry& e : sheet.entries) {
            e.offset = offset;
            for (int v = 0; v < e.variants; ++v, ++part) {
                const audio::Pcm& pcm = parts[part];
                for (std::size_t c = 0; c < all.channels.size(); ++c) {
                    const auto& from = pcm.channels[std::min(c, pcm.channels.size() - 1)];
                    all.channels[c].insert(all.channels[c].end(), from.begin(), from.end());
                }
                offset += e.each;
            }
        }
        std::string wav = audio::writeWav(all);
        std::ofstream(folder / sheet.file, std::ios::binary) << wav;
        bytes += wav.size();
    }
    std::ofstream(out / "sheets_index.cpp", std::ios::binary) << indexSource(index);
    return bytes;
}

std::string indexSource(const audio::SheetIndex& index) {
    std::string src =
        "// Made by sj-samples from tools/audio/sheets.kdl when it baked the sheets; do not edit.\n"
        "#include \"src/audio/sheets.h\"\n\nnamespace audio {\n\nconst SheetIndex& bakedSheets() {\n";
    src += fmt::format("    static const SheetIndex index{{{}, {}, {{\n", index.version, index.rate);
    for (const audio::Sheet& sheet : index.sheets) {
        std::vector<std::string> moods;
        for (const std::string& m : sheet.moods) moods.push_back(literal(m));
        src += fmt::format("        {{{}, {}, {{{}}}, {}, {{\n", literal(sheet.file), literal(sheet.key), fmt::join(moods, ", "),
                           sheet.preload ? "true" : "false");
        for (const audio::SheetEntry& e : sheet.entries) {
            src += fmt::format("            {{{}, {}, {}, {}, {}, {}, {}, {}}},\n", literal(e.id), e.step, e.semis, e.variants,
                               e.offset, e.each, e.gain, literal(e.hash));
        }
        src += "        }},\n";
    }
    src += "    }};\n    return index;\n}\n\n}  // namespace audio\n";
    return src;
}

}  // namespace bake
