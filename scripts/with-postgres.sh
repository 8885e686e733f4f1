#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server: a fresh cluster in a temporary folder, on a
# free port of 127.0.0.1, owned by an unprivileged user (PostgreSQL refuses to run as root: as
# root the cluster belongs to "nobody"). STRAPGO_TEST_POSTGRES names it for the command; the server
# and its folder are gone when the command ends, however it ends.
#   usage: scripts/with-postgres.sh COMMAND [ARGS...]
set -euo pipefail

bindir=""
if command -v pg_config >/dev/null 2>&1 && [ -x "$(pg_config --bindir)/initdb" ]; then bindir="$(pg_config --bindir)"; fi
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && bindir="$d"; done
fi
if [ -z "$bindir" ]; then
  echo "with-postgres: no PostgreSQL server binaries (initdb); install the postgresql package" >&2
  exit 1
fi

dir="$(mktemp -d /tmp/strapgo-pg.XXXXXX)"
chmod 755 "$dir"
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$dir"
  as_owner() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
fi
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"

cleanup() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

as_owner "$bindir/initdb" -D "$dir/data" -U strapgo --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
# A test server: nothing needs to survive a crash, so fsync is off.
as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
  -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }

export STRAPGO_TEST_POSTGRES="postgresql://strapgo@127.0.0.1:$port/postgres"
echo "with-postgres: $STRAPGO_TEST_POSTGRES" >&2
"$@"
