#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need, only when some are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libgl1-mesa-dri
  libegl-mesa0 xvfb xauth xdotool imagemagick libsdl2-mixer-dev libvorbis-dev libmp3lame-dev
  libassimp-dev libimgui-dev libstb-dev libsodium-dev libglm-dev googletest libgtest-dev libgmock-dev
  libbenchmark-dev libfreetype-dev libx11-dev fonts-dejavu-core clang libclang-rt-14-dev clang-format
  universal-ctags lld)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
