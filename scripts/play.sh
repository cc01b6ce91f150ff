#!/usr/bin/env bash
# Builds the game alone (scripts/setup.sh) and starts it in a window, from its
# splash screen; the arguments go to the game (e.g. --level 1, --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh scooter
exec build-play/src/scooter "$@"
