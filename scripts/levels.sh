#!/usr/bin/env bash
# The level report: for each level its length, coins, road actors, reference
# ride time, what holding the accelerator alone does and the cost of its
# frames, as the Markdown table the README carries. Builds a Release build in
# build-release/ (warnings not fatal there: GCC 12 warns falsely at -O3) and draws in a window (under xvfb-run when there is no
# display); pass --levels A-B to report some levels only.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSCOOTER_WERROR=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)" --target level_report >/dev/null
report=build-release/bench/game/level_report
if [ -n "${DISPLAY:-}" ]; then
    exec "$report" --window "$@"
elif command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$report" --window "$@"
else
    exec "$report" "$@"
fi
