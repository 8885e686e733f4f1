#!/usr/bin/env bash
# `make run`: the dev server in the background, then the game in its window pointed at it; the
# server stops when the game closes.
#   usage: scripts/run-with-devserver.sh BUILD_DIR [GAME ARGS...]
# The server listens on 127.0.0.1:8765 (the dashboard's address; the shipped settings name it too);
# DEVSERVER_PORT picks another port, 0 any free one. Its store and the folder where the dashboard
# keeps its changes are DEVSERVER_STORE (default BUILD_DIR/devserver.sqlite) and DEVSERVER_STATE
# (default BUILD_DIR/devserver-state), its log DEVSERVER_LOG (default BUILD_DIR/devserver.log).
# The game is started only once this script's own server has said it is listening: a port that
# another program holds stops the run.
set -uo pipefail
build="$1"
shift
port="${DEVSERVER_PORT:-8765}"
log="${DEVSERVER_LOG:-$build/devserver.log}"
portfile="$(mktemp)"

"$build/strapgo-devserver" --port "$port" --print-port --store "${DEVSERVER_STORE:-$build/devserver.sqlite}" \
  --state "${DEVSERVER_STATE:-$build/devserver-state}" >"$portfile" 2>"$log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -f "$portfile"
}
trap cleanup EXIT

# Ours prints its port once it listens; one that exits has written why in its log.
for _ in $(seq 1 200); do
  [ -s "$portfile" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    if grep -q "cannot listen" "$log"; then
      holder=""
      command -v ss >/dev/null && holder="$(ss -Hltnp "sport = :$port" 2>/dev/null | grep -o 'users:(([^)]*' | head -n 1)"
      echo "run: port $port is taken by another program${holder:+ (${holder#users:((})}, so the game would talk to it" \
        "instead of the dev server. Stop that program, or run with DEVSERVER_PORT=0 (any free port) or another port." >&2
    else
      echo "run: the dev server did not start: $(tail -n 1 "$log")" >&2
    fi
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$portfile" ]; then
  echo "run: the dev server did not say it was listening within 10 s; its log is $log" >&2
  exit 1
fi
url="http://127.0.0.1:$(head -n 1 "$portfile")"
echo "run: dev server on $url/ (dashboard there; log in $log)"

# What the dashboard keeps for the game's launch (the stand-in network's fill rate, say).
mapfile -t extra < <(python3 -c 'import json, sys, urllib.request as u
for a in json.load(u.urlopen(sys.argv[1], timeout=5))["gameArgs"]: print(a)' "$url/api/controls" 2>/dev/null)
[ ${#extra[@]} -gt 0 ] && echo "run: from the dashboard: ${extra[*]}"

hosts=()
for h in eventCollection revenueCollection houseAds reverseGeocode remoteConfig; do hosts+=(--set "hosts.$h=$url"); done
"$build/strapgo" "${hosts[@]}" "${extra[@]}" "$@"
