// The game's tables, read once from the content documents compiled into the program, checked against
// each other, and shared read-only for the life of the program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/content/words.h"
#include "src/kdl/kdl.h"

namespace content {

// A content error: its what() is the exact text shown to the player (every problem, one per line).
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- The document registry ----

// Every document's text under its key ("kdl:content/symbols.kdl", "kdl:src/screens/hud.kdl"), parsed
// the first time it is asked for. A key that is several registered keys one after another yields one
// merged document (the shared screen prefabs read together with one screen's own).
class Registry {
public:
    // Registers (or replaces) a document's text. The text must outlive the registry when `borrowed`.
    void add(std::string key, std::string text);
    void addBorrowed(std::string key, std::string_view text);
    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;  // in registration order
    std::string_view text(std::string_view key) const;  // a registered document's text; empty if none

    // The parsed document; throws ContentError "KDL \"<key>\": not parsed at build time; ..." for a key
    // that is neither registered nor a run of registered keys.
    const kdl::Document& document(std::string_view key) const;

private:
    struct Entry {
        std::string owned;
        std::string_view text;
    };
    std::vector<std::string> order_;
    std::unordered_map<std::string, Entry> texts_;
    mutable std::unordered_map<std::string, std::shared_ptr<const kdl::Document>> parsed_;
};

// The registry of the documents compiled into the program.
Registry& registry();
const kdl::Document& documentFor(std::string_view key);

// ---- Records ----

enum class Stat : std::uint8_t { Shoot, Guard, Pays };

struct GunslingerDef {
    std::string id, name, title, portrait, description, bonus;
};

struct BonusMetricDef {
    std::string id;
    long long samples = 0, seed = 0;
    int reels = 3, rows = 3;
    double coins = 0, attack = 0, block = 0, volatility = 0, hitRate = 0, p95Coins = 0, maxCoins = 0;
    std::optional<double> scalability, machineX, bagX;  // null when not measured
    std::optional<double> p95Value, maxValue;
};

struct SuitDef {
    std::string id, name, paint, tile, shape;
    std::optional<Stat> stat;       // the basic suits' reward
    std::optional<std::string> ink;
};

struct RarityDef {
    std::string id, name, paint;
    double weight = 0, climb = 0;
    bool fixed = false;
    std::size_t rank = 0;  // its place in the rarity table: "at least rare" compares ranks
};

struct SymbolDef {
    std::string id, name, suit, rarity, flavor;
    int start = 0;
    std::optional<std::string> fires;
    std::vector<SymbolWord> words;
    std::size_t index = 0;  // document order
    // Derived classes the rules test often.
    bool wild = false;       // has `wild`
    bool bonus = false;      // has `bonus`
    bool dust = false;       // has `dust`
    bool basic = false;      // a stat suit, a reward word of that stat, and no `bloom`
    bool junk = false;       // `hex`, `fleeting` or `dust`: never merged, forged or transmuted
    bool has(SymbolWordId id) const;
    const SymbolWord* word(SymbolWordId id) const;  // the first such word, or null
};

struct CharmDef {
    std::string id, name, rarity, flavor;
    std::optional<std::string> suit, pair, symbol, pic;
    std::string picture;  // `pic`, or "charm-<id>"
    std::vector<CharmWord> words;
    std::size_t index = 0;
};

struct FuryDef {
    std::string id, outlaw;
    double at = 50;  // percent of starting health
    std::vector<Move> turns;
};

struct OutlawDef {
    std::string id, name, alias, quip, fights, hint, corruption;
    int health = 1, reward = 0, bounty = 0;
    std::vector<Move> turns;
    std::optional<FuryDef> fury;
    std::vector<std::string> bag;  // the practice target's starting bag; empty for the roster
    std::size_t index = 0;
};

struct StepDef {
    std::string id, text, mark, wait;
    std::string at;  // "spin", "line" or "down"
    int n = 0;       // the spin or line number; 0 for "down"
    std::optional<std::string> gift;
};

struct ScriptCell {
    std::string kind;  // a symbol id, or "-" for an empty cell
    bool lucky = false;
    friend bool operator==(const ScriptCell&, const ScriptCell&) = default;
};

struct SpinDef {
    std::string id;
    int n = 0;
    std::vector<int> line;                        // per reel, the row from 1
    std::vector<std::vector<ScriptCell>> rows;    // top row first, one cell per reel
};

struct PageDef {
    std::string id, text;
    bool always = false;
};

enum class PlaceKind : std::uint8_t {
    Symbol, Charm, Upgrade, Cut, Row, Reel, Coins, Machine, Grow, Trophy, Duel, LevelAll, Bounty, Income,
    Double, Transmute, Forge, Barter, Mystery,
};

struct PlaceDef {
    std::string id, name, pic, building, text, does, risk;
    PlaceKind kind = PlaceKind::Symbol;
    double weight = 0, chance = 50;
    int amount = 0, stake = 0;
    std::optional<int> offer;
    std::optional<std::string> rarity, curse;
    std::vector<RiskWord> words;
    bool risky = false;  // any risk word, or a duel or barter
    std::size_t index = 0;
};

struct TrophyDef {
    std::string id, name, pic, flavor;
    std::optional<std::string> suit, pair, token, unlock;
    std::vector<TrophyWord> words;       // all, in order (the card text)
    std::vector<CharmWord> charmWords;   // the charm words among them, in order
    std::vector<RigWord> rigWords;       // the rig words among them, in order
    std::size_t index = 0;
};

struct HerdDef {
    std::string id, title;
    int trigger = 3;
};

struct CoinDef {
    std::string id, paint;
    std::optional<std::string> title;
    double value = 0, weight = 1;
    int pays = 0;
};

struct CheerDef {
    std::string id, title;
    double share = 0;
    std::optional<std::string> voice, sound;
    bool neverRests = false;
    int coins = 0;
};

struct RestDef {
    std::string id;
    int min = 0, max = 0;
};

struct GapDef {
    std::string id;  // the outlaw it follows
    int min = 0, max = 0;
    std::vector<std::vector<double>> risky;  // per fork, per place: percent chance of a risky place
};

struct HeatDef {
    std::string id;
    std::vector<HeatWord> words;
};

struct MixerDef {
    std::string id;
    double sleepMs = 0;
};

struct AmbienceDef {
    std::string id;
    std::optional<std::string> bed;
    double bedGain = 0;
    std::optional<double> indoorHz;
    double indoorGain = 0, wind = 0, hz = 500;
    std::vector<std::string> far;
    double everyLow = 8, everyHigh = 20;  // seconds between far sounds
};

enum class LayerKind : std::uint8_t { Tone, Noise, Sample };

// One layer of a sound, repeats already unrolled.
struct SoundLayer {
    LayerKind kind = LayerKind::Tone;
    double at = 0, ms = 0, attack = 0, volume = 0;
    // tone
    std::string wave = "sine";
    double hz = 0;
    std::optional<double> to, cutoff, cutoffTo;
    double q = 1, vibratoHz = 0, vibratoCents = 0, detune = 0, tremoloHz = 0, tremoloDepth = 0, drive = 0;
    // noise
    std::string filter = "bandpass";
    // sample
    std::vector<std::string> files;
    double rate = 1;
    std::optional<double> rateTo;
    bool tuned = false;
    int strike = 0;  // which copy of a repeated sample layer
};

struct SoundDef {
    std::string id, space = "room";
    double reverb = 0.15, duck = 0, gain = 0, muffle = 0;
    int variants = 1;
    std::optional<std::string> key, note;
    bool quantize = false, unmuffle = false, stereo = false;
    std::optional<double> said;
    std::vector<SoundLayer> layers;
};

struct TrackDef {
    std::string sound;
    double volume = 1;
    std::vector<std::string> when;  // moods
    std::vector<std::string> bars;  // each 16 whitespace-separated steps
};

struct SongDef {
    std::string id;
    double bpm = 120, swing = 0, volume = 0.5;
    std::vector<TrackDef> tracks;
};

struct MusicDef {
    std::string id, file;  // id: a mood
    std::optional<double> loopStart, loopEnd, bpm, beat;
    std::optional<std::string> key;
};

struct CopyDef {
    std::string id, text;
};

struct SceneDef {
    std::string id;
    double width = 0, pieceHeight = 0, plazaY = 0;
    std::map<std::string, double, std::less<>> sizes;  // every size by its name ("horizon-y"), defaults included
    double size(std::string_view name) const;          // 0 for a size not listed
};

struct CreditLine {
    std::string what, by, note;
};

struct SectionDef {
    std::string id, heading;
    std::vector<CreditLine> lines;
};

struct LinkDef {
    std::string id, url;
};

// A note name's frequency ("A4" 440 Hz, "C#3", "Bb-1"); null when it is not a note.
std::optional<double> noteHz(std::string_view note);

// ---- The read tables ----

// One node kind's records, in document order, by id. Records never change and are shared.
template <class T>
class Table {
public:
    using Ptr = std::shared_ptr<const T>;
    void add(T record) {
        std::string id = record.id;
        index_.emplace(id, items_.size());
        items_.push_back(std::make_shared<const T>(std::move(record)));
        ids_.push_back(std::move(id));
    }
    const T* find(std::string_view id) const {
        auto it = index_.find(std::string(id));
        return it == index_.end() ? nullptr : items_[it->second].get();
    }
    bool has(std::string_view id) const { return find(id) != nullptr; }
    const T& operator[](std::size_t i) const { return *items_[i]; }
    const Ptr& shared(std::size_t i) const { return items_[i]; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::vector<std::string>& ids() const { return ids_; }
    const T& front() const { return *items_.front(); }
    const T& back() const { return *items_.back(); }

    struct Iterator {
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        typename std::vector<Ptr>::const_iterator it;
        const T& operator*() const { return **it; }
        const T* operator->() const { return it->get(); }
        Iterator& operator++() { ++it; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++it; return old; }
        bool operator==(const Iterator& o) const { return it == o.it; }
        bool operator!=(const Iterator& o) const { return it != o.it; }
    };
    Iterator begin() const { return {items_.begin()}; }
    Iterator end() const { return {items_.end()}; }

    // Reorders the records (stampede coins and cheers are kept sorted); ids keep pointing right.
    template <class Less>
    void sortBy(Less less);

private:
    std::vector<Ptr> items_;
    std::vector<std::string> ids_;
    std::unordered_map<std::string, std::size_t> index_;
};

struct Content {
    Table<GunslingerDef> gunslingers;
    Table<BonusMetricDef> bonusMetrics;
    Table<SuitDef> suits;
    Table<RarityDef> rarities;
    Table<SymbolDef> symbols;
    Table<CharmDef> charms;
    Table<OutlawDef> outlaws;
    Table<FuryDef> furies;
    Table<OutlawDef> targets;  // the first is the practice target
    Table<StepDef> steps;
    Table<SpinDef> spins;
    Table<PageDef> pages;
    Table<PlaceDef> places;
    Table<TrophyDef> trophies;
    Table<HerdDef> herds;    // the first is the game's herd
    Table<CoinDef> coins;    // sorted: no `pays` first, then by `value`, then by `pays`
    Table<CheerDef> cheers;  // sorted by `share`
    Table<RestDef> rests;
    Table<GapDef> gaps;
    Table<HeatDef> heats;
    Table<SoundDef> sounds;
    Table<MixerDef> mixers;
    Table<AmbienceDef> ambiences;
    Table<SongDef> songs;
    Table<MusicDef> music;
    Table<CopyDef> copies;
    Table<SceneDef> scenes;
    Table<SectionDef> sections;
    Table<LinkDef> links;

    // Lookups: an unknown id is a programming error and throws ContentError with the known ids.
    const SymbolDef& symbolById(std::string_view id) const;
    const CharmDef& charmById(std::string_view id) const;
    const TrophyDef& trophyById(std::string_view id) const;
    // A negative index is the practice target; past the roster's end, the last outlaw.
    const OutlawDef& outlawAt(int index) const;
    const SuitDef* suitOf(const SymbolDef& symbol) const;
    const RarityDef* rarityOf(std::string_view rarityId) const { return rarities.find(rarityId); }

    // The place text with its {placeholders} filled from `values`.
    std::string locationText(std::string_view id, const std::map<std::string, std::string, std::less<>>& values) const;

    // Card descriptions: the words' texts with {suit} and {pair} named, joined by ". ", with a full stop.
    std::string charmDescription(const CharmDef& charm) const;
    std::string trophyDescription(const TrophyDef& trophy) const;
    std::string heatDescription(const HeatDef& heat) const;
    // A symbol's card text at a tier (0 plain, 1 upgraded): its words' texts, then its `fires` line. In
    // an upgrade offer (`preview`) each number that changes is followed by the next tier's in brackets.
    std::string symbolDescription(const SymbolDef& symbol, int tier = 0, bool preview = false) const;
    // "COMMON · DESERT", with " ★" after the rarity of an upgraded symbol.
    std::string symbolTagLine(const SymbolDef& symbol, int tier = 0) const;
    // The risk text of a place: its `risk` and its risk words' texts, {curse} named.
    std::string riskText(const PlaceDef& place) const;

    // The well-known records.
    const OutlawDef& practiceTarget() const { return targets.front(); }
    const HerdDef& herd() const { return herds.front(); }
    const RestDef& announcerRest() const { return *rests.find("announcer"); }
};

// Reads every content document of `from` in the game's order, checks them against each other and
// returns the tables; throws ContentError holding every problem of the first failing step.
std::shared_ptr<const Content> load(const Registry& from = registry());

// The count of records per node kind ("symbol" 25, ...), in the order the documents are read.
std::vector<std::pair<std::string, std::size_t>> countsByKind(const Content& content);
// The same figures for the content compiled into the program (what check-content prints).
std::vector<std::pair<std::string, std::size_t>> shippedCounts();
// Those figures as text, one "<kind> <count>" line each, for check-content and the page to compare.
std::string countsReport(const std::vector<std::pair<std::string, std::size_t>>& counts);

// The documents read, in order, each key with its node kinds.
struct DocumentKinds {
    std::string_view key;
    std::vector<std::string_view> kinds;
};
const std::vector<DocumentKinds>& contentDocuments();

// ---- Card text helpers ----

// Word texts joined by ". ", ending in "." unless empty or already ending in ".", "!" or "?".
std::string joinCardText(const std::vector<std::string>& parts);

template <class T>
template <class Less>
void Table<T>::sortBy(Less less) {
    std::stable_sort(items_.begin(), items_.end(), [&](const Ptr& a, const Ptr& b) { return less(*a, *b); });
    ids_.clear();
    index_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ids_.push_back(items_[i]->id);
        index_.emplace(items_[i]->id, i);
    }
}

}  // namespace content
