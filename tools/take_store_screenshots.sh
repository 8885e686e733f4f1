#!/bin/sh
# Screenshots of the store and the reward panels under Xvfb, played from the boot scene (the
# rewarded test ad watched to the end where a reward is shown): the gift box at 75 % and full,
# a collected reward, the store on each tab, and the instant offer over the level map after a
# win (the level started from the map's play button), closed and won.
# Usage: take_store_screenshots.sh BUILD OUT [WIDTHxHEIGHT]   (default the 540x960 window;
# 1080x1920 is the phone's full size)
set -e
BIN=${1:-build/release}/strapgo
OUT=${2:-build/screenshots/store}
SIZE=${3:-540x960}
HERE=$(dirname "$0")/screenshots/store
mkdir -p "$OUT"
# The game's authored tuning (remote values off) with the level map switched on or off: the
# instant offer is only ever seen over the map, since a direct level load closes every panel.
CONTENT=$(mktemp -d)
trap 'rm -rf "$CONTENT"' EXIT
for map in true false; do
    mkdir -p "$CONTENT/$map"
    cp -r content/. "$CONTENT/$map/"
    sed -i -e 's/"useRemote": true/"useRemote": false/' \
        -e "s/\"remote_overworld_on_off\": [a-z]*/\"remote_overworld_on_off\": $map/" "$CONTENT/$map/scenes/game.json"
done
shot() {  # name saved-level map-on ropes reels [seed]
    # ONLY="name ..." shoots just those.
    if [ -n "$ONLY" ]; then case " $ONLY " in *" $1 "*) ;; *) return 0 ;; esac; fi
    data=$(mktemp -d)
    printf '{"level": %s, "ropes": %s, "reels": %s, "firstOpen": true}' "$2" "$4" "$5" > "$data/playerData.json"
    xvfb-run -a -s "-screen 0 1600x2600x24" "$BIN" --scene 0 --offline --data-dir "$data" --dt 0.0166667 \
        --set display.width="${SIZE%x*}" --set display.height="${SIZE#*x}" \
        --content "$CONTENT/$3" --set services.mediation.consentDialogState=does_not_apply --seed "${6:-12345}" \
        --script "$HERE/$1.json" --seconds 60 --screenshot "$OUT/$1.png" > "$OUT/$1.log" 2>&1 || true
    rm -rf "$data"
}
shot gift_75 3 false "[0]" "[0]"
shot gift_100 4 false "[0]" "[0]"
shot gift_reward 4 false "[0]" "[0]"
shot store_ropes 1 false "[0,2,5]" "[0,1,4]"
shot store_reels 1 false "[0,2,5]" "[0,1,4]"
shot store_premium 1 false "[0,2,5]" "[0,1,4]"
shot offer 2 true "[0]" "[0]"
shot offer_won 2 true "[0]" "[0]"
ls -l "$OUT"
