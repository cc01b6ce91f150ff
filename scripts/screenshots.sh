#!/usr/bin/env bash
# Writes a PNG of every screen into docs/screenshots/, through the headless
# runner (no display needed): the splash, the main menu and its sub-screens,
# the level select, the small screens, a race and its results.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build}/src/scooter"
out=docs/screenshots
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shot NAME FRAME SCRIPT [OPTIONS...]: runs from a fresh data folder and keeps frame FRAME.
shot() {
    local name="$1" frame="$2" script="$3"
    shift 3
    rm -rf "$work/data"
    echo "$script" > "$work/script.json"
    "$bin" --headless --quiet --data "$work/data" --frames $((frame + 1)) --script "$work/script.json" \
        --screenshot "$frame:$out/$name.png" "$@"
    echo "$out/$name.png"
}

shot splash 90 '[]'
shot mainmenu 420 '[]'
shot store 150 '[]' --scene store
shot settings 60 '[{"frame": 10, "click": "settings"}]' --scene Start
shot controls 60 '[{"frame": 10, "click": "settings"}, {"frame": 20, "click": "controlsb"}]' --scene Start
shot newsave 60 '[{"frame": 10, "click": "newsaveb"}]' --scene Start
shot levelselect 60 '[]' --scene levels
shot levelpanel 60 '[{"frame": 10, "click": "level1b"}]' --scene levels
shot loading 0 '[]' --scene loading
shot credits 60 '[]' --scene credits
shot gameover 60 '[]' --scene gameover
shot race 900 '[{"frame": 200, "press": "accelerator"}]' --level 1
# Held gas alone drops the rider into level 4's first pit (a fall at about frame 773).
shot fallpanel 840 '[{"frame": 180, "press": "accelerator"}]' --level 4
shot continueoffer 860 '[{"frame": 180, "press": "accelerator"}, {"frame": 845, "click": "continueb"}]' --level 4
shot results 3400 '[{"frame": 180, "press": "accelerator"}]' --level 1
# ONLINE with no game server configured: the waiting-room screen says why.
shot noserver 30 '[]' --online --level 3
shot achievements 60 '[{"frame": 10, "click": "leaderboard"}, {"frame": 30, "key": "Left"}, {"frame": 32, "keyup": "Left"}]' --scene Start

# Level 8's reference ride jumps the queue at the avenue's light from the kicker.
shot traffic 560 "$(cat tools/levels/courses/level8.ride.jsonl)" --level 8

# Every level half way along its reference ride (not the rides with every
# upgrade, levelN.all5.ride.jsonl, which are no level of their own).
for ride in tools/levels/courses/level[0-9].ride.jsonl tools/levels/courses/level[0-9][0-9].ride.jsonl; do
    level="$(basename "$ride" .ride.jsonl)"
    finish="$(grep -o '"finishFrame": *[0-9]*' "${ride%.jsonl}.check.json" | grep -o '[0-9]*$')"
    shot "$level" $((finish / 2)) "$(cat "$ride")" --level "${level#level}"
done
