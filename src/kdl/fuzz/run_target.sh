#!/usr/bin/env bash
# Builds one of the parsers' and the host's fuzz targets with clang (libFuzzer with the address and
# undefined-behaviour sanitizers) in a tree of their own and runs it from its committed corpus. Called
# by each folder's fuzz/run.sh:
#   run_target.sh TARGET CORPUS DICT [SECONDS] [libFuzzer flags...]
# SECONDS defaults to 600; new inputs go to the build tree, not the repo. Needs Debian's clang and
# libclang-rt-14-dev (deps/debian/storage.txt).
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
target=$1 corpus=$2 dict=$3
shift 3
seconds=${1:-600}
[ $# -gt 0 ] && shift
build=${SJ_FUZZ_BUILD:-$top/build/fuzz}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSJ_FUZZ=ON \
    -DSJ_ONLY="src/kdl;decl/css;decl/engine;src/gfx;src/platform;host" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target "$target" -j"${JOBS:-4}"
mkdir -p "$build/found/$target" "$build/crashes/$target"
program=$(find "$build" -name "$target" -type f -perm -u+x | head -1)
exec "$program" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -dict="$dict" -artifact_prefix="$build/crashes/$target/" \
    "$@" "$build/found/$target" "$corpus"
