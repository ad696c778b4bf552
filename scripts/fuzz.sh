#!/usr/bin/env bash
# Builds the fuzz targets in build/fuzz (clang, libFuzzer, ASan and UBSan) and fuzzes them one
# after the other for the given number of seconds in all (default 60), shared out as
#   reader   2/12  a data file's bytes through the reader alone (fast)
#   chart    3/12  the same bytes the whole way to the drawing and the print
#   keys     3/12  a key script typed into the whole program from a fresh start
#   check    2/12  a data file's bytes through --check's checking and its findings
#   deflate  1/12  rows through the pictures' compressor, inflated again by zlib
#   terminal 1/12  a terminal's bytes as its answers and through the reply filter
#   import   (only when named) a table's bytes through --import, its data file read back
# Names after the seconds fuzz only those targets, each for the whole time.
# The seeds in fuzz/corpus (data files), fuzz/keys_corpus (a set-up byte, then a key script),
# fuzz/rowdeflate_corpus (a row length, a piece size, then the rows' commands) and
# fuzz/terminal_corpus (a byte that chooses the pieces and the pace, then the terminal's bytes)
# stay as they are; what the fuzzer finds on its way goes to build/fuzz/corpus/TARGET, which later
# runs read first (in a fresh tree, as in CI, there is nothing to read).
# Exits non-zero when a target finds a crash, a leak, undefined behaviour or a hang; the input
# that shows it is kept in build/fuzz/findings/TARGET/. FUZZ_JOBS=N fuzzes with N worker processes
# per target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(reader chart keys check deflate terminal); fi
jobs=${FUZZ_JOBS:-1}
build="$top/build/fuzz"
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: needs clang with its libFuzzer runtime (the Debian package clang)" >&2
    exit 2
fi

# Each target's binary, seeds, dictionary (none for the compressor's commands), longest input and
# share of the time (in twelfths).
declare -A binary=([reader]=kalvo_fuzz_reader [chart]=kalvo_fuzz [keys]=kalvo_fuzz_keys
                   [check]=kalvo_fuzz_check [deflate]=kalvo_fuzz_rowdeflate
                   [terminal]=kalvo_fuzz_terminal [import]=kalvo_fuzz_import)
declare -A seeds=([reader]=corpus [chart]=corpus [keys]=keys_corpus [check]=corpus
                  [deflate]=rowdeflate_corpus [terminal]=terminal_corpus [import]=import_corpus)
declare -A dict=([reader]=datafile.dict [chart]=datafile.dict [keys]=keys.dict
                 [check]=datafile.dict [deflate]= [terminal]=terminal.dict [import]=)
declare -A maxLength=([reader]=8192 [chart]=8192 [keys]=1024 [check]=8192 [deflate]=8192
                      [terminal]=4096 [import]=4096)
declare -A share=([reader]=2 [chart]=3 [keys]=3 [check]=2 [deflate]=1 [terminal]=1 [import]=1)

for target in "${targets[@]}"; do
    if [[ -z "${binary[$target]:-}" ]]; then
        echo "fuzz.sh: no target '$target' (${!binary[*]})" >&2
        exit 2
    fi
done

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKALVO_FUZZ=ON \
    -DKALVO_TESTS=OFF -DKALVO_BENCH=OFF >/dev/null
cmake --build "$build" --target "${binary[@]}" -j"$(nproc)"

status=0
for target in "${targets[@]}"; do
    time=$seconds
    if (($# == 0)); then time=$((seconds * share[$target] / 12)); fi
    ((time > 0)) || time=1
    mkdir -p "$build/corpus/$target" "$build/findings/$target"
    options=(-max_total_time="$time" -timeout=10 -rss_limit_mb=2048
             -max_len="${maxLength[$target]}" -artifact_prefix="$build/findings/$target/"
             -print_final_stats=1)
    if [[ -n "${dict[$target]}" ]]; then options+=(-dict="$top/fuzz/${dict[$target]}"); fi
    if ((jobs > 1)); then options+=(-fork="$jobs"); fi
    echo "fuzz.sh: $target for $time s"
    "$build/fuzz/${binary[$target]}" "${options[@]}" "$build/corpus/$target" \
        "$top/fuzz/${seeds[$target]}" || status=$?
done
exit "$status"
