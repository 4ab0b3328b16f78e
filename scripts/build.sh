#!/usr/bin/env bash
# Builds both trees: build/native (g++: libraries, tests, tools, benchmarks, the desktop host) and
# build/web (Emscripten: the page, written to build/web/page/, and its test build in build/web/test-page/).
# Usage: scripts/build.sh [--jobs N] [--art-res R] [native|web|all]
#   --jobs N     parallel jobs (default: SJ_JOBS, else every core)
#   --art-res R  the art resolution the page draws with: 0.5, 1, 2 or 3 (default: SJ_ART_RES, else 1)
# A tree is configured again whenever what it would be configured with changed.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

usage() { echo "build: usage: scripts/build.sh [--jobs N] [--art-res R] [native|web|all]" >&2; exit 2; }

which=all
jobs=${SJ_JOBS:-$(nproc)}
art_res=${SJ_ART_RES:-1}
while [ $# -gt 0 ]; do
    case "$1" in
        --jobs|-j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
        --art-res) [ $# -ge 2 ] || usage; art_res=$2; shift 2 ;;
        native|web|all) which=$1; shift ;;
        *) echo "build: unknown argument \"$1\"" >&2; usage ;;
    esac
done
case "$jobs" in ''|*[!0-9]*|0) echo "build: --jobs wants a number of at least 1, not \"$jobs\"" >&2; exit 2 ;; esac

# Debian's Emscripten finds its JavaScript tools through NODE_PATH; its cache of system libraries is prebuilt
# (its prebuilt system libraries are used as they are).
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# configure TREE COMMAND...: runs the configure command when the tree has none yet or was configured
# with other arguments (a changed option, another generator); the arguments are kept in the tree.
configure() {
    local tree=$1
    shift
    local wanted stamp="$tree/sj-configured-with"
    wanted=$(printf '%s\n' "$@")
    if [ -f "$tree/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        return
    fi
    # Another generator cannot take over a tree: its cache goes, the objects stay for the new one.
    if [ -f "$tree/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=${generator[1]:-Unix Makefiles}" "$tree/CMakeCache.txt"; then
        rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
    fi
    local log="$tree.configure.log"
    mkdir -p "$(dirname "$log")"
    # A configure step that fails leaves its arguments in the cache: the next run configures again.
    rm -f "$stamp"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "build: configuring $tree failed (the log above is in $log)" >&2
        exit 1
    fi
    printf '%s\n' "$wanted" >"$stamp"
}

# SJ_ART_CACHE: where the art build keeps what it drew (default build/native/art/cache); CI may keep one
# between clean builds.
configure_native() {
    configure build/native cmake -S . -B build/native "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSJ_ART_RES="$art_res" -DSJ_WEB_PAGE_DIR="$top/build/web/page" -DSJ_WEB_TEST_PAGE_DIR="$top/build/web/test-page" \
        -DSJ_ART_CACHE="${SJ_ART_CACHE:-$top/build/native/art/cache}"
}

configure_web() {
    configure build/web emcmake cmake -S . -B build/web "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DSJ_ART_RES="$art_res" -DSJ_NATIVE_ART_DIR="$top/build/native/art"
}

# What the page is made from but only native programs can make (the art atlas) is the native tree's
# `page-inputs` target; the page is built next, and the rest of the native tree (the host embeds the
# page) last.
build_page_inputs() {
    configure_native
    cmake --build build/native -j "$jobs" --target page-inputs
}

build_web() {
    configure_web
    cmake --build build/web -j "$jobs"
}

build_native() {
    configure_native
    cmake --build build/native -j "$jobs"
}

# timed NAME COMMAND...: runs a step and says how long it took.
timed() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "build: $name took $((SECONDS - start)) s on $jobs jobs"
}

case "$which" in
    web) timed "the art (page-inputs)" build_page_inputs; timed "the web tree" build_web ;;
    native) timed "the native tree" build_native ;;
    all) timed "the art (page-inputs)" build_page_inputs; timed "the web tree" build_web; timed "the rest of the native tree" build_native ;;
esac
