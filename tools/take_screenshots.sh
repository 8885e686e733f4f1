#!/bin/sh
# Screenshots of the car levels under Xvfb: level 1 at rest, a belt mid-drag, a belt held over
# its buckle (the snap ring), level 12 fully fastened, the crash moment with an unbelted passenger
# thrown out and the loss panel with what flew out marked, the win panel 0.1 s and 1.5 s in (the
# confetti moves), and levels 1 to 3 at rest (each car body and each scenery).
# Usage: take_screenshots.sh BUILD OUT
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
        --seed 1 --script "$HERE/$2" --seconds "$3" --screenshot "$OUT/$1.png" > "$OUT/$1.log" 2>&1 || true
    rm -rf "$data"
}
shot level1_rest rest.json 20 1
shot level1_drag drag.json 20 1
# crash.json fastens only the front-left belt of level 2 and quits 2.72 s after Go: the car stops
# hard 2.5 s after Go and the crash push lasts 0.5 s; at 1/60 s a frame the unbelted front-right
# passenger is over the dashboard from about 2.7 s and the loss panel covers the car from about
# 2.77 s, so 2.72 leaves a few frames to spare. Check the shot again when level 2 or the drive
# changes.
# --seconds is only a guard should the script stall.
shot crash crash.json 30 2
shot win_panel win.json 30 1
shot snap snap.json 20 1
shot level12_fastened level12_fastened.json 30 12
# 3.6 s after Go: the loss panel is up and the camera has closed in on the marked rider.
shot crash_marked crash_marked.json 30 2
shot win_0_1 win_0_1.json 30 1
shot win_1_5 win_1_5.json 30 1
# Level 1: hatchback in the country, 2: van in the city, 3: small bus on the coast.
shot look_level1 rest_any.json 20 1
shot look_level2 rest_any.json 20 2
shot look_level3 rest_any.json 20 3
ls -l "$OUT"
