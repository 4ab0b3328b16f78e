#!/usr/bin/env bash
# The host's fuzzers: host/fuzz/run.sh bridge|path [SECONDS] [libFuzzer flags...]
here=$(cd "$(dirname "$0")" && pwd)
which=${1:?"run.sh: say which target, bridge or path"}
shift
exec "$here/../../src/kdl/fuzz/run_target.sh" "sj_host_${which}_fuzz" "$here/${which}_corpus" "$here/${which}.dict" "$@"
