// sj-music: renders the soundtrack. Each score of tools/music/scores/ is played by FluidSynth with a
// General MIDI soundfont, laid out to the loop points of content/soundtrack.kdl, encoded with lame and
// decoded again to check what the page will hear: the length, and the seam where the loop's end meets
// its start. Writes <out>/audio/<file>.mp3 and <out>/music-report.tsv; a track whose score and row have
// not changed is kept from the last run.
//
// Usage: sj-music --top <source tree> --out <folder> --soundfont <sf2> [--pictures]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "src/audio/wav.h"
#include "src/kdl/kdl.h"
#include "tools/music/loop.h"
#include "tools/music/midi.h"
#include "tools/music/score.h"

namespace fs = std::filesystem;

namespace {

constexpr double RATE = 44100;           // the loop points of the table fall on frames of this rate
constexpr std::size_t BLEND = 2048;      // frames blended either side of the seam's join
constexpr double TAIL_S = 1.0;           // after the loop's end, its opening again, for players that overshoot
constexpr double LEVEL_RMS = 0.14;       // every track at about the same loudness...
constexpr double PEAK = 0.95;            // ...without clipping
constexpr int BITRATE = 96;              // kbit/s, joint stereo: seven tracks in about 4.3 MB
constexpr const char* VERSION = "sj-music 1";  // bump to re-render every track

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

// One music row of the table. The optional numbers keep a missing value apart from a written 0,
// and `text` flattens the row into one string so that a change to a value shows in the key main
// compares.
struct Row {
    std::string mood, file;
    std::optional<double> loopStart, loopEnd, bpm, beat;
    std::string text;
};

// Rows are keyed by mood, which is what a score's id is looked up by. A second row with the same
// mood replaces the first, and music nodes without a value are passed over.
std::map<std::string, Row> readSoundtrack(const fs::path& path) {
    std::map<std::string, Row> rows;
    kdl::Document doc = kdl::parse(readFile(path));
    for (const kdl::Node& n : doc.output) {
        if (n.name != "music" || n.values.empty()) continue;
        Row r;
        r.mood = n.values[0].string;
        auto num = [&](const char* key) -> std::optional<double> {
            const kdl::Value* v = n.property(key);
            return v && v->isNumber() ? std::optional<double>(v->number) : std::nullopt;
        };
        if (const kdl::Value* f = n.property("file")) r.file = f->string;
        r.loopStart = num("loop-start");
        r.loopEnd = num("loop-end");
        r.bpm = num("bpm");
        r.beat = num("beat");
        // A missing number is written as -1 here, while the optional itself stays empty for make
        // to fill with its own default.
        r.text = fmt::format("{} {} {} {} {} {}", r.mood, r.file, r.loopStart.value_or(-1), r.loopEnd.value_or(-1),
                             r.bpm.value_or(-1), r.beat.value_or(-1));
        rows[r.mood] = r;
    }
    return rows;
}

// The tools' own output is thrown away, so the returned status is the one sign of failure; 0 means
// the command succeeded.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

struct Made {
    std::string line;  // the report's row
    bool clean = false;
};

// Lays the score out in seconds: the loop's beats fill loop-start..loop-end exactly, and the first
// downbeat sits on the table's beat (or the score's lead-in).
std::optional<Made> make(const music::Score& score, const Row& row, const fs::path& work, const fs::path& out,
                         const std::string& soundfont, bool pictures) {
    double start = row.loopStart.value_or(0), loopBeats = score.loopBeats();
    double first = row.beat.value_or(score.lead);
    double spb = 0, end = 0;
    // With a loop-end the tempo follows from the table: 64 beats between 4 s and 36 s make 0.5 s a
    // beat. Without one it comes from bpm, or 120, and the beats give the end: 64 beats at 120 end
    // at 32 s.
    if (row.loopEnd) {
        end = *row.loopEnd;
        spb = (end - start) / loopBeats;
    } else {
        spb = 60.0 / row.bpm.value_or(120);
        end = loopBeats * spb;
    }
    double introEnd = first + score.introBeats() * spb;
    // The slack of 1e-6 s absorbs rounding. Tracks without a loop-end are left out of this check,
    // because the lead-in alone already puts introEnd after a start of 0.
    if (introEnd > start + 1e-6 && row.loopEnd) {
        std::cerr << fmt::format("sj-music: {}: the intro ends at {:.3f} s, after loop-start {}; shorten the intro\n",
                                 score.id, introEnd, start);
        return std::nullopt;
    }
    double bpm = 60 / spb;
    // The derived tempo may differ from the table's by one per cent, so a table value of 120
    // accepts 118.8 to 121.2. A larger gap means the loop's bar count does not fit its loop
    // points.
    if (row.bpm && std::abs(bpm - *row.bpm) > 0.01 * *row.bpm) {
        std::cerr << fmt::format("sj-music: {}: the loop's {} beats make {:.2f} bpm, not the table's {}; change loop=\n",
                                 score.id, loopBeats, bpm, *row.bpm);
        return std::nullopt;
    }
    // The loop turns start where the loop's first beat falls, so turn k is `k` loop lengths on.
    double loopAt = introEnd;
    std::vector<music::smf::Note> notes;
    for (const music::ScoreNote& n : score.intro) notes.push_back({first + n.beat * spb, n.beats * spb, n.channel, n.key, n.velocity});
    // loopFile reads up to three loop lengths after loop-start. When loop-start lies a little
    // after the intro's end, that runs past the third turn: with the intro ending at 3.8 s, a
    // start of 4 s and a 32 s loop it reads to 100 s, while the third turn ends at 99.8 s. The
    // fourth turn fills the rest.
    for (int turn = 0; turn < 4; ++turn) {
        for (const music::ScoreNote& n : score.loop) {
            notes.push_back({loopAt + (turn * loopBeats + n.beat) * spb, n.beats * spb, n.channel, n.key, n.velocity});
        }
    }
    fs::path mid = work / (score.id + ".mid"), played = work / (score.id + "-played.wav");
    // The notes already carry times in seconds, so the tempo worked out above is spent here and
    // the MIDI file needs none of its own.
    writeFile(mid, music::smf::file(score.channels, notes));
    if (run(fmt::format("fluidsynth -n -i -q -C 0 -g 0.5 -r {} -O s16 -T wav -F '{}' '{}' '{}'", RATE, played.string(),
                        soundfont, mid.string())) != 0) {
        std::cerr << "sj-music: fluidsynth failed; install fluidsynth and fluid-soundfont-gm (deps/debian/music.txt)\n";
        return std::nullopt;
    }
    std::string error;
    auto pcm = audio::readWav(readFile(played), &error);
    if (!pcm) {
        std::cerr << "sj-music: " << error << "\n";
        return std::nullopt;
    }
    // These frame numbers serve the cut, the seam measure and the close-up picture alike, so the
    // decoded file has to line up frame for frame with the one that was encoded.
    music::LoopFrames frames;
    frames.start = std::size_t(std::lround(start * RATE));
    frames.end = std::size_t(std::lround(end * RATE));
    // A track with a loop-end gets 44100 extra frames; one that loops whole ends exactly at its
    // loop's end.
    frames.tail = row.loopEnd ? std::size_t(TAIL_S * RATE) : 0;
    audio::Pcm file = music::loopFile(*pcm, frames, BLEND);

    double sum = 0, peak = 0;
    std::size_t count = 0;
    for (const auto& ch : file.channels) {
        for (float v : ch) sum += double(v) * v, peak = std::max(peak, double(std::abs(v))), ++count;
    }
    double rms = count ? std::sqrt(sum / double(count)) : 0;
    // The smaller factor wins: an rms of 0.07 asks for a gain of 2, but a peak of 0.5 allows 1.9,
    // so 1.9 is used. Silence keeps a gain of 1, which avoids dividing by zero. One gain for both
    // loudness and peak over all channels leaves the stereo balance as it was.
    double gain = rms > 0 ? std::min(LEVEL_RMS / rms, PEAK / peak) : 1;
    for (auto& ch : file.channels) {
        for (float& v : ch) v = float(v * gain);
    }
    fs::path wav = work / (score.id + ".wav"), mp3 = out / "audio" / row.file, back = work / (score.id + "-decoded.wav");
    writeFile(wav, audio::writeWav(file));
    // The decode runs only after a successful encode, since `||` stops at the first failure.
    if (run(fmt::format("lame --silent --noreplaygain -q 2 --resample 44.1 -b {} -m j '{}' '{}'", BITRATE, wav.string(), mp3.string())) != 0 ||
        run(fmt::format("lame --silent --decode '{}' '{}'", mp3.string(), back.string())) != 0) {
        std::cerr << "sj-music: lame failed; install lame (deps/debian/music.txt)\n";
        return std::nullopt;
    }
    auto decoded = audio::readWav(readFile(back), &error);
    if (!decoded) {
        std::cerr << "sj-music: " << error << "\n";
        return std::nullopt;
    }
    // Both versions are measured: the decoded one shows what encoding did to the join and supplies
    // the report's numbers, and the rendered one shows whether the join was good before encoding.
    music::Seam seam = music::measureSeam(*decoded, frames);
    music::Seam rendered = music::measureSeam(file, frames);
    double seconds = decoded->seconds();
    // Two milliseconds are about 88 frames, far less than the 1152 samples of one MP3 frame, so a
    // leftover frame of padding fails the check.
    bool lengthOk = std::abs(seconds - file.seconds()) < 0.002;
    // The status of the sox commands is not looked at, so a picture that can't be drawn does not
    // fail the track.
    if (pictures) {
        run(fmt::format("sox '{}' -n remix - rate 22050 spectrogram -x 1200 -y 257 -t '{}' -o '{}'", back.string(), row.file,
                        (out / (score.id + "-spectrogram.png")).string()));
        // The seam up close: the last half second of the loop, then its first half second.
        fs::path seamWav = work / (score.id + "-seam.wav");
        audio::Pcm close;
        close.rate = RATE;
        for (const auto& ch : decoded->channels) {
            // The loop's end goes in first and its start second, which puts the join in the middle
            // of the clip, 22050 frames in.
            std::vector<float> c;
            for (std::size_t i = frames.end - std::size_t(RATE / 2); i < frames.end; ++i) c.push_back(ch[i]);
            for (std::size_t i = frames.start; i < frames.start + std::size_t(RATE / 2); ++i) c.push_back(ch[i]);
            close.channels.push_back(std::move(c));
        }
        writeFile(seamWav, audio::writeWav(close));
        run(fmt::format("sox '{}' -n remix - spectrogram -x 800 -y 257 -t '{} seam' -o '{}'", seamWav.string(), row.file,
                        (out / (score.id + "-seam.png")).string()));
    }
    Made m;
    m.clean = seam.clean() && rendered.clean() && lengthOk;
    // The line carries its own newline because main joins the rows as they are. The last column
    // follows m.clean, so it reads CLICKS for a wrong length as well as for a bad join.
    m.line = fmt::format("{}\t{}\t{}\t{:.6f}\t{:.6f}\t{:.6f}\t{:.2f}\t{:.4f}\t{:.4f}\t{:.4f}\t{}\n", row.mood, row.file,
                         fs::file_size(mp3), seconds, start, end, bpm, seam.jump, seam.step, seam.tail,
                         m.clean ? "clean" : "CLICKS");
    return m;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when some track failed and 0 otherwise. An option that takes a
// value but stands last falls through to the unknown-argument message.
int main(int argc, char** argv) {
    std::string top = ".", outDir, soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    bool pictures = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--top" && i + 1 < argc) top = argv[++i];
        else if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--soundfont" && i + 1 < argc) soundfont = argv[++i];
        else if (a == "--pictures") pictures = true;
        else {
            std::cerr << "sj-music: unknown argument \"" << a << "\"; usage: sj-music --top <tree> --out <folder> --soundfont <sf2> [--pictures]\n";
            return 2;
        }
    }
    if (outDir.empty()) {
        std::cerr << "sj-music: no --out folder; give where the tracks go\n";
        return 2;
    }
    fs::path out(outDir), work = out / "work";
    // lame writes straight into the audio folder, so it has to exist before the first track. The
    // work folder outlives the run, because the stamps of finished tracks are kept there.
    fs::create_directories(out / "audio");
    fs::create_directories(work);
    auto rows = readSoundtrack(fs::path(top) / "content/soundtrack.kdl");
    std::string report = "mood\tfile\tbytes\tseconds\tloop-start\tloop-end\tbpm\tseam-jump\tseam-step\ttail\tseam\n";
    bool ok = true;
    std::size_t total = 0;
    std::vector<fs::path> scores;
    for (const auto& e : fs::directory_iterator(fs::path(top) / "tools/music/scores")) {
        if (e.path().extension() == ".kdl") scores.push_back(e.path());
    }
    // A directory is listed in no particular order; sorting keeps the report's rows in the same
    // order from run to run.
    std::sort(scores.begin(), scores.end());
    for (const fs::path& p : scores) {
        std::string text = readFile(p);
        std::vector<std::string> errors;
        auto score = music::readScore(text, errors);
        if (!score) {
            for (const std::string& e : errors) std::cerr << "sj-music: " << p.filename().string() << ": " << e << "\n";
            // A failed score is noted and skipped, so one run reports the problems of the other
            // scores too.
            ok = false;
            continue;
        }
        auto row = rows.find(score->id);
        if (row == rows.end()) {
            std::cerr << fmt::format("sj-music: {}: no music \"{}\" in content/soundtrack.kdl; add its row\n", p.filename().string(), score->id);
            ok = false;
            continue;
        }
        // The key holds what is compared between runs: the version, the row, the soundfont's path
        // and the score's full text. The constants for blending, level and bit rate are not part
        // of it, so changing one of them needs a new VERSION to reach finished tracks.
        std::string key = fmt::format("{}\n{}\n{}\n{}", VERSION, row->second.text, soundfont, text);
        fs::path stamp = work / (score->id + ".key"), line = work / (score->id + ".tsv");
        // Reuse needs the same key, the mp3 and the saved report row, which keeps the report
        // complete. --pictures renders again because the pictures are drawn from the decoded wav,
        // which is deleted once a track is finished.
        if (!pictures && fs::exists(stamp) && readFile(stamp) == key && fs::exists(out / "audio" / row->second.file) && fs::exists(line)) {
            report += readFile(line);
            total += fs::file_size(out / "audio" / row->second.file);
            continue;
        }
        auto made = make(*score, row->second, work, out, soundfont, pictures);
        if (!made) {
            ok = false;
            continue;
        }
        std::cout << made->line;
        report += made->line;
        total += fs::file_size(out / "audio" / row->second.file);
        // The row is already in the report, but no stamp is written, and the wav files stay in the
        // work folder to be listened to.
        if (!made->clean) {
            std::cerr << fmt::format("sj-music: {}: the loop's seam or length is off (see the report); check the score's last bar\n", score->id);
            ok = false;
            continue;
        }
        // The row goes before the stamp: if the run stops between the two, the old stamp no longer
        // matches and the track is rendered again.
        writeFile(line, made->line);
        writeFile(stamp, key);
        for (const char* junk : {"-played.wav", "-decoded.wav", ".wav"}) fs::remove(work / (score->id + junk));
    }
    writeFile(out / "music-report.tsv", report);
    std::cout << fmt::format("sj-music: {} tracks, {} bytes\n", scores.size(), total);
    return ok ? 0 : 1;
}
