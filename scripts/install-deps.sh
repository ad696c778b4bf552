#!/usr/bin/env bash
# Installs the Debian packages KALVO needs to build and test, when they are missing.
# Uses sudo when not run as root. Safe to run again: it installs only what is not there.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libncurses-dev libcairo2-dev
    zlib1g-dev librsvg2-bin poppler-utils
    tmux xvfb xdotool x11-apps libx11-dev clang clang-format xterm ncurses-term
    dpkg-dev groff-base desktop-file-utils lintian
    # The terminal's pictures in kitty under Xvfb, drawn with Mesa's software OpenGL.
    kitty libgl1-mesa-dri
    # The browser page (cmake --preset web) and its tests in headless Chromium and Firefox;
    # without these the rest builds and the browser tests are skipped.
    emscripten nodejs chromium-headless-shell firefox-esr
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
