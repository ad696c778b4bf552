#!/usr/bin/env bash
# Installs the Debian packages KALVO needs to build and test, when they are missing.
# Uses sudo when not run as root. Safe to run again: it installs only what is not there.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libncurses-dev libcairo2-dev
    tmux xvfb xdotool x11-apps clang xterm ncurses-term
    dpkg-dev groff-base desktop-file-utils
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
