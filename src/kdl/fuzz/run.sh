#!/usr/bin/env bash
# The KDL parser's fuzzer: src/kdl/fuzz/run.sh [SECONDS] [libFuzzer flags...]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/run_target.sh" sj_kdl_fuzz "$here/corpus" "$here/kdl.dict" "$@"
