#!/usr/bin/env bash
# Installs what the build needs on a Debian machine, or says what to install.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev kbd console-setup-linux clang libclang-rt-14-dev
  libxmp-dev libopenmpt-dev openmpt123 xmp sox ffmpeg tecnoballz-data)
# tecnoballz-data: real "M.K." modules, played by the sound tests.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
