#!/usr/bin/env bash
# Plays the end-to-end run (the dev server on a free port, the bot through 12 levels against it,
# headless) and photographs the dashboard with headless Chromium, desktop and 400 px wide.
#   usage: tools/screenshot_dashboard.sh [OUT_PREFIX] [LEVELS]
#   (default build/dashboard: build/dashboard-desktop.png and build/dashboard-narrow.png; 12 levels)
# PACE=real plays at the real clock (about two minutes), so the events spread over the minutes chart.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-build/dashboard}"
levels="${2:-12}"
build="${BUILD:-build/release}"
command -v chromium >/dev/null && [ -d devserver/browser/node_modules ] || bash scripts/install-deps.sh

work="$(mktemp -d /tmp/strapgo-dash.XXXXXX)"
"$build/strapgo-devserver" --port 0 --print-port --store "$work/events.sqlite" --state "$work/state" \
  >"$work/port" 2>"$work/server.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")"

hosts=()
for h in eventCollection revenueCollection houseAds reverseGeocode remoteConfig; do hosts+=(--set "hosts.$h=$url"); done
fast=(--fast)
[ "${PACE:-fast}" = real ] && fast=()
"$build/strapgo" --headless "${fast[@]}" --autoplay --levels "$levels" --seconds 3000 --data-dir "$work/data" "${hosts[@]}" \
  2>"$work/game.log" | tail -n $((levels + 3))

mkdir -p "$(dirname "$prefix")"
node devserver/browser/screenshot.mjs "$url/" "$(realpath -m "$prefix")"
