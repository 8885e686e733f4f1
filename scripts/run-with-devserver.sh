#!/usr/bin/env bash
# `make run`: the dev server in the background on 127.0.0.1:8765 (the port the shipped settings
# name), then the game in its window pointed at it; the server stops when the game closes.
#   usage: scripts/run-with-devserver.sh BUILD_DIR [GAME ARGS...]
set -uo pipefail
build="$1"
shift
port="${DEVSERVER_PORT:-8765}"

"$build/strapgo-devserver" --port "$port" --store "$build/devserver.sqlite" 2>"$build/devserver.log" &
server=$!
cleanup() { kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; }
trap cleanup EXIT

for _ in $(seq 1 50); do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run: the dev server did not start ($(tail -n 1 "$build/devserver.log")); the game uses whatever answers on $port" >&2
    break
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "run: dev server on http://127.0.0.1:$port/ (dashboard there; log in $build/devserver.log)"
    break
  fi
  sleep 0.1
done

"$build/strapgo" --set "hosts.eventCollection=http://127.0.0.1:$port" --set "hosts.revenueCollection=http://127.0.0.1:$port" \
  --set "hosts.houseAds=http://127.0.0.1:$port" --set "hosts.reverseGeocode=http://127.0.0.1:$port" \
  --set "hosts.remoteConfig=http://127.0.0.1:$port" "$@"
