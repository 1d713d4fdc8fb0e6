#!/usr/bin/env bash
# Makes the README's screenshots in docs/ with the headless host: frames of a scripted run of
# the intro exactly as the VGA showed them (title, logo drop, fire and scroller, caption B, end
# screen), and the set-up form of a run with -s.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build; PLOVIKA.EXE must be built)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The run's exit status does not matter here (Esc on the set-up form ends with 1); a frame that
# was not written stops the script.
shots() {  # key script, retrace numbers, then the command tail
  local keys=$1 frames=$2; shift 2
  (cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY PLOVIKA_HOST=headless PLOVIKA_VIDEO= \
      PLOVIKA_KEYS="$keys" PLOVIKA_SHOTS="$frames" PLOVIKA_OUT="$work" ./PLOVIKA.EXE "$@" \
      >/dev/null 2>&1) || true
}

keep() {  # retrace number, name
  cp "$work/frame-$(printf %06d "$1").png" "$here/docs/$2.png"
}

mkdir -p "$here/docs"
shots "3:space 85:esc" 200,362,1500,3150,6300
keep 200 title
keep 362 logo-drop
keep 1500 fire-scroller
keep 3150 caption-b
keep 6300 end-screen
shots "2:esc" 70 -s
keep 70 setup-form
echo "screenshots in $here/docs"
