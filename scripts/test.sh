#!/usr/bin/env bash
# Builds KALVO and runs every test. With --asan the tests are built and run again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=dev
[[ "${1:-}" == "--asan" ]] && preset=asan
"$top/scripts/install-deps.sh"
cd "$top"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
