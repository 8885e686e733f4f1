#!/bin/sh
# Level 1 at rest on three phone shapes, each with a simulated display cut-out (display.topInset),
# under Xvfb, on the OpenGL ES path a phone draws with. Usage: take_shape_screenshots.sh BUILD OUT
set -e
BIN=${1:-build/release}/strapgo
OUT=${2:-build/screenshots/shapes}
HERE=$(dirname "$0")/screenshots
mkdir -p "$OUT"
shot() {  # name width height top-inset
    data=$(mktemp -d)
    printf '{"level": 1, "ropes": [0], "reels": [0]}' > "$data/playerData.json"
    xvfb-run -a -s "-screen 0 1600x2600x24" "$BIN" --gles --scene 1 --offline --data-dir "$data" --dt 0.0166667 \
        --set display.width="$2" --set display.height="$3" --set display.topInset="$4" \
        --script "$HERE/rest.json" --seconds 20 --screenshot "$OUT/$1.png" > "$OUT/$1.log" 2>&1 || true
    rm -rf "$data"
}
shot tablet_1536x2048 1536 2048 64
shot phone_1080x1920 1080 1920 96
shot phone_1080x2400 1080 2400 132
ls -l "$OUT"
