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
    # The web build is staged: the host embeds the finished page, so it is built first.
    if [ ! -f build/web/CMakeCache.txt ]; then
        emcmake cmake -S . -B build/web "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build build/web -j "$jobs"
}

build_native() {
    if [ ! -f build/native/CMakeCache.txt ]; then
        cmake -S . -B build/native "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DSJ_WEB_PAGE_DIR="$top/build/web/page" >/dev/null
    fi
    cmake --build build/native -j "$jobs"
}

case "$which" in
    web) build_web ;;
    native) build_native ;;
    all) build_web; build_native ;;
    *) echo "build: usage: scripts/build.sh [native|web|all]" >&2; exit 2 ;;
esac
