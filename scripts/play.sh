#!/usr/bin/env bash
# Sets up, builds and starts the game in a window, from its splash screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/src/scooter "$@"
