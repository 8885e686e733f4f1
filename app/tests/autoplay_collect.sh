#!/bin/sh
# The bot plays 12 levels from a first launch collecting every gift by watching the rewarded test
# ad to the end; the saved player data must own more skins than the first launch gives (one rope
# and one reel). Usage: autoplay_collect.sh STRAPGO DATA_DIR
set -e
bin=$1
data=$2
rm -rf "$data"
# STRAPGO_RUN: the emulator of a cross build, empty otherwise (word-split on purpose).
${STRAPGO_RUN:-} "$bin" --headless --fast --autoplay --bot-collect --levels 12 --seconds 600 --data-dir "$data"
owned=$(grep -o '"\(ropes\|reels\)":\[[0-9,]*\]' "$data/playerData.json" | tr -cd ',' | wc -c)
echo "skins gained: $owned"
test "$owned" -gt 0 && echo more-skins-owned
