#!/bin/sh
# Screenshots of the levels under Xvfb: the first car level (4) at rest, a belt mid-drag, a belt
# held over its buckle (the snap ring), the crash moment with an unbelted passenger thrown out and
# the loss panel with what flew out marked, the win panel 0.1 s, 1 s and 1.5 s in (the confetti
# moves), the last car level fully fastened, and car levels 4 to 6 at rest (each car body and each
# scenery); the tutorial hand on truck level 1, truck level 2 mid-drive with its loose top crate
# sliding, and the same crate on the road once the level is lost; the level map after a win. The
# game opens on the level map, so every script first presses its play button.
# The settings panel over the first car level. The loading screen on its first frame and as the
# banner arrives (played from the boot scene).
# Usage: take_screenshots.sh BUILD OUT [WIDTHxHEIGHT]   (default the 540x960 window;
# 1080x1920 is the phone's full size). ONLY="name ..." shoots just those.
set -e
BIN=${1:-build/debug}/strapgo
OUT=${2:-build/screenshots}
SIZE=${3:-540x960}
HERE=$(dirname "$0")/screenshots
mkdir -p "$OUT"
shot() {  # name script seconds saved-level [scene]
    if [ -n "$ONLY" ]; then case " $ONLY " in *" $1 "*) ;; *) return 0 ;; esac; fi
    data=$(mktemp -d)
    printf '{"level": %s, "ropes": [0], "reels": [0]}' "$4" > "$data/playerData.json"
    # --dt: every frame steps exactly 1/60 s, so script times land on the same frame each run.
    xvfb-run -a -s "-screen 0 1600x2600x24" "$BIN" --scene "${5:-1}" --offline --data-dir "$data" --dt 0.0166667 \
        --set display.width="${SIZE%x*}" --set display.height="${SIZE#*x}" \
        --set services.mediation.consentDialogState=does_not_apply \
        --seed 1 --script "$HERE/$2" --seconds "$3" --screenshot "$OUT/$1.png" > "$OUT/$1.log" 2>&1 || true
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
shot snap snap.json 20 4
shot grand_tour_fastened grand_tour_fastened.json 30 22
# 3.6 s after Go: the loss panel is up and the camera has closed in on the marked rider; a second
# after Retry shows, the whole loss screen (the rider framed above the card, the buttons below).
shot crash_marked crash_marked.json 30 5
shot crash_retry crash_retry.json 30 5
shot win_0_1 win_0_1.json 30 4
shot win_1_5 win_1_5.json 30 4
# Level 4: hatchback in the country, 5: van in the city, 6: small bus on the coast.
shot look_level4 rest_any.json 20 4
shot look_level5 rest_any.json 20 5
shot look_level6 rest_any.json 20 6
# Truck level 1 with its strap fastened (the hook's taken ring); car level 16 at rest, where each
# belt end's halo and its own buckle's ring share an outline and the decoys' outlines match no belt.
shot truck_fastened truck_fastened.json 20 1
shot clues clues.json 20 16
# Truck level 1 driving off after Go (no hand left on the hook), and car level 4 fastened after
# truck level 3 was won and its Next pressed (no Go hand carried over).
shot truck_go truck_go.json 20 1
# Car level 4 driving off: the shop button dimmed while it cannot open the store.
shot car_drive car_drive.json 20 4
shot go_hand_next_level go_hand_next_level.json 60 3
# The level map after winning level 4: map_win 0.3 s after it opens (the completed node's punch
# and the confetti), map_drive 1.9 s after (the car on its way to level 5).
shot map_win map_win.json 40 4
shot map_drive map_drive.json 40 4
# The settings panel opened by the gear button over the first car level.
shot settings settings.json 20 4
shot boot_first boot_first.json 20 1 0
shot boot_banner boot_banner.json 20 1 0
ls -l "$OUT"
