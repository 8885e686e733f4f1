#!/usr/bin/env bash
# Load test of the dev server's event endpoint: 64 connections post valid events to /prod for
# 20 s with wrk; prints events per second and checks that the rows stored equal the 200 answers.
#   usage: bench/load/devserver_load.sh [sqlite|postgresql] [SECONDS]
# The PostgreSQL run needs a server: it starts a throwaway one through scripts/with-postgres.sh.
# Pin it to two cores like the smallest machine with CORES="0,1" (taskset) to compare with the goal;
# WRK_CORES="2,3" puts wrk on cores of its own (default: the server's, CORES).
set -euo pipefail
cd "$(dirname "$0")/../.."
backend="${1:-sqlite}"
seconds="${2:-20}"
build="${BUILD:-build/release}"
command -v wrk >/dev/null || bash scripts/install-deps.sh
if [ "$backend" = postgresql ] && [ -z "${STRAPGO_TEST_POSTGRES:-}" ]; then
  exec bash scripts/with-postgres.sh "$0" "$@"
fi

work="$(mktemp -d /tmp/strapgo-load.XXXXXX)"
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
wrkpin=("${pin[@]}")
[ -n "${WRK_CORES:-}" ] && wrkpin=(taskset -c "$WRK_CORES")
store="$work/events.sqlite"
[ "$backend" = postgresql ] && store="$STRAPGO_TEST_POSTGRES"
"${pin[@]}" "$build/strapgo-devserver" --port 0 --print-port --store "$store" --state "$work/state" \
  >"$work/port" 2>"$work/server.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port="$(cat "$work/port")"
url="http://127.0.0.1:$port"
http() { python3 -c 'import sys, urllib.request as u; print(u.urlopen(sys.argv[1], data=sys.argv[2].encode() if len(sys.argv) > 2 else None).read().decode())' "$@"; }
# A PostgreSQL store may hold an earlier run's rows: empty it, with the server's control token.
python3 -c 'import sys, urllib.request as u; u.urlopen(u.Request(sys.argv[1], data=b"", headers={"X-Devserver-Token": sys.argv[2]}))' \
  "$url/control/reset" "$(cat "$work/state/token")"

"${wrkpin[@]}" wrk -t 2 -c 64 -d "${seconds}s" --latency -s bench/load/post_events.lua "$url/prod" | tee "$work/wrk.txt"
stored="$(http "$url/api/stats" | python3 -c 'import json,sys; print(json.load(sys.stdin)["events"])')"
ok="$(awk '/^answers_200/ {print $2}' "$work/wrk.txt")"
sent="$(awk '/^requests_sent/ {print $2}' "$work/wrk.txt")"
rate="$(awk '/^Requests\/sec/ {print $2}' "$work/wrk.txt")"
echo "load[$backend]: ${rate} events/s over ${seconds} s; requests sent ${sent}, 200 answers ${ok}, rows stored ${stored}"
# Every 200 is a stored row. wrk stops with up to one request per connection in flight: the server
# may have stored those too without wrk reading the answer, so the rows lie between the two counts.
if [ "$stored" -lt "$ok" ] || [ "$stored" -gt "$sent" ]; then
  echo "load[$backend]: FAIL: stored rows are not between the 200 answers and the requests sent" >&2
  exit 1
fi
echo "load[$backend]: ok, nothing lost ($((stored - ok)) stored whose answer wrk did not wait for)"
