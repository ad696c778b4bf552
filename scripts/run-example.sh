#!/usr/bin/env bash
# Builds KALVO and runs it on the sample data files in a folder of its own, build/example-run/,
# so that the kalvo.sys and the printouts a run writes stay out of the sources. Extra arguments go
# to the program (for example --terminal). KALVO_EXAMPLE_BINARY names a kalvo already built, to run
# instead of building the release one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${KALVO_EXAMPLE_BINARY:-}
if [[ -z "$binary" ]]; then
    "$top/scripts/install-deps.sh"
    cmake --preset release -S "$top" >/dev/null
    cmake --build --preset release --target kalvo -j"$(nproc)"
    binary="$top/build/release/kalvo"
fi
run="$top/build/example-run"
mkdir -p "$run"
# The data files come from examples/ whenever they are newer there; the set-up file, the
# printouts and a data file changed here are left as they are.
cp -u -- "$top"/examples/*.DAT "$run"/
cd "$run"
exec "$binary" "$@"
