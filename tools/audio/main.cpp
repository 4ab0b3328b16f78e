// sj-samples: makes the game's samples from tools/audio/samples.kdl into <out>/audio/sfx/<name>.wav,
// with a report of every sample (length, peak, level, clipping, silence) and a contact sheet of their
// waveforms. Instruments come from FluidSynth and a General MIDI soundfont, the announcer from
// espeak-ng, the rest from synth.cpp. A sample whose recipe has not changed is kept from the last run.
// Then the sound sheets of tools/audio/sheets.kdl are baked from those samples into <out>/audio/sfx-baked/
// with the index the page compiles in (<out>/sheets_index.cpp).
//
// Usage: sj-samples --top <source tree> --out <folder> [--soundfont <sf2>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "src/audio/wav.h"
#include "src/content/content.h"
#include "tools/audio/bake.h"
#include "tools/audio/midi.h"
#include "tools/audio/synth.h"

namespace fs = std::filesystem;

namespace {

constexpr double RATE = 16000;       // the samples' rate: a third of the bytes of 48 kHz, enough for effects
constexpr double PEAK = 0.89;        // every sample is brought to this peak
// The fade at a sample's end: 480 frames at RATE.
constexpr double FADE_S = 0.03;
constexpr std::uintmax_t SFX_BUDGET = 12'000'000;  // the page's sound effects, samples and sheets together

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// One line that stands for a recipe, compared with the last run's to decide whether its sample is
// kept. A true boolean adds 0.5 so that it reads differently from false. Only the recipe itself
// goes in: a change to RATE, PEAK or the soundfont does not alter the text.
std::string recipeText(const kdl::Node& n) {
    std::string s = n.name;
    for (const auto& v : n.values) s += " " + v.string;
    for (const auto& [k, v] : n.properties) s += fmt::format(" {}={}", k, v.isString() ? v.string : fmt::format("{}", v.number + (v.boolean ? 0.5 : 0)));
    return s;
}

// A property that is missing or not a number gives the fallback.
double num(const kdl::Node& n, std::string_view key, double fallback) {
    const kdl::Value* v = n.property(key);
    return v && v->isNumber() ? v->number : fallback;
}

// To one channel (unless `stereo`), at RATE, cut to `ms` with a short fade, brought to PEAK.
audio::Pcm finish(audio::Pcm in, double ms, bool stereo) {
    audio::Pcm out;
    out.rate = RATE;
    std::size_t channels = stereo ? std::min<std::size_t>(2, in.channels.size()) : 1;
    // The length is fixed here: 500 ms gives 8000 frames. A source that ends earlier leaves zeros
    // behind it.
    auto frames = std::size_t(ms / 1000 * RATE);
    out.channels.assign(channels, std::vector<float>(frames, 0));
    // Source frames per output frame: 3 for a 48 kHz source. Lowering in.rate makes the step
    // smaller, so the sound comes out longer and deeper.
    double step = in.rate / RATE;
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            double pos = double(i) * step;
            auto j = std::size_t(pos);
            // Interpolation needs the frame after j, so the output stays silent from here on.
            if (j + 1 >= in.frames()) break;
            double frac = pos - double(j), v = 0;
            // Averaging a pair of source frames is enough of a low-pass for halving the rate.
            std::size_t from = stereo ? c : 0, to = stereo ? c + 1 : in.channels.size();
            for (std::size_t k = from; k < to; ++k) {
                const auto& ch = in.channels[k];
                double a = ch[j] + (ch[j + 1] - ch[j]) * frac;
                // The same interpolation one source frame later. With a step of 3, output frame 1
                // is the mean of source frames 3 and 4. At steps up to 1.5, or at the source's
                // end, b equals a and the averaging changes nothing.
                double b = j + 2 < ch.size() && step > 1.5 ? ch[j + 1] + (ch[j + 2] - ch[j + 1]) * frac : a;
                v += (a + b) / 2;
            }
            // Dividing by the number of channels mixed keeps a mono mix from growing louder with
            // each one.
            out.channels[c][i] = float(v / double(to - from));
        }
    }
    double peak = 0;
    for (auto& ch : out.channels)
        for (float x : ch) peak = std::max(peak, double(std::fabs(x)));
    // One gain for all channels keeps the stereo balance. Pure silence keeps gain 1, which avoids
    // dividing by zero and lets check() find it.
    double gain = peak > 0 ? PEAK / peak : 1;
    auto fade = std::size_t(FADE_S * RATE);
    for (auto& ch : out.channels) {
        for (std::size_t i = 0; i < ch.size(); ++i) {
            double g = gain;
            // In 8000 frames the fade starts at frame 7521 with 479/480 and ends at frame 7999
            // with 1/480. Adding on the left, instead of subtracting from the unsigned size, keeps
            // this right for samples shorter than the fade.
            if (i + fade > ch.size()) g *= double(ch.size() - i) / double(fade);
            if (i < 48) g *= double(i) / 48;  // no click at the very start
            ch[i] = float(ch[i] * g);
        }
    }
    return out;
}

// The measurements of one finished sample, a row of the report.
struct Check {
    std::string name;
    double seconds = 0, peak = 0, rms = 0;
    int clipped = 0;
    bool silent = false;
};

Check check(const std::string& name, const audio::Pcm& p) {
    Check c{name, p.seconds()};
    double sum = 0;
    std::size_t n = 0;
    for (const auto& ch : p.channels) {
        for (float x : ch) {
            c.peak = std::max(c.peak, double(std::fabs(x)));
            // finish() scales the peak to 0.89, so a sample fresh from it counts none. Stereo
            // channels are counted separately.
            if (std::fabs(x) >= 0.999) ++c.clipped;
            sum += double(x) * x;
            ++n;
        }
    }
    c.rms = n ? std::sqrt(sum / double(n)) : 0;
    // A sample with no frames has zero peak and level, so it counts as silent too.
    c.silent = c.peak < 0.01 || c.rms < 0.001;
    return c;
}

// The contact sheet: every sample's waveform (its peak envelope) in a grid, as one SVG page.
std::string contactSheet(const std::vector<std::pair<std::string, audio::Pcm>>& all) {
    constexpr int COLS = 8, W = 180, H = 70;
    // Rounds up: 9 samples take 2 rows.
    int rows = int((all.size() + COLS - 1) / COLS);
    std::string svg = fmt::format("<svg xmlns='http://www.w3.org/2000/svg' width='{}' height='{}' font-family='sans-serif' "
                                  "font-size='10'><rect width='100%' height='100%' fill='#1b1a19'/>\n", COLS * W, rows * H);
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto& [name, p] = all[k];
        int x0 = int(k % COLS) * W, y0 = int(k / COLS) * H;
        std::string top, bottom;
        const int COLS_PX = W - 10;
        for (int col = 0; col < COLS_PX; ++col) {
            // Each column ends where the next begins, so no frame is missed: 8000 frames over 170
            // columns start with 0 to 46. With fewer frames than columns, some columns are empty
            // and draw as silence.
            std::size_t a = p.frames() * std::size_t(col) / COLS_PX, b = p.frames() * std::size_t(col + 1) / COLS_PX;
            double m = 0;
            // Only the first channel is drawn.
            for (std::size_t i = a; i < b; ++i) m = std::max(m, double(std::fabs(p.channels[0][i])));
            top += fmt::format("{},{:.1f} ", x0 + 5 + col, y0 + 38 - m * 26);
            // Prepending makes the lower edge run right to left, so that top followed by bottom
            // goes once around the outline. A peak of 0.89 reaches about 23 pixels either side of
            // the middle line, clear of the name above.
            bottom = fmt::format("{},{:.1f} ", x0 + 5 + col, y0 + 38 + m * 26) + bottom;
        }
        svg += fmt::format("<polygon points='{}{}' fill='#e8b84a'/><text x='{}' y='{}' fill='#ddd'>{} {:.2f}s</text>\n", top,
                           bottom, x0 + 5, y0 + 10, name, p.seconds());
    }
    return svg + "</svg>\n";
}

// Checks recipes against sounds before writing anything, then makes or keeps each sample, writes
// the reports, and bakes the sheets last, since they are rendered from the finished samples.
// Returns the exit code; exceptions are left to main().
int run(const fs::path& top, const fs::path& out, const std::string& soundfont) {
    std::string text = readFile(top / "tools/audio/samples.kdl");
    kdl::Document doc = kdl::parse(text);
    if (!doc.errors.empty()) {
        std::cerr << fmt::format("sj-samples: tools/audio/samples.kdl:{}:{}: {}\n", doc.errors[0].line, doc.errors[0].column,
                                 doc.errors[0].message);
        return 1;
    }
    // Every sample the sounds name must have a recipe, and every recipe a sound that names it.
    auto content = content::load();
    std::set<std::string> named, made;
    // How much of each sample any layer reads: its length at its fastest rate. Nothing past that is kept.
    std::map<std::string, double> needMs;
    for (const content::SoundDef& s : content->sounds) {
        for (const content::SoundLayer& l : s.layers) {
            named.insert(l.files.begin(), l.files.end());
            // A layer of 200 ms at rate 2 reads 400 ms of its sample, so 420 ms are kept with the
            // margin. Rates below 1 count as 1, and a missing rateTo as 0.
            double fastest = std::max({1.0, l.rate, l.rateTo.value_or(0.0)});
            for (const std::string& f : l.files) needMs[f] = std::max(needMs[f], l.ms * fastest + 20);
        }
    }
    // at() throws for a recipe without a name, so the later uses of values[0] can rely on there
    // being one.
    for (const kdl::Node& n : doc.output) made.insert(n.values.at(0).string);
    int problems = 0;
    for (const std::string& n : named) {
        // The comma keeps the count inside the if. Every mismatch is printed before the run stops.
        if (!made.count(n)) std::cerr << fmt::format("sj-samples: content/sounds.kdl names \"{}\"; give it a recipe in tools/audio/samples.kdl\n", n), ++problems;
    }
    for (const std::string& n : made) {
        if (!named.count(n)) std::cerr << fmt::format("sj-samples: \"{}\" is made but no sound plays it; drop it or use it\n", n), ++problems;
    }
    // Past this point the two sets of names are equal, so needMs has an entry for every recipe.
    if (problems) return 1;

    fs::path sfx = out / "audio/sfx", cache = out / "samples-cache";
    fs::create_directories(sfx);
    fs::create_directories(cache);
    // Sample name to recipe text, as the last run left them. Without the file the map stays empty
    // and everything is made.
    std::map<std::string, std::string> before;
    {
        std::ifstream in(cache / "recipes.txt");
        std::string line;
        while (std::getline(in, line)) {
            auto tab = line.find('\t');
            if (tab != std::string::npos) before[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    // Whether a sample can be kept: same recipe text as last time, and its WAV still there.
    // Deleting a WAV is enough to have it made again.
    auto fresh = [&](const kdl::Node& n) {
        std::string name = n.values[0].string;
        auto it = before.find(name);
        return it != before.end() && it->second == recipeText(n) && fs::exists(sfx / (name + ".wav"));
    };

    std::vector<midi::Note> notes;
    std::vector<const kdl::Node*> instruments;
    bool stale = false;
    for (const kdl::Node& n : doc.output) {
        if (n.name != "gm" && n.name != "drum") continue;
        instruments.push_back(&n);
        // All instruments share one MIDI file, so a single changed recipe has the whole lot
        // rendered again.
        stale = stale || !fresh(n);
    }
    std::map<std::string, audio::Pcm> made_;
    if (stale) {
        for (std::size_t i = 0; i < instruments.size(); ++i) {
            const kdl::Node& n = *instruments[i];
            bool drum = n.name == "drum";
            // Instrument i starts at i slots. Channel 9, counted from zero, is General MIDI's
            // percussion channel; the others cycle through 0 to 8 and so never land on it. Recipes
            // give lengths and rolls in milliseconds, while notes take seconds.
            notes.push_back({midi::SLOT_S * double(i), num(n, "ms", 500) / 1000, drum ? 9 : int(i % 9), int(num(n, "program", 0)),
                             int(num(n, "note", 60)), int(num(n, "velocity", 100)), num(n, "roll", 0) / 1000});
        }
        fs::path mid = cache / "instruments.mid", wav = cache / "instruments.wav";
        writeFile(mid, midi::file(notes));
        // Reverb and chorus are off (-R 0 -C 0), so no effect tail runs from one slot into the
        // next.
        std::string cmd = fmt::format("fluidsynth -n -i -q -R 0 -C 0 -g 0.6 -r 48000 -O s16 -T wav -F '{}' '{}' '{}' >/dev/null 2>&1",
                                      wav.string(), soundfont, mid.string());
        if (std::system(cmd.c_str()) != 0) {
            std::cerr << "sj-samples: fluidsynth failed; install fluidsynth and fluid-soundfont-gm (deps/debian/audio.txt)\n";
            return 1;
        }
        std::string error;
        auto all = audio::readWav(readFile(wav), &error);
        if (!all) {
            std::cerr << "sj-samples: " << error << "\n";
            return 1;
        }
        for (std::size_t i = 0; i < instruments.size(); ++i) {
            audio::Pcm slot;
            slot.rate = all->rate;
            // Both bounds use the same formula, so slot i ends exactly where slot i + 1 begins.
            auto a = std::size_t(midi::SLOT_S * double(i) * all->rate), b = std::size_t(midi::SLOT_S * double(i + 1) * all->rate);
            for (const auto& ch : all->channels) {
                // The rendering may end before the last slot does. The bounds are then held to its
                // size, and finish() fills the rest with zeros.
                slot.channels.emplace_back(ch.begin() + std::ptrdiff_t(std::min(a, ch.size())), ch.begin() + std::ptrdiff_t(std::min(b, ch.size())));
            }
            made_[instruments[i]->values[0].string] = std::move(slot);
        }
    }

    std::vector<std::pair<std::string, audio::Pcm>> finished;
    std::vector<Check> checks;
    std::string recipes;
    for (const kdl::Node& n : doc.output) {
        std::string name = n.values[0].string;
        fs::path file = sfx / (name + ".wav");
        // Collected for kept samples too, because the file is rewritten whole.
        recipes += name + "\t" + recipeText(n) + "\n";
        audio::Pcm pcm;
        // Once any instrument is stale, made_ holds them all, and even the unchanged ones are
        // written anew.
        if (fresh(n) && !(made_.count(name))) {
            // Already finished, so it is not scaled or faded again. It is still loaded, because
            // the checks, the contact sheet and the baking need its frames.
            pcm = *audio::readWav(readFile(file));
        } else {
            audio::Pcm raw;
            double ms = num(n, "ms", 500);
            bool stereo = false;
            if (n.name == "gm" || n.name == "drum") {
                // Always found: an instrument that reaches this line is either in made_ already or
                // was not fresh, which had them all rendered.
                raw = made_.at(name);
                ms += 150;  // the instrument's own release after the note ends
            } else if (n.name == "voice") {
                fs::path said = cache / (name + ".wav");
                const kdl::Value* words = n.property("text");
                const kdl::Value* voice = n.property("voice");
                // Without a text property the sample's own name is spoken.
                std::string cmd = fmt::format("espeak-ng -v '{}' -p {} -s {} -w '{}' \"{}\" >/dev/null 2>&1",
                                              voice ? voice->string : "en-us", num(n, "pitch", 45), num(n, "speed", 150),
                                              said.string(), words ? words->string : name);
                if (std::system(cmd.c_str()) != 0) {
                    std::cerr << "sj-samples: espeak-ng failed for " << name << "; install espeak-ng (deps/debian/audio.txt)\n";
                    return 1;
                }
                raw = *audio::readWav(readFile(said));
                // A deeper, bigger announcer: read back slower, a little driven.
                double shift = std::pow(2.0, num(n, "shift", -200) / 1200);
                // The shift is in cents: -200 gives a factor of 0.891, so a 22050 Hz file is read
                // as about 19644 Hz, two semitones deeper and 12% longer. The samples themselves
                // stay as they are; finish() does the stretching through its step.
                raw.rate *= shift;
                // Dividing by tanh(2.2) keeps full scale at full scale while quieter parts rise:
                // 0.5 becomes about 0.82.
                for (auto& ch : raw.channels)
                    for (float& x : ch) x = float(std::tanh(2.2 * x) / std::tanh(2.2));
                // Measured after the slowing, and replaces any ms in the recipe. The extra 60 ms
                // leave room for the 30 ms end fade after the speech.
                ms = raw.seconds() * 1000 + 60;
            } else {
                // Every other kind of recipe goes to the synthesiser, the only source whose stereo
                // is kept.
                raw = samples::synthesise(n, 48000);
                stereo = raw.channels.size() > 1;
            }
            // The shorter length wins: a 500 ms note with its release is 650 ms, but is cut to 420
            // if no layer reads further.
            pcm = finish(std::move(raw), std::min(ms, needMs[name]), stereo);
            writeFile(file, audio::writeWav(pcm));
        }
        // Kept samples are measured as well, so a bad one fails every run until it is changed.
        // This must come before pcm is moved away.
        checks.push_back(check(name, pcm));
        finished.emplace_back(name, std::move(pcm));
    }
    // Written only after every sample succeeded. An earlier return leaves the old list, so changed
    // recipes still count as changed next time.
    writeFile(cache / "recipes.txt", recipes);

    std::string report = "sample\tseconds\tpeak\trms\tclipped\tsilent\n";
    std::uintmax_t bytes = 0;
    int bad = 0;
    for (const Check& c : checks) {
        report += fmt::format("{}\t{:.3f}\t{:.3f}\t{:.4f}\t{}\t{}\n", c.name, c.seconds, c.peak, c.rms, c.clipped, c.silent ? "SILENT" : "");
        bytes += fs::file_size(sfx / (c.name + ".wav"));
        // 0.05 s is 800 frames at RATE.
        if (c.silent || c.clipped > 0 || c.seconds < 0.05) {
            std::cerr << fmt::format("sj-samples: {} is {}; change its recipe in tools/audio/samples.kdl\n", c.name,
                                     c.silent ? "silent" : c.clipped ? "clipped" : "too short");
            ++bad;
        }
    }
    report += fmt::format("{} samples, {} bytes\n", checks.size(), bytes);
    // The report and the contact sheet are written before the run can fail on bad samples, so they
    // are there to look at.
    writeFile(out / "samples-report.tsv", report);
    writeFile(out / "samples-sheet.svg", contactSheet(finished));
    std::cout << fmt::format("sj-samples: {} samples, {:.2f} MB in {}\n", checks.size(), double(bytes) / 1e6, sfx.string());
    if (bad) return 1;

    // The sheets are rendered from the samples just made, as the page would render them.
    std::map<std::string, const audio::Pcm*, std::less<>> byName;
    // Points into `finished`, which must not grow or be moved from until baking is done.
    for (const auto& [name, pcm] : finished) byName[name] = &pcm;
    audio::SampleLookup lookup = [&byName](std::string_view name) -> const audio::Pcm* {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    };
    // Throws with all of the plan's mistakes at once, which main() prints. The samples are already
    // written by then.
    audio::SheetIndex sheets = bake::readPlan(readFile(top / "tools/audio/sheets.kdl"), *content);
    std::uintmax_t baked = bake::bakeSheets(sheets, *content, lookup, out);
    std::size_t entries = 0;
    for (const audio::Sheet& s : sheets.sheets) entries += s.entries.size();
    std::cout << fmt::format("sj-samples: {} sheets ({} entries), {:.2f} MB in {}; the page's sound effects {:.2f} MB\n",
                             sheets.sheets.size(), entries, double(baked) / 1e6, (out / "audio/sfx-baked").string(),
                             double(bytes + baked) / 1e6);
    // Checked last, as the sheets' size is only known once baked: the files are in place even when
    // this fails. 7 MB of samples with 5.5 MB of sheets would be over.
    if (bytes + baked > SFX_BUDGET) {
        std::cerr << fmt::format("sj-samples: the sound effects take {:.2f} MB, over the page's {:.0f} MB; bake fewer sheets "
                                 "(tools/audio/sheets.kdl) or shorten the samples\n",
                                 double(bytes + baked) / 1e6, double(SFX_BUDGET) / 1e6);
        return 1;
    }
    return 0;
}

}  // namespace

// Exits with 2 for missing arguments and 1 for a run that failed.
int main(int argc, char** argv) {
    fs::path top, out;
    std::string soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    // Options come in pairs and in any order. A last option without a value is never read, and
    // unknown ones are passed over.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--top") top = argv[i + 1];
        else if (key == "--out") out = argv[i + 1];
        else if (key == "--soundfont") soundfont = argv[i + 1];
    }
    if (top.empty() || out.empty()) {
        std::cerr << "sj-samples: usage: sj-samples --top <source tree> --out <folder> [--soundfont <sf2>]\n";
        return 2;
    }
    try {
        return run(top, out, soundfont);
    } catch (const std::exception& e) {
        std::cerr << "sj-samples: " << e.what() << "\n";
        return 1;
    }
}
