#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(
  g++ clang libclang-rt-dev cmake ninja-build ccache mold pkg-config
  libspdlog-dev libfmt-dev
  libsdl2-dev libimgui-dev
  libavcodec-dev libavformat-dev
  libtomlplusplus-dev
  zlib1g-dev libpng-dev libjpeg-dev
  libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev
  libfreetype-dev fonts-dejavu-core
  libepoxy-dev libegl-dev libgl1-mesa-dri glslang-tools
  libcairo2-dev libpango1.0-dev
  libsqlite3-dev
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

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
