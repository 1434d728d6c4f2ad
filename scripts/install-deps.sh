#!/usr/bin/env bash
# Installs the Debian packages Meshwright builds and tests with. Quiet and quick when all are present.
set -euo pipefail
packages=(cmake g++ make pkg-config libxml2-dev libxml2-utils libfox-1.6-dev libmeshoptimizer-dev libgtest-dev
          clang libclang-rt-14-dev xvfb xauth xdotool imagemagick time xdg-utils
          libfreeimage-dev libgl-dev libgl1-mesa-dri
          asciidoctor ruby-asciidoctor-pdf dpkg-dev ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
