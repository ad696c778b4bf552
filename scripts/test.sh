#!/usr/bin/env bash
# Builds KALVO and runs every test. With --asan the tests are built and run again under
# AddressSanitizer and UndefinedBehaviorSanitizer. In CI (CI=true) compiler warnings are errors.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=dev
[[ "${1:-}" == "--asan" ]] && preset=asan
"$top/scripts/install-deps.sh"
cd "$top"
werror=()
[[ "${CI:-}" == true ]] && werror=(-DKALVO_WERROR=ON)
cmake --preset "$preset" ${werror[@]+"${werror[@]}"} >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
