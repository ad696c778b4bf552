#!/usr/bin/env bash
# Serves the browser page (build/web/kalvo.html, made by cmake --preset web && cmake --build
# --preset web) on this computer only, for a browser that will not run a page from disk.
#   serve-web.sh [PORT]     PORT defaults to 8000; stop it with Ctrl-C
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web="$here/../build/web"
port="${1:-8000}"
if [[ ! -f "$web/kalvo.html" ]]; then
    echo "serve-web.sh: $web/kalvo.html is not built: cmake --preset web && cmake --build --preset web" >&2
    exit 1
fi
echo "Open http://127.0.0.1:$port/kalvo.html"
exec python3 -m http.server --bind 127.0.0.1 --directory "$web" "$port"
