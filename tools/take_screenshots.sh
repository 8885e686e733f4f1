#!/bin/sh
# Screenshots of the levels under Xvfb: the first car level (4) at rest, a belt mid-drag, the crash
# moment with an unbelted passenger thrown out, and the win panel; the tutorial hand on truck
# level 1, truck level 2 mid-drive with its loose top crate sliding, and the same crate on the
# road once the level is lost; the level map after a win. The game opens on the level map, so
# every script first presses its play button. Usage: take_screenshots.sh BUILD OUT
set -e
BIN=${1:-build/debug}/strapgo
OUT=${2:-build/screenshots}
HERE=$(dirname "$0")/screenshots
mkdir -p "$OUT"
shot() {  # name script seconds saved-level
    data=$(mktemp -d)
    printf '{"level": %s, "ropes": [0], "reels": [0]}' "$4" > "$data/playerData.json"
    # --dt: every frame steps exactly 1/60 s, so script times land on the same frame each run.
    xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN" --scene 1 --offline --data-dir "$data" --dt 0.0166667 \
        --script "$HERE/$2" --seconds "$3" --screenshot "$OUT/$1.png" > "$OUT/$1.log" 2>&1 || true
    rm -rf "$data"
}
shot level4_rest rest.json 20 4
shot level4_drag drag.json 20 4
# crash.json fastens only the front-left belt of level 5 and quits 2.72 s after Go: the car stops
# hard 2.5 s after Go and the crash push lasts 0.5 s; at 1/60 s a frame the unbelted front-right
# passenger is over the dashboard from about 2.7 s and the loss panel covers the car from about
# 2.77 s, so 2.72 leaves a few frames to spare. Check the shot again when level 5 or the drive
# changes. --seconds is only a guard should the script stall.
shot crash crash.json 30 5
shot win_panel win.json 30 4
shot truck_hand truck_hand.json 20 1
shot truck_drive truck_drive.json 20 2
shot truck_lost truck_lost.json 20 2
# The level map after winning level 4: map_win 0.3 s after it opens (the completed node's punch
# and the confetti), map_drive 1.9 s after (the car on its way to level 5).
shot map_win map_win.json 40 4
shot map_drive map_drive.json 40 4
ls -l "$OUT"
