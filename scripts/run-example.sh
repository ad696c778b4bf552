#!/usr/bin/env bash
# Builds KALVO and runs it in examples/, where the sample data files are and where kalvo.sys and
# the printouts are written. Extra arguments go to the program (for example --terminal).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake --preset release -S "$top" >/dev/null
cmake --build --preset release --target kalvo -j"$(nproc)"
cd "$top/examples"
exec "$top/build/release/kalvo" "$@"
