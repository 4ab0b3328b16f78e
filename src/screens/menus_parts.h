// The pieces the menus' controllers build their descriptors from (the prefabs of menus.kdl), and the
// texts they share: figures, times and dates as the screens write them, and painted words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/screens/screens.h"

namespace screens::menus {

using engine::Descriptor;
using Items = std::vector<Descriptor>;
using Tap = std::function<void()>;

// Each piece is keyed, so its node (and a scroll inside it) survives the next drawing pass.
Descriptor box(std::string key, std::string cls, Items items);
// A tappable box; an empty tap makes it inert (no target, no press).
Descriptor tapBox(std::string key, std::string cls, Tap tap, Items items);
Descriptor slideBox(std::string key, std::string cls, std::function<void(double)> slide, Items items);
Descriptor label(std::string key, std::string cls, std::string text);
Descriptor picture(std::string key, std::string cls, std::string name);
Descriptor mark(std::string name);
Descriptor meter(std::string key, std::string cls, double value);
// A button keyed by its label; `state` is "", "primary", "danger" or "off".
Descriptor button(std::string text, Tap tap, std::string state = "");

// A modal: the scrim page, the box (at most 480 wide) with its title, a scrolling body and the footer.
// `cls` adds classes to the page ("swap" when it replaces another modal).
Descriptor modal(std::string key, std::string title, std::string cls, Items body, Items footer);
// A label and value row of a modal.
Descriptor row(std::string key, std::string name, std::string value, std::string cls = "");

// Joins classes, leaving out the empty ones.
std::string classes(std::initializer_list<std::string_view> parts);

// 12,000
std::string grouped(long long n);
// m:ss, or h:mm:ss from an hour.
std::string playTime(std::int64_t ms);
// "Jan 4, 2027" and "Jan 4, 14:05" in the device's time.
std::string calendarDate(std::int64_t ms);
std::string shortWhen(std::int64_t ms);
// "Sloth" from "SLOTH" or "sloth": the first letter capital, the rest small.
std::string nameCase(std::string_view name);
std::string upper(std::string_view text);

// Every suit and rarity name (in its written form or in capitals, as a whole word) wrapped in a colour
// tag of its ink, or else its paint.
std::string painted(const content::Content& content, std::string_view text);

// A collectible's help card texts: its name, its tag line and its card text, and its flavour.
struct Help {
    std::string name, tag, text, flavor;
};
Help symbolHelp(const content::Content& content, const content::SymbolDef& symbol);
Help charmHelp(const content::Content& content, const content::CharmDef& charm);
Help trophyHelp(const content::Content& content, const content::TrophyDef& trophy);
Descriptor helpCard(const content::Content& content, const Help& help, std::string cls = "");

// The picture of a gunslinger's portrait, an outlaw, a trophy or a charm.
std::string portraitOf(const content::Content& content, std::string_view gunslinger);
std::string outlawPicture(const content::OutlawDef& outlaw);
std::string trophyPicture(const content::TrophyDef& trophy);

}  // namespace screens::menus
