#!/usr/bin/env bash
# Builds the stored-data loaders' fuzzer with clang (libFuzzer with the address and undefined-behaviour
# sanitizers) in a tree of its own and runs it, starting from the committed corpus.
#   src/state/fuzz/run.sh [SECONDS]      default 600; new inputs go to the build tree, not the repo
# Needs Debian's clang and libclang-rt-14-dev (deps/debian/storage.txt).
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
build=${SJ_FUZZ_BUILD:-$top/build/fuzz-state}
seconds=${1:-600}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSJ_FUZZ=ON \
    -DSJ_ONLY="src/kdl;src/content;src/rules;src/state;src/platform" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target sj_state_fuzz -j8
mkdir -p "$build/found" "$build/crashes"
exec "$build/src/state/sj_state_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -dict="$top/src/state/fuzz/stored.dict" -artifact_prefix="$build/crashes/" \
    "$build/found" "$top/src/state/fuzz/corpus"
