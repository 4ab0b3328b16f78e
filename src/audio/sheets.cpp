/*
 * Decides which pre-rendered entries still match their sounds. soundJson writes a definition as
 * text, soundHash fingerprints that text together with step and key shift, and SheetFinder's
 * constructor keeps the entries whose stored hash equals the fresh one, filed under the key that
 * find later rebuilds. Field names, their order and the number format are therefore all part of
 * the fingerprint: changing any of them makes stored entries stale.
 */
#include "src/audio/sheets.h"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace audio {

namespace {

// Compact JSON written field by field, so the order is the reading order and nothing else.
class JsonWriter {
public:
    // Writes no comma itself; inside a list, item has to be called first.
    void open() { text_ += '{'; first_ = true; }
    // One first_ flag serves all nesting levels. It is false after a close because the object just
    // ended is an element of whatever encloses it, so the next one needs a comma.
    void close() { text_ += '}'; first_ = false; }
    void text(std::string_view key, std::string_view value) {
        name(key);
        quoted(value);
    }
    void number(std::string_view key, double value) {
        name(key);
        // Prints the shortest digits that read back as the same double, so equal values always
        // give equal text.
        text_ += fmt::format("{}", value);
    }
    // Absent optional fields are left out.
    void maybe(std::string_view key, const std::optional<double>& value) {
        // An absent value leaves the comma state untouched, and a missing cutoff hashes
        // differently from a cutoff of 0.
        if (value) number(key, *value);
    }
    void maybe(std::string_view key, const std::optional<std::string>& value) {
        if (value) text(key, *value);
    }
    void flag(std::string_view key, bool value) {
        name(key);
        text_ += value ? "true" : "false";
    }
    void texts(std::string_view key, const std::vector<std::string>& values) {
        name(key);
        text_ += '[';
        // Commas go by index here, since quoted doesn't look at first_.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) text_ += ',';
            quoted(values[i]);
        }
        text_ += ']';
    }
    void list(std::string_view key) {
        name(key);
        text_ += '[';
        first_ = true;
    }
    // Goes before every element of a list; the reset lets the element's own first field start
    // without a comma.
    void item() {
        if (!first_) text_ += ',';
        first_ = true;
    }
    void endList() {
        text_ += ']';
        first_ = false;
    }
    // Moves the text out, so it is the last call on a writer.
    std::string take() { return std::move(text_); }

private:
    void name(std::string_view key) {
        if (!first_) text_ += ',';
        first_ = false;
        quoted(key);
        text_ += ':';
    }
    void quoted(std::string_view s) {
        text_ += '"';
        for (char c : s) {
            if (c == '"' || c == '\\') text_ += '\\';
            if (static_cast<unsigned char>(c) < 0x20) {
                text_ += fmt::format("\\u{:04x}", int(c));
                continue;
            }
            text_ += c;
        }
        text_ += '"';
    }
    std::string text_;
    bool first_ = true;
};

// The fields tones and noise share, in the order both are read.
void writeEnvelope(JsonWriter& w, const content::SoundLayer& l) {
    w.number("at", l.at);
    w.number("ms", l.ms);
    w.number("attack", l.attack);
    w.number("volume", l.volume);
}

void writeTremolo(JsonWriter& w, const content::SoundLayer& l) {
    w.number("tremoloHz", l.tremoloHz);
    w.number("tremoloDepth", l.tremoloDepth);
}

// Writes just the fields of the layer's own kind, so a stray value in a field of another kind
// doesn't make an entry stale. A new field that a renderer reads has to be added here too, or
// editing it would leave outdated renderings in use.
void writeLayer(JsonWriter& w, const content::SoundLayer& l) {
    w.open();
    switch (l.kind) {
        case content::LayerKind::Tone:
            w.text("kind", "tone");
            w.text("wave", l.wave);
            w.number("hz", l.hz);
            w.maybe("to", l.to);
            writeEnvelope(w, l);
            w.maybe("cutoff", l.cutoff);
            w.maybe("cutoffTo", l.cutoffTo);
            w.number("q", l.q);
            w.number("vibratoHz", l.vibratoHz);
            w.number("vibratoCents", l.vibratoCents);
            w.number("detune", l.detune);
            writeTremolo(w, l);
            w.number("drive", l.drive);
            break;
        case content::LayerKind::Noise:
            w.text("kind", "noise");
            writeEnvelope(w, l);
            w.text("filter", l.filter);
            w.number("hz", l.hz);
            w.maybe("to", l.to);
            w.number("q", l.q);
            writeTremolo(w, l);
            break;
        case content::LayerKind::Sample:
            w.text("kind", "sample");
            w.texts("file", l.files);
            w.number("at", l.at);
            w.number("volume", l.volume);
            w.number("ms", l.ms);
            w.number("rate", l.rate);
            w.maybe("rateTo", l.rateTo);
            w.maybe("cutoff", l.cutoff);
            w.flag("tuned", l.tuned);
            w.number("strike", l.strike);
            break;
    }
    w.close();
}

// FNV-1a over the text's UTF-16 code units, low byte and high byte of each unit hashed as one unit.
std::uint32_t fnv1aUtf16(std::string_view utf8) {
    std::uint32_t h = 2166136261u;
    // Takes a whole 16-bit unit in one xor and one multiplication, so text beyond Latin-1 hashes
    // differently than it would byte by byte. The product wraps at 32 bits, as the hash requires.
    auto mix = [&h](std::uint32_t unit) {
        h ^= unit;
        h *= 16777619u;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        // Each branch checks that its following bytes exist before reading them, so a sequence cut
        // off at the end can't read past the text.
        if (c >= 0xF0 && i + 3 < utf8.size()) {
            cp = (c & 0x07u) << 18 | (utf8[i + 1] & 0x3Fu) << 12 | (utf8[i + 2] & 0x3Fu) << 6 | (utf8[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            // For example, the bytes C3 A9 give 3 << 6 | 0x29 = 0xE9.
            cp = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
            len = 2;
        }
        i += len;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            mix(0xD800 + (cp >> 10));
            mix(0xDC00 + (cp & 0x3FF));
        } else {
            mix(cp);
        }
    }
    return h;
}

// Both filing and lookup build their key here, so they can't drift apart. The bars keep numbers
// separate: step 1 with shift 12 differs from step 11 with shift 2.
std::string slotKey(std::string_view sound, int step, int semis) { return fmt::format("{}|{}|{}", sound, step, semis); }

}  // namespace

std::string soundJson(const content::SoundDef& s) {
    JsonWriter w;
    w.open();
    w.text("id", s.id);
    w.number("reverb", s.reverb);
    w.text("space", s.space);
    w.number("duck", s.duck);
    w.number("gain", s.gain);
    w.number("variants", s.variants);
    w.maybe("key", s.key);
    w.maybe("note", s.note);
    w.flag("quantize", s.quantize);
    w.number("muffle", s.muffle);
    w.flag("unmuffle", s.unmuffle);
    w.maybe("said", s.said);
    w.flag("stereo", s.stereo);
    w.list("layers");
    for (const content::SoundLayer& l : s.layers) {
        w.item();
        writeLayer(w, l);
    }
    w.endList();
    w.close();
    return w.take();
}

std::string soundHash(const content::SoundDef* sound, int step, int semis) {
    if (!sound) return "missing";
    // The leading 1 is a literal of its own, so raising SHEET_VERSION doesn't change the hashes.
    // Padding to eight digits matters because hashes are compared as strings.
    return fmt::format("{:08x}", fnv1aUtf16(fmt::format("1|{}|{}|{}", step, semis, soundJson(*sound))));
}

SheetFinder::SheetFinder(const SheetIndex& index, const content::Content& content) {
    // An index of another version leaves the finder empty, and its entries aren't counted as
    // stale.
    if (index.version != SHEET_VERSION) return;
    for (std::size_t i = 0; i < index.sheets.size(); ++i) {
        const Sheet& sheet = index.sheets[i];
        for (std::size_t j = 0; j < sheet.entries.size(); ++j) {
            const SheetEntry& e = sheet.entries[j];
            // An entry of a sound that is gone matches "missing", but there is nothing to play it for.
            const content::SoundDef* sound = content.sounds.find(e.id);
            // The hash comes last since it writes out the whole definition; entries without frames
            // or variants are dropped before that.
            if (!sound || e.each == 0 || e.variants < 1 || e.hash != soundHash(sound, e.step, e.semis)) {
                ++stale_;
                continue;
            }
            // Slots are positions in this index, so they are only meaningful with the same index
            // in the same order. Several entries may share a key and stay in index order.
            slots_[slotKey(e.id, e.step, e.semis)].push_back({i, j});
        }
    }
}

const std::vector<SheetSlot>* SheetFinder::find(std::string_view sound, int step, int semis) const {
    auto it = slots_.find(slotKey(sound, step, semis));
    // The list belongs to the finder and lasts no longer than it does. It is never empty, as a key
    // is created only together with its first slot.
    return it == slots_.end() ? nullptr : &it->second;
}

}  // namespace audio
