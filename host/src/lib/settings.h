// The host's fixed settings: who it is, its one window, where the page lives, and the invite links it
// agrees to open. Nothing here changes at run time.
#pragma once

#include <cstddef>
#include <string_view>

#include "sj/build_facts.h"

namespace host {

struct Identity {
    std::string_view product;        // window title and messages
    std::string_view executable;     // the first word of every line on standard error
    std::string_view version;
    std::string_view applicationId;  // also names the web view's data folder
};
inline constexpr Identity IDENTITY{"Scorvane Jubilo", "scorvane-jubilo", build::GAME_VERSION, "com.emberlane.game"};

struct WindowSettings {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width, height;        // initial inner size, logical px
    int minWidth, minHeight;  // the design space's narrowest useful window
    unsigned background;      // 0xRRGGBB, the boot cover's colour so nothing flashes white
};
inline constexpr WindowSettings WINDOW{"main", "index.html", "Scorvane Jubilo", 1024, 768, 390, 720, 0x2b2a29};

// The page's origin. Its saves live in the web view's storage for this origin, so neither part may ever
// change between versions.
inline constexpr std::string_view PAGE_SCHEME = "scorvane";
inline constexpr std::string_view PAGE_HOST = "game";

// The one kind of link the page may hand to the desktop's browser: a community invite.
inline constexpr std::string_view INVITE_PREFIX = "https://discord.gg/";
static_assert(INVITE_PREFIX.size() == 19 && INVITE_PREFIX.back() == '/');

// The bridge's message channel inside the web view, and the plain-HTTP origin the policy also lists
// for it. Nothing serves that origin (the bridge speaks over WebKit's message channel), so it is a name
// that can never resolve: a name under .localhost would let a page script reach the player's own
// machine.
inline constexpr std::string_view BRIDGE_CHANNEL = "scorvaneHost";
inline constexpr std::string_view BRIDGE_FALLBACK_ORIGIN = "http://ipc.invalid";

// The largest bridge message the host reads. A command with its arguments takes a few hundred bytes;
// anything near this is not the game talking.
inline constexpr std::size_t MAX_BRIDGE_MESSAGE_BYTES = 64 * 1024;

}  // namespace host
