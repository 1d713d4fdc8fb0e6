#!/usr/bin/env bash
# Makes the README's screenshots in docs/ with the headless host: the frames that the launcher
# writes by default, exactly as the VGA showed them (title, logo settled, fire and scroller,
# caption B, end screen), and the set-up form from its run with -s. With --check it makes them
# in a scratch folder instead and fails, naming them, when docs/ holds other pictures.
# Usage: scripts/screenshots.sh [--check] [BUILD_DIR]   (default: build; the launcher and
# PLOVIKA.EXE must be built there)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs=$here/docs
[ $check = 1 ] && docs=$work/docs
mkdir -p "$docs"

# The launcher's own key script and frames; its exit status does not matter here, a frame
# that was not written stops the script.
shots() {  # folder, then the command tail
  local out=$work/$1; shift
  (env -u DISPLAY -u WAYLAND_DISPLAY -u PLOVIKA_KEYS -u PLOVIKA_SHOTS PLOVIKA_HOST=headless \
      PLOVIKA_VIDEO= PLOVIKA_OUT="$out" "$build/plovika" "$@" >/dev/null 2>&1) || true
}

keep() {  # folder, then a name for each of its frames in order
  local from=$work/$1 name frame; shift
  local frames=("$from"/frame-*.png)
  [ ${#frames[@]} -ge $# ] || { echo "screenshots: $from holds ${#frames[@]} frames" >&2; exit 1; }
  for name in "$@"; do
    frame=${frames[0]}
    frames=("${frames[@]:1}")
    cp "$frame" "$docs/$name.png"
  done
}

shots intro
keep intro title logo-drop fire-scroller caption-b end-screen
shots setup -s
keep setup setup-form

if [ $check = 0 ]; then
  echo "screenshots in $docs"
  exit 0
fi
stale=0
for made in "$docs"/*.png; do
  name=$(basename "$made")
  if ! cmp -s "$made" "$here/docs/$name"; then
    echo "docs/$name differs from what this build shows (scripts/screenshots.sh makes it anew)"
    stale=1
  fi
done
[ $stale = 0 ] && echo "docs/: the README's screenshots are what this build shows"
exit $stale
