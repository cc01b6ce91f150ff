#!/usr/bin/env bash
# Installs the Debian package on a clean Debian 12 and runs it there: a
# minimal bookworm root made by debootstrap from Debian's mirror (another
# one in SCOOTER_MIRROR),
# `apt-get install ./the.deb` pulling its dependencies, then `scooter
# --version`, level 1 ridden headless to its finish on its reference ride,
# and a screenshot of it (which draws text through the font fontconfig finds).
# Needs root (chroot) and debootstrap; the root is kept for a next run.
#   scripts/clean_install.sh PACKAGE.deb [ROOT]   (default ROOT: /tmp/scooter-clean-root)
set -euo pipefail
cd "$(dirname "$0")/.."
deb="$(realpath "$1")"
root="${2:-/tmp/scooter-clean-root}"
mirror="${SCOOTER_MIRROR:-http://deb.debian.org/debian}"
if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
    debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/root/scooter.deb"
cp tools/levels/courses/level1.ride.jsonl "$root/root/"
# A mount namespace of its own, so /proc is unmounted however this ends.
unshare -m --propagation private bash -c '
    root="$1"
    mount -t proc proc "$root/proc"
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "
        cd /root
        apt-get update -qq
        apt-get install -y -qq ./scooter.deb
        scooter --version
        rm -rf /root/.local /root/.config
        scooter --headless --quiet --level 1 --script level1.ride.jsonl --frames 2600 --trace t.jsonl
        tail -n1 t.jsonl | grep -q \"\\\"finished\\\":true\"
        echo \"level 1 finished: \$(tail -n1 t.jsonl | grep -o \"\\\"score\\\":[0-9.]*\")\"
        scooter --headless --quiet --level 1 --frames 121 --screenshot 120:/root/level1.png
        ls -l /root/level1.png
        find /root/.local /root/.config -type f 2>/dev/null | sort"
' bash "$root"
echo "clean install: ok ($root)"
