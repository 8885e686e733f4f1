#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game needs.
# Safe to run again: packages already present are skipped. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  # the clang build and its sanitizer runtimes and libFuzzer (the asan preset)
  clang libclang-rt-dev
  # engine libraries
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libbullet-dev libfreetype-dev libgif-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libcurl4-openssl-dev nlohmann-json3-dev libstb-dev
  # dev server and test peers; the PostgreSQL server for the store tests' throwaway cluster; the
  # load test's client
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql wrk
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # windowed runs without a display, software GL
  xvfb xauth libgl1-mesa-dri libegl-mesa0
  # desktop URL opening (engine/platform)
  xdg-utils
  # fonts (the shipped subset is cut from this) and the tools that build content
  fonts-noto-cjk fonttools ffmpeg
)

# Optional groups: --screenshots adds headless Chromium (tools/screenshot_dashboard.sh).
for arg in "$@"; do
  case "$arg" in
    --screenshots) PACKAGES+=(chromium) ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
