#!/usr/bin/env bash
# Builds the fuzz target in build/fuzz (clang, libFuzzer, ASan and UBSan) and fuzzes the path from
# a data file's bytes to the printed chart for the given number of seconds (default 60). The seeds
# in fuzz/corpus stay as they are; what the fuzzer finds on its way goes to build/fuzz/corpus, which
# later runs read first (in a fresh tree, as in CI, there is nothing to read).
# Exits non-zero when the fuzzer finds a crash, a leak, undefined behaviour or a hang; the input
# that shows it is kept in build/fuzz/findings/. FUZZ_JOBS=N fuzzes with N worker processes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
build="$top/build/fuzz"
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: needs clang with its libFuzzer runtime (the Debian package clang)" >&2
    exit 2
fi

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKALVO_FUZZ=ON \
    -DKALVO_TESTS=OFF -DKALVO_BENCH=OFF >/dev/null
cmake --build "$build" --target kalvo_fuzz -j"$(nproc)"

mkdir -p "$build/corpus" "$build/findings"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
         -dict="$top/fuzz/datafile.dict" -artifact_prefix="$build/findings/" -print_final_stats=1)
if ((jobs > 1)); then options+=(-fork="$jobs"); fi
exec "$build/fuzz/kalvo_fuzz" "${options[@]}" "$build/corpus" "$top/fuzz/corpus"
