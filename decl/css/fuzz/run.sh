#!/usr/bin/env bash
# The style-sheet engine's fuzzer: decl/css/fuzz/run.sh [SECONDS] [libFuzzer flags...]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../src/kdl/fuzz/run_target.sh" sj_css_fuzz "$here/corpus" "$here/css.dict" "$@"
