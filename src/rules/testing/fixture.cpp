/*
 * Builds a set of game content in code and turns it into runs that tests can fire lines on. The
 * record helpers parse short word texts through the engine's own word tables, and build() adds the
 * records in a fixed order, since indexes and ranks come from that order. The content is built on
 * first use, made into Tables once and put in use for the process by useFixture(). lineRun() calls
 * that first, then copies a run that has entered a fight, lays out the wanted machine and returns
 * it waiting for a line.
 */
#include "src/rules/testing/fixture.h"

#include <sstream>
#include <stdexcept>

#include "src/rules/events.h"

namespace rules::testing {

namespace {

using namespace content;

// Cuts the text at each separator, trims spaces from both ends of a piece and drops pieces that
// hold nothing else, so empty text gives an empty list. Split by ';', "guard 6; kin 2" gives
// "guard 6" and "kin 2"; split again by ' ', the first gives "guard" and "6".
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) {
        std::size_t a = part.find_first_not_of(' '), b = part.find_last_not_of(' ');
        if (a != std::string::npos) out.push_back(part.substr(a, b - a + 1));
    }
    return out;
}

// "guard 6; kin 2" through a word table.
template <class Id, class Out, class Make>
std::vector<Out> wordsOf(const std::string& text, std::span<const WordRow<Id>> rows, Make make) {
    // Looks each name up in rows and lets make turn the row's id and the numbers into the stored
    // word. The result keeps the order of the text, which gives an outlaw's moves their sequence.
    std::vector<Out> out;
    for (const std::string& w : split(text, ';')) {
        // split() never returns a blank piece, so w holds at least one non-space character and
        // parts[0] exists below.
        std::vector<std::string> parts = split(w, ' ');
        bool found = false;
        for (const auto& row : rows) {
            if (row.name != parts[0]) continue;
            std::vector<double> args;
            for (std::size_t i = 1; i < parts.size(); ++i) args.push_back(std::stod(parts[i]));
            out.push_back(make(row.id, std::span<const double>(args)));
            found = true;
        }
        // A misspelt word must not pass as a record with fewer effects. The throw leaves build(),
        // so the static in shippedLikeContent() stays unset and the next call fails the same way.
        if (!found) throw std::invalid_argument("fixture: unknown word " + parts[0]);
    }
    return out;
}

void symbol(Content& c, std::string id, std::string name, std::string suit, std::string rarity, int start, const std::string& words,
            std::optional<std::string> fires = std::nullopt) {
    SymbolDef s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.suit = std::move(suit);
    s.rarity = std::move(rarity);
    s.start = start;
    s.fires = std::move(fires);
    s.words = wordsOf<SymbolWordId, SymbolWord>(words, symbolWords(), makeSymbolWord);
    // Taken before the add, so it equals the position the record is about to get: 0 for
    // prickly-pear, 1 for bloom.
    s.index = c.symbols.size();
    // The three flags are read from the parsed words, so they must follow the parse; "wild; bonus"
    // on golden-buffalo sets wild and bonus and leaves dust false.
    s.wild = s.has(SymbolWordId::Wild);
    s.bonus = s.has(SymbolWordId::Bonus);
    s.dust = s.has(SymbolWordId::Dust);
    c.symbols.add(std::move(s));
}

// The id doubles as the name, and corruption is the id of a cursed symbol. The order of moves
// matters: Greed's "steal 12; guard 15" makes him guard on his second turn, which the Bust test
// counts on.
void outlaw(Content& c, std::string id, int health, int reward, int bounty, std::string corruption, const std::string& moves) {
    OutlawDef o;
    o.id = id;
    o.name = id;
    o.health = health;
    o.reward = reward;
    o.bounty = bounty;
    o.corruption = std::move(corruption);
    o.turns = wordsOf<OutlawWordId, Move>(moves, outlawWords(), makeMove);
    o.index = c.outlaws.size();
    c.outlaws.add(std::move(o));
}

// The three optional ids come in the order suit, pair, symbol, so a charm that names only a
// symbol, such as quick-draw with six-shooter, passes nullopt for the first two.
void charm(Content& c, std::string id, const std::string& words, std::optional<std::string> suit = std::nullopt,
           std::optional<std::string> pair = std::nullopt, std::optional<std::string> sym = std::nullopt) {
    CharmDef d;
    d.id = std::move(id);
    d.name = d.id;
    d.rarity = "rare";
    d.suit = std::move(suit);
    d.pair = std::move(pair);
    d.symbol = std::move(sym);
    d.words = wordsOf<CharmWordId, CharmWord>(words, charmWords(), makeCharmWord);
    d.index = c.charms.size();
    c.charms.add(std::move(d));
}

void trophy(Content& c, std::string id, const std::string& rigWordsText, std::optional<std::string> token = std::nullopt,
            const std::string& charmWordsText = "") {
    TrophyDef t;
    t.id = std::move(id);
    t.name = t.id;
    t.token = std::move(token);
    if (!rigWordsText.empty()) t.rigWords = wordsOf<RigWordId, RigWord>(rigWordsText, rigWords(), makeRigWord);
    if (!charmWordsText.empty()) t.charmWords = wordsOf<CharmWordId, CharmWord>(charmWordsText, charmWords(), makeCharmWord);
    t.index = c.trophies.size();
    c.trophies.add(std::move(t));
}

// The order of adding is part of the data. Tests pick an outlaw by roster position, where 0 is
// sloth, 2 is greed with 150 health and 4 is lust, so moving one shifts those behind it.
std::shared_ptr<const Content> build() {
    auto c = std::make_shared<Content>();
    auto suit = [&](std::string id, std::optional<Stat> stat) {
        SuitDef s;
        s.id = id;
        s.name = id;
        s.stat = stat;
        c->suits.add(std::move(s));
    };
    suit("desert", Stat::Guard);
    suit("cowboy", Stat::Shoot);
    suit("gold", Stat::Pays);
    suit("sin", std::nullopt);
    suit("wild", std::nullopt);
    auto rarity = [&](std::string id, double weight, double climb, bool fixed) {
        RarityDef r;
        r.id = id;
        r.name = id;
        r.weight = weight;
        r.climb = climb;
        r.fixed = fixed;
        // The rank is the position in this list, common 0 up to legendary 3 and on to token 7, so
        // reordering the calls below changes the ranks.
        r.rank = c->rarities.size();
        c->rarities.add(std::move(r));
    };
    rarity("common", 100, 0, false);
    rarity("rare", 55, 0.35, false);
    rarity("epic", 18, 0.6, false);
    rarity("legendary", 4, 0.9, true);
    rarity("trophy", 0, 0, false);
    rarity("cursed", 0, 0, false);
    rarity("blank", 0, 0, false);
    rarity("token", 0, 0, false);
    Content& k = *c;
    // The number after the rarity is the count in a new bag: 3 pears, 2 six-shooters, 1 dynamite,
    // 2 nuggets, 1 pickaxe, 1 buffalo and 10 Dust make the 20 that the BagOdds test expects.
    symbol(k, "prickly-pear", "Prickly Pear", "desert", "common", 3, "guard 6; kin 2");
    symbol(k, "bloom", "Desert Bloom", "desert", "rare", 0, "bloom 3");
    symbol(k, "chili-ristra", "Chili Ristra", "desert", "rare", 0, "weakness 25 25");
    symbol(k, "longhorn-skull", "Longhorn Skull", "desert", "epic", 0, "guard 4; gore");
    symbol(k, "six-shooter", "Six-Shooter", "cowboy", "common", 2, "shoot 4; odds 50 3");
    symbol(k, "dynamite", "Dynamite", "cowboy", "rare", 1, "shoot 25; once; wreck 50");
    symbol(k, "gatling-gun", "Gatling Gun", "cowboy", "rare", 0, "shoot 5", "six-shooter");
    symbol(k, "sheriff-star", "Sheriff's Star", "cowboy", "epic", 0, "shoot 6; double 25 25");
    symbol(k, "gold-nugget", "Gold Nugget", "gold", "common", 2, "pays 3 2; brittle 10");
    symbol(k, "diamond", "Diamond", "gold", "rare", 0, "pays 5 3; brittle 10");
    symbol(k, "pickaxe", "Pickaxe", "gold", "rare", 1, "shatter 2 1");
    symbol(k, "mine-cart", "Mine Cart", "gold", "epic", 0, "bankroll 10");
    symbol(k, "golden-buffalo", "Golden Buffalo", "wild", "legendary", 1, "wild; bonus");
    symbol(k, "multiplier", "Multiplier", "wild", "legendary", 0, "wild; multiply 2");
    symbol(k, "lucky-seven", "Lucky 7", "wild", "legendary", 0, "wild; jackpot 777 77");
    symbol(k, "bar", "Bar", "wild", "legendary", 0, "wild; lullaby");
    symbol(k, "wild-card", "Wild Card", "wild", "token", 0, "wild");
    symbol(k, "dust", "Dust", "sin", "blank", 10, "dust");
    symbol(k, "fools-gold", "Fool's Gold", "sin", "cursed", 0, "hex 1; brittle 100");
    symbol(k, "devils-due", "Devil's Due", "sin", "cursed", 0, "hex 4; brittle 100");
    symbol(k, "scorvane", "Sulphur", "sin", "cursed", 0, "hex 3; fleeting");
    symbol(k, "black-cat", "Black Cat", "sin", "cursed", 0, "jinx; fleeting");
    symbol(k, "rattler", "Rattler", "sin", "cursed", 0, "bite; fleeting");
    symbol(k, "table-scraps", "Table Scraps", "sin", "cursed", 0, "scraps 3; fleeting");
    symbol(k, "blast-multiplier", "Buffalo Blast x10", "wild", "token", 0, "wild; multiply 10");
    outlaw(k, "sloth", 100, 20, 20, "scorvane", "doze; steal 13; doze; steal 17");
    outlaw(k, "gluttony", 125, 25, 25, "table-scraps", "corrupt 2; steal 10; feast 8 10; steal 14; heal 11");
    outlaw(k, "greed", 150, 25, 25, "scorvane", "steal 12; guard 15; steal 16; tax 8");
    outlaw(k, "envy", 200, 30, 30, "black-cat", "blind 1; steal 20; corrupt 2; stand 29 15; blind 1; steal 27");
    outlaw(k, "lust", 300, 30, 30, "rattler", "heartstrings 1 3; steal 22; corrupt 2; steal 18; heartstrings 1 3; steal 31");
    outlaw(k, "wrath", 450, 35, 35, "scorvane", "rampage 5 99");
    outlaw(k, "pride", 600, 40, 40, "scorvane", "stand 58 29; snub; steal 38; snub; steal 30; guard 87");
    outlaw(k, "devil", 999, 0, 0, "devils-due", "stand 70 33; corrupt 4; steal 42; tax 20; steal 38");
    {
        // The fury is parsed once and ends up in two places, a copy on the devil's own record and
        // the original in the furies table, so both hold the same turns.
        FuryDef f;
        f.id = "devil-fury";
        f.outlaw = "devil";
        f.at = 50;
        f.turns = wordsOf<OutlawWordId, Move>("enrage 10; steal 52; corrupt 5; stand 90 46; steal 49", outlawWords(), makeMove);
        // back() is the devil only because he was added last; an outlaw added after him would
        // receive the fury instead.
        OutlawDef devil = k.outlaws.back();
        devil.fury = f;
        // Tables are append-only: rebuild the roster with the Devil's fury attached.
        Table<OutlawDef> roster;
        // Copies every outlaw but the last, which the edited devil replaces. With eight outlaws i
        // runs from 0 to 6 and the devil returns at position 7, still matching the index he was
        // first given.
        for (std::size_t i = 0; i + 1 < k.outlaws.size(); ++i) roster.add(k.outlaws[i]);
        roster.add(std::move(devil));
        k.outlaws = std::move(roster);
        k.furies.add(std::move(f));
    }
    {
        // A target sits in a table apart from the outlaws and brings its own bag, here 14 symbols:
        // five six-shooters, two dynamite, two pears, two nuggets and three Dust.
        OutlawDef t;
        t.id = "tin-cans";
        t.name = "TIN CANS";
        t.health = 60;
        t.turns = wordsOf<OutlawWordId, Move>("steal 8; steal 15; steal 10; steal 20", outlawWords(), makeMove);
        t.bag = {"six-shooter", "six-shooter", "six-shooter", "six-shooter", "six-shooter", "dynamite", "dynamite",
                 "prickly-pear", "prickly-pear", "gold-nugget", "gold-nugget", "dust", "dust", "dust"};
        k.targets.add(std::move(t));
        // The practice script's strongbox gift.
        StepDef gift;
        gift.id = "gift";
        gift.at = "spin";
        gift.n = 4;
        gift.wait = "tap";
        gift.mark = "center";
        gift.gift = "bowie-knife";
        k.steps.add(std::move(gift));
    }
    auto heat = [&](std::string id, const std::string& words) {
        HeatDef h;
        h.id = std::move(id);
        h.words = wordsOf<HeatWordId, HeatWord>(words, heatWords(), makeHeatWord);
        k.heats.add(std::move(h));
    };
    heat("1", "curse 1");
    heat("2", "fury");
    heat("3", "forks 1");
    {
        HerdDef h;
        h.id = "stampede";
        h.title = "STAMPEDE!";
        h.trigger = 3;
        k.herds.add(std::move(h));
    }
    auto gap = [&](std::string id, int lo, int hi) {
        GapDef g;
        g.id = std::move(id);
        g.min = lo;
        g.max = hi;
        k.gaps.add(std::move(g));
    };
    gap("sloth", 2, 3);
    gap("gluttony", 2, 3);
    gap("greed", 2, 3);
    gap("envy", 2, 3);
    gap("lust", 2, 3);
    gap("wrath", 2, 3);
    gap("pride", 2, 3);
    {
        GunslingerDef g;
        g.id = "cowboy";
        g.bonus = "stampede";
        k.gunslingers.add(std::move(g));
    }
    for (const auto& [id, bonus] : {std::pair{"scout", "buffalo-jump"}, {"trapper", "buffalo-hunt"}, {"powderman", "buffalo-blast"},
                                    {"croupier", "buffalo-spin"}, {"prospector", "gold-rush"}, {"sheriff", "quick-draw"},
                                    {"rancher", "big-sky"}, {"vaquero", "drop"}}) {
        GunslingerDef g;
        g.id = id;
        g.bonus = bonus;
        k.gunslingers.add(std::move(g));
    }
    charm(k, "gang-colors", "chain 1");
    charm(k, "homestead", "twin", "desert", "gold");
    charm(k, "silver-bullet", "bullet 8");
    charm(k, "gatling-crank", "line-x 2; spin-cost-x 2");
    charm(k, "dinner-bell", "posse-all 1; spin-cost-x 1.3");
    charm(k, "adobe-walls", "armor; guard-cut 25");
    charm(k, "quick-draw", "volley", std::nullopt, std::nullopt, "six-shooter");
    charm(k, "wanted-dead", "outlaw-hp 50; outlaw-x 2");
    charm(k, "whirlwind", "brittle 100", std::nullopt, std::nullopt, "dust");
    charm(k, "lantern", "steady 1");
    charm(k, "lead-point", "pierce");
    charm(k, "bounty-ledger", "full-bounty");
    charm(k, "prospectors-pan", "turn-coins 3");
    charm(k, "dead-mans-switch", "dead-switch 25");
    charm(k, "ghost-town", "ghost; dust 3");
    charm(k, "sinners-tithe", "tithe-coins 1");
    charm(k, "royal-flush", "flush 1; flat-chains");
    charm(k, "glass-spurs", "fragile-values 2 33");
    charm(k, "hall-of-mirrors", "mirror 50; mirror-shatter 5");
    charm(k, "branding-iron", "sticky-wilds 1");
    charm(k, "gatling-x", "lucky-x 6; misfire 3", "cowboy");
    // The rest of the shipped charms, for the tables of charm effects.
    charm(k, "spyglass", "sure-epic");
    charm(k, "bowie-knife", "removals 2");
    charm(k, "bullion-rounds", "bullion 5", "gold");
    charm(k, "gravedigger", "boneyard 3", "cowboy");
    charm(k, "cavalry-fort", "rearguard 100", "desert");
    charm(k, "barbed-wire", "thorns 100", "desert");
    charm(k, "bounty-hunter", "twin", "cowboy", "gold");
    charm(k, "posse-up", "suit-posse 2", "cowboy");
    charm(k, "compound-interest", "interest 10 30", "gold");
    charm(k, "gilded-bullets", "gilded 20", "gold");
    charm(k, "short-fuse", "fuse 2");
    charm(k, "devils-bargain", "sure-all; devils-due 1");
    charm(k, "cursed-idol", "sweep-dust; each-curse");
    charm(k, "midas-touch", "midas", "gold");
    charm(k, "high-roller", "buff 4; spin-tax 4");
    charm(k, "stampede-bell", "bell 50", "gold");
    charm(k, "golden-eagle", "herald 2", "gold");
    charm(k, "lucky-horseshoe", "prime 2", "desert");
    charm(k, "strongbox", "suit-grows 1", "gold");
    charm(k, "confession-booth", "confess 1");
    charm(k, "scorvane-rounds", "idol 13");
    charm(k, "deep-pockets", "deep-pockets 1");
    charm(k, "tooled-leather", "upgraded-bags");
    charm(k, "assayers-scales", "worth-x 2");
    charm(k, "russian-roulette", "lucky-x 6; misfire 3", "cowboy");
    charm(k, "partnership", "partner 1", "gold");
    charm(k, "deal-with-the-devil", "house-spins; fight-due 1");
    charm(k, "drifters-boots", "walking-wilds; brittle-wilds 5");
    // Words the engine accepts that no shipped charm carries.
    charm(k, "engine-sharpen", "sharpen 2");
    charm(k, "engine-bridge", "bridge");
    charm(k, "engine-blank-shot", "blank-shot 3");
    charm(k, "engine-center", "center 2", "cowboy");
    charm(k, "engine-suit-boost", "suit-boost 2", "desert");
    charm(k, "engine-luck", "luck 2");
    trophy(k, "croupiers-thumb", "nudge 1");
    trophy(k, "hitching-post", "hold 1");
    trophy(k, "detonator", "cascade 1");
    trophy(k, "last-rites", "last-rites");
    trophy(k, "twelve-gauge", "gauge 25 50 75");
    trophy(k, "loaded-dice", "reroll 1");
    trophy(k, "willies-deck", "wilds 3", std::string("wild-card"));
    trophy(k, "gamblers-chip", "bet-switch 3 2");
    trophy(k, "golden-spike", "charge-max 3; charge-start 0");
    trophy(k, "saddle-horn", "charm-slots 1", std::nullopt, "extra-choice 1; turn-coins 3");
    trophy(k, "engine-mirror", "mirror-charm");  // a rig word no shipped trophy carries
    return c;
}

}  // namespace

// Built on the first call, once even with several threads, as the language promises for a local
// static. Later calls return the same pointer, so callers share one constant Content.
std::shared_ptr<const content::Content> shippedLikeContent() {
    static std::shared_ptr<const content::Content> c = build();
    return c;
}

std::shared_ptr<const Tables> fixtureTables() {
    static std::shared_ptr<const Tables> t = makeTables(shippedLikeContent());
    return t;
}

std::shared_ptr<const Tables> shippedTables() {
    static std::shared_ptr<const Tables> t = makeTables(content::load());
    return t;
}

// The static holds the tables in use until the process ends. A second call does nothing at all, so
// calling this inside a WithShipped scope, once the base stands, leaves the scope's tables in
// place.
void useFixture() { static const TablesInUse base(fixtureTables()); }

}  // namespace rules::testing

namespace rules::testing {

// Starts from an entered fight so that fields a test does not set hold what the engine gives them,
// then overwrites the rest on a copy. The caller supplies reels x rows cells, reel by reel.
RunPtr lineRun(const LineSetup& s) {
    useFixture();
    RunPtr base = enterFightAt(newRun(1), s.outlaw);
    Run run = *base;
    run.reels = s.reels;
    run.rows = s.rows;
    run.charms = share(s.charms);
    run.trophy = s.trophy;
    run.coins = s.coins;
    run.phase = Phase::Line;
    Grid grid;
    Bag bag;
    int uid = 1;
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        // An empty cell still takes its place in the grid, or the cells after it would move up by
        // one. It uses no uid: with "-", "black-cat", "golden-buffalo" the cat gets 1, the buffalo
        // 2 and nextUid ends at 3.
        if (s.cells[i] == "-") {
            grid.push_back(std::nullopt);
            continue;
        }
        const SymbolInfo* info = tables().find(s.cells[i]);
        if (!info) throw std::invalid_argument("lineRun: unknown symbol " + s.cells[i]);
        SymbolInstance inst;
        inst.uid = uid++;
        inst.def = info->def;
        inst.tier = i < s.tiers.size() ? s.tiers[i] : 0;
        grid.push_back(inst);
        // Grid and bag get the same uid, which ties a cell played on the machine to its symbol in
        // the bag.
        bag.push_back(inst);
    }
    run.nextUid = uid;
    run.grid = share(std::move(grid));
    run.bag = share(std::move(bag));
    Fight fight = *run.fight;
    fight.spun = 1;
    TurnRecord draft;
    draft.turn = 1;
    // Coins were set above, so the record of the first turn opens with the test's purse and not
    // the base run's.
    draft.before = {run.coins, fight.hp, 0};
    fight.draft = share(std::move(draft));
    run.fight = share(std::move(fight));
    // Drops the events carried over from the base run, so that a test counting events starts from
    // none.
    run.events = share(Events{});
    return share(std::move(run));
}

}  // namespace rules::testing
