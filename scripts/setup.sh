#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and run, only those
# missing, then configures and builds it into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config
          libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
          libbox2d-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev libssl-dev libenet-dev libsodium-dev fonts-dejavu-core python3 nftables iproute2)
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

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCOOTER_WERROR=ON ${SCOOTER_CMAKE_ARGS:-}
cmake --build build -j "$jobs"
