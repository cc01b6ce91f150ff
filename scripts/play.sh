#!/usr/bin/env bash
# Sets up, builds and starts the game in a window on level 1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/src/scooter --level 1 "$@"
