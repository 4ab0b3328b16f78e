// What a card or tile shows of a symbol, a charm or a trophy: shared by the bag and the church's gifts.
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "src/content/content.h"
#include "src/rules/run.h"

namespace screens {

struct CardFace {
    std::string pic, name, tag, text, flavor;
    friend bool operator==(const CardFace&, const CardFace&) = default;
};

// A symbol at a tier (0 plain, 1 upgraded); the name in capitals.
CardFace symbolFace(const content::Content& content, std::string_view kind, int tier);
CardFace charmFace(const content::Content& content, std::string_view id);
CardFace trophyFace(const content::Content& content, std::string_view id);

std::string capitals(std::string_view text);

}  // namespace screens

namespace screens {

// The kinds of symbol held, each at its tier, in the order the bag first holds them.
struct HeldKind {
    std::string kind;
    int tier = 0, count = 0;
    friend bool operator==(const HeldKind&, const HeldKind&) = default;
};
std::vector<HeldKind> heldKinds(const rules::Bag& bag);

// "Pick a symbol to cut: <n> cuts left" while a charm's free burials remain; empty otherwise.
std::string cutHint(const rules::Run& run);

}  // namespace screens
