#!/usr/bin/env bash
# Layer guard: includes point down the layers (game -> sdk -> services -> engine; app above them
# all). Fails, naming the file and line, on an include from a layer into one above it, outside
# tests (tests may reach up: a game test runs the whole app). The build enforces the same through
# each module's include root (cmake/StrapGo.cmake); this check also covers a file CMake does not
# compile, and says in one line what is wrong.
# Usage: scripts/check-layers.sh [SOURCE_DIR]   (default: the repository this script is in)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# layer: the top folders it must not include
rules=(
  "engine:services sdk game app"
  "services:sdk game app"
  "sdk:game app"
  "game:app"
)

found=0
for rule in "${rules[@]}"; do
  layer=${rule%%:*}
  above=${rule#*:}
  [ -d "$layer" ] || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](${above// /|})/"
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<<"${rest#*:}")
    echo "$file:$line: $layer/ includes $target; $layer/ may not include ${above// //, }/" >&2
    found=1
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' \
             "$pattern" "$layer" | grep -v '^[^:]*/tests/' || true)
done

if [ "$found" -ne 0 ]; then
  echo "layer guard: includes must point down the layers (game -> sdk -> services -> engine)" >&2
  exit 1
fi
echo "layer guard: ok"
