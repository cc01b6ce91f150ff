#!/usr/bin/env bash
# Starts a local game server and two game windows on level N (default 1),
# launched online, so the two race each other. Each game has a data folder of
# its own (a folder holds one game at a time) under a temporary folder, kept
# afterwards. Closing both windows stops the server.
#   scripts/online.sh [LEVEL]      PORT=7777 by default
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh scooter scooter-server
level=${1:-1}
port=${PORT:-7777}
work=$(mktemp -d "${TMPDIR:-/tmp}/scooter-online-XXXXXX")
build-play/src/server/scooter-server --port "$port" --data "$work/server" --match-wait 10 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
sleep 0.5
# The local platform signs a player in under the login name: one each.
games=()
for player in Rider1 Rider2; do
    USER=$player build-play/src/scooter --level "$level" --online --server "127.0.0.1:$port" \
        --data "$work/$player" --window 960x540 &
    games+=($!)
done
wait "${games[@]}"
echo "The games' data folders are under $work"
