#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game needs, and the npm
# packages of the dashboard's browser test (devserver/browser, from its package-lock.json).
# Safe to run again: packages already present are skipped. Works as root or through sudo.
# --arm64 also adds Debian's arm64 architecture and installs the aarch64 cross toolchain, qemu's
# user-mode emulator and the :arm64 builds of the libraries the game and its tests link (the arm64
# preset, make test-arm64).
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  # the clang build and its sanitizer runtimes and libFuzzer (the asan preset)
  clang libclang-rt-dev
  # engine libraries
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libbullet-dev libfreetype-dev libgif-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  # pictures: PNG (libpng; zlib for the tests' own PNGs) and JPEG (libjpeg-turbo's TurboJPEG API)
  libpng-dev zlib1g-dev libturbojpeg0-dev
  # both programs' command line (header-only: serves the arm64 build too)
  libcli11-dev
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
  # the dashboard's browser test and screenshots: headless Chromium, driven from Node.js
  chromium nodejs
)

# Optional group: --arm64 adds the aarch64 cross build's toolchain, emulator and libraries.
# (--screenshots, once the group with Chromium, is accepted and does nothing more: it is always in.)
ARM64=0
for arg in "$@"; do
  case "$arg" in
    --screenshots) ;;
    --arm64) ARM64=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

# The target's libraries: Multi-Arch "same" packages, installed beside the host's of the same
# version. Header-only packages (nlohmann-json, CLI11) serve both from /usr/include.
ARM64_PACKAGES=(
  g++-aarch64-linux-gnu qemu-user
  libsdl2-dev:arm64 libepoxy-dev:arm64 libbullet-dev:arm64 libfreetype-dev:arm64 libgif-dev:arm64
  libavcodec-dev:arm64 libavformat-dev:arm64 libavutil-dev:arm64 libswscale-dev:arm64
  libswresample-dev:arm64 libsdl2-mixer-dev:arm64
  libcurl4-openssl-dev:arm64 libssl-dev:arm64 zlib1g-dev:arm64 libpng-dev:arm64 libturbojpeg0-dev:arm64
  libcpp-httplib-dev:arm64 libsqlite3-dev:arm64
  # the dev server's PostgreSQL client: the library only (libpq-dev is not Multi-Arch; the
  # toolchain file points pkg-config at it over the host's headers)
  libpq5:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  # the target's pkg-config wrapper (aarch64-linux-gnu-pkg-config)
  pkgconf:arm64
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
need_root() {
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: need root or sudo to $1" >&2
    exit 1
  fi
}

if [ "$ARM64" -eq 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    need_root "add the arm64 architecture"
    echo "install-deps: adding the arm64 architecture"
    $SUDO dpkg --add-architecture arm64
    $SUDO apt-get update -q
  fi
  PACKAGES+=("${ARM64_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Debian's nodejs comes without npm, which is a package of its own there; other builds of nodejs
# (NodeSource's) carry npm, and Debian's npm package would conflict with them.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
  need_root "install: ${missing[*]}"
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test's packages, exactly as locked; again only when the lock file changed.
browser="$(cd "$(dirname "$0")/.." && pwd)/devserver/browser"
if [ ! -f "$browser/node_modules/.package-lock.json" ] ||
  [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  echo "install-deps: npm ci in devserver/browser"
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
fi
