#!/usr/bin/env bash
# The screen-document reader's fuzzer: decl/engine/fuzz/run.sh [SECONDS] [libFuzzer flags...]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../src/kdl/fuzz/run_target.sh" sj_engine_fuzz "$here/corpus" "$here/documents.dict" "$@"
