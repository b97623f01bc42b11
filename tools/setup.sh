#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the
# project needs to build, test and run (clang and its runtime libraries only
# for the fuzzing harnesses).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev nlohmann-json3-dev libstb-dev zlib1g-dev libzip-dev
  libgtest-dev libbenchmark-dev
  binutils-m68k-linux-gnu gcc-m68k-linux-gnu
  xvfb xdotool xauth imagemagick
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
