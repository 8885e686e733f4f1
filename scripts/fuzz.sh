#!/usr/bin/env bash
# Runs the libFuzzer targets of the asan build (build/asan-clang/fuzz) over their seed corpora in
# fuzz/corpus/<target>, one after another, and fails when any of them finds a crash, a leak, a
# sanitizer report or a broken invariant.
#   scripts/fuzz.sh                      30 s per target (FUZZ_SECONDS)
#   scripts/fuzz.sh --runs 10000000      a fixed number of executions per target
#   scripts/fuzz.sh --parallel ...       every target at once (one core each)
#   scripts/fuzz.sh --jobs N --runs R    N processes per target sharing its corpus, R runs in all
#   scripts/fuzz.sh template save        only the named targets
# FUZZ_BUILD picks the build (default build/asan-clang; make fuzz-long uses build/fuzz-long).
# New inputs that reach new code go to build/asan-clang/fuzz-work/<target>/corpus (not the
# committed seeds); a failing input is kept as build/asan-clang/fuzz-work/<target>/crash-* and its
# report in .../log. Rerun one input with: build/asan-clang/fuzz/fuzz_<target> FILE
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="${FUZZ_BUILD:-build/asan-clang}"
ALL=(template save settings prefs adrecord gif picture)

limit=(-max_total_time="${FUZZ_SECONDS:-30}")
targets=()
parallel=0
jobs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --parallel) parallel=1; shift ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=("${ALL[@]}")

# A target that crashes cannot remove its scratch folder: they all go under one folder of this
# run (memory-backed where there is one), removed at the end.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )/strapgo-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

# Sanitizer reports abort the run with a stack; leaks count as findings.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: runs it and prints one line; the exit status says whether it passed.
run_one() {
  local t="$1" bin="$PWD/$BUILD/fuzz/fuzz_$1" work="$PWD/$BUILD/fuzz-work/$1"
  # Committed seeds, and the media seeds the build makes with ffmpeg (never committed).
  local seeds=()
  for d in "$PWD/fuzz/corpus/$1" "$PWD/$BUILD/testmedia/corpus/$1"; do [ -d "$d" ] && seeds+=("$d"); done
  if [ ! -x "$bin" ]; then
    echo "fuzz: $bin is not built (make fuzz builds the asan preset first, make fuzz-long the fuzz-long one)" >&2
    return 1
  fi
  mkdir -p "$work/corpus"
  local start rc runs
  start=$(date +%s)
  local args=("${limit[@]}")
  if [ "$jobs" -gt 1 ]; then
    # libFuzzer's jobs each run the given count: split the total between them.
    case "${limit[0]}" in -runs=*) args=(-runs=$(( (${limit[0]#-runs=} + jobs - 1) / jobs ))) ;; esac
    args+=(-jobs="$jobs" -workers="$jobs")
  fi
  rm -f "$work"/fuzz-*.log
  # In its work folder, where libFuzzer's jobs write their fuzz-N.log files.
  (cd "$work" && "$bin" "${args[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "${seeds[@]}") > "$work/log" 2>&1
  rc=$?
  # With jobs, libFuzzer copies each job's fuzz-N.log into the main log as the job ends: count
  # the job logs only, or every execution would count twice.
  local logs=("$work/log")
  [ "$jobs" -gt 1 ] && logs=("$work"/fuzz-*.log)
  runs=$(cat "${logs[@]}" 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ s += $1 } END { if (NR) print s }')
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: ok, ${runs:-?} executions in $(( $(date +%s) - start )) s"
    return 0
  fi
  { echo "fuzz $t: FAILED after $(( $(date +%s) - start )) s (exit $rc); the report:"
    grep -E 'ERROR|SUMMARY|runtime error|fuzz:|Test unit written|terminate called|what\(\)' "$work/log" | head -20
  } >&2
  return 1
}

failed=()
if [ $parallel -eq 1 ]; then
  declare -A pids
  for t in "${targets[@]}"; do run_one "$t" & pids[$t]=$!; done
  for t in "${targets[@]}"; do wait "${pids[$t]}" || failed+=("$t"); done
else
  for t in "${targets[@]}"; do run_one "$t" || failed+=("$t"); done
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (logs in $BUILD/fuzz-work/<target>/log)" >&2
  exit 1
fi
