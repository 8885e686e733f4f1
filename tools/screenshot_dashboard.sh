#!/usr/bin/env bash
# Plays the end-to-end run (the dev server on a free port, the bot through 12 levels against it,
# headless) and photographs the dashboard with headless Chromium.
#   usage: tools/screenshot_dashboard.sh [OUT.png] [LEVELS]   (default build/dashboard.png, 12)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/dashboard.png}"
levels="${2:-12}"
build="${BUILD:-build/release}"
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  bash scripts/install-deps.sh --screenshots
  browser="$(command -v chromium)"
fi

work="$(mktemp -d /tmp/strapgo-dash.XXXXXX)"
"$build/strapgo-devserver" --port 0 --print-port --store "$work/events.sqlite" >"$work/port" 2>"$work/server.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")"

hosts=()
for h in eventCollection revenueCollection houseAds reverseGeocode remoteConfig; do hosts+=(--set "hosts.$h=$url"); done
"$build/strapgo" --headless --fast --autoplay --levels "$levels" --seconds 3000 --data-dir "$work/data" "${hosts[@]}" \
  2>"$work/game.log" | tail -n $((levels + 3))

mkdir -p "$(dirname "$out")"
"$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,1500 \
  --user-data-dir="$work/chromium" --screenshot="$(realpath -m "$out")" "$url/" 2>"$work/chromium.log" >/dev/null
echo "dashboard: $out"
