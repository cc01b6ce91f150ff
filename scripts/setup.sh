#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and run (only those
# missing), then builds the programs named (default: the game alone) into
# build-play/: a release-style build without tests or benchmarks, where a new
# compiler's warning is a warning, not an error. scripts/test.sh builds and
# tests everything, with its own packages and folders.
#   scripts/setup.sh [TARGET...]      e.g. scripts/setup.sh scooter scooter-server
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config
          libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev
          libbox2d-dev nlohmann-json3-dev libcli11-dev
          libsqlite3-dev libssl-dev libenet-dev libsodium-dev libpq-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

targets=("$@")
((${#targets[@]})) || targets=(scooter)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCOOTER_WERROR=OFF \
    -DSCOOTER_TESTS=OFF -DSCOOTER_BENCH=OFF ${SCOOTER_CMAKE_ARGS:-}
cmake --build build-play -j "$jobs" --target "${targets[@]}"
