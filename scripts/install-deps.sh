#!/usr/bin/env bash
# Installs the Debian packages that FEROVIA needs and that are missing.
# Usage: scripts/install-deps.sh [extra packages...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev libgl1-mesa-dev fonts-dejavu-core qt6-translations-l10n
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev clang-format
  libhidapi-dev socat
  libreoffice-calc-nogui libreoffice-dev
  dpkg-dev file
  g++-mingw-w64-x86-64-posix wine64
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installation des paquets manquants : ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
