/*
 * Builds what a card shows of a symbol, charm or trophy by looking its id up in the content and
 * gathering picture, name, tag, description and flavor into one CardFace.
 */
#include "src/screens/bag_parts.h"

#include <fmt/format.h>

namespace screens {

// Changes just the letters a to z, so the bytes of accented UTF-8 letters pass through unaltered.
std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

CardFace symbolFace(const content::Content& content, std::string_view kind, int tier) {
    const content::SymbolDef& s = content.symbolById(kind);
    return {fmt::format("symbol-{}", s.id), capitals(s.name), content.symbolTagLine(s, tier),
            content.symbolDescription(s, tier), s.flavor};
}

CardFace charmFace(const content::Content& content, std::string_view id) {
    const content::CharmDef& c = content.charmById(id);
    const content::RarityDef* rarity = content.rarityOf(c.rarity);
    // A rarity that content cannot find leaves the tag empty.
    return {c.picture, capitals(c.name), rarity ? capitals(rarity->name) : std::string(), content.charmDescription(c), c.flavor};
}

CardFace trophyFace(const content::Content& content, std::string_view id) {
    const content::TrophyDef& t = content.trophyById(id);
    return {t.pic, capitals(t.name), "TROPHY", content.trophyDescription(t), t.flavor};
}

}  // namespace screens
