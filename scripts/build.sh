#!/usr/bin/env bash
# Builds both trees: build/native (g++: libraries, tests, tools, benchmarks, the desktop host) and
# build/web (Emscripten: the page, written to build/web/page/). Usage: scripts/build.sh [native|web|all]
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
which=${1:-all}
jobs=$(nproc)

# Debian's Emscripten finds its JavaScript tools through NODE_PATH; its cache of system libraries is prebuilt
# (its prebuilt system libraries are used as they are).
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

build_web() {
    if [ ! -f build/web/CMakeCache.txt ]; then
        emcmake cmake -S . -B build/web "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build build/web -j "$jobs"
}

build_native_configure() {
    if [ ! -f build/native/CMakeCache.txt ]; then
        cmake -S . -B build/native "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DSJ_WEB_PAGE_DIR="$top/build/web/page" >/dev/null
    fi
}

build_native() {
    build_native_configure
    cmake --build build/native -j "$jobs"
}

# What the page is made from but only native programs can make (the art atlas, for one) comes from the
# native tree's `page-inputs` target, when a folder defines it; the page is built next, and the rest of
# the native tree (the host embeds the page) last.
build_page_inputs() {
    build_native_configure
    if cmake --build build/native --target help 2>/dev/null | grep -q '^page-inputs'; then
        cmake --build build/native -j "$jobs" --target page-inputs
    fi
}

case "$which" in
    web) build_web ;;
    native) build_native ;;
    all) build_page_inputs; build_web; build_native ;;
    *) echo "build: usage: scripts/build.sh [native|web|all]" >&2; exit 2 ;;
esac
