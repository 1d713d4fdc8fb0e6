#!/usr/bin/env bash
# Builds the intro's web page into OUT (index.html, plovika.js, plovika.wasm with the data tail
# inside, title.png its poster) and the module player's (play.html, plovika-play.js,
# plovika-play.wasm), and prints the download sizes. The font tables, the tail and the poster
# come from NATIVE, a native build folder (made in OUT/.native when not given), since their
# tools run natively.
# Usage: scripts/web_build.sh OUT [NATIVE]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 OUT [NATIVE]" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
native=${2:-$out/.native}
# Debian's emscripten finds its JavaScript modules (acorn) only through Debian's node path.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
if [ $# -lt 2 ]; then
  cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=Release -DPLOVIKA_TESTS=OFF \
    -DPLOVIKA_BENCH=OFF >/dev/null
fi
cmake --build "$native" -j"$(nproc)" --target plovika_platform plovika_scroll_assets \
  plovika_setup_form plovika_tail plovika_poster >/dev/null
# emcmake says its command line on stderr; it is shown only when the configuration fails.
emcmake cmake -S "$here" -B "$out/.wasm" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DPLOVIKA_NATIVE_BUILD="$(cd "$native" && pwd)" -DPLOVIKA_WEB_OUT="$out" \
  >"$out/.configure.log" 2>&1 || { cat "$out/.configure.log" >&2; exit 1; }
cmake --build "$out/.wasm" -j"$(nproc)" >/dev/null
# Each page's download, file by file: the intro's, then the module player's.
download() {
  local page=$1 total=0 size f
  shift
  for f in "$@"; do
    size=$(gzip -9c "$out/$f" | wc -c)
    total=$((total + size))
    printf '%-18s %8d bytes, %7d with gzip -9\n' "$f" "$(stat -c %s "$out/$f")" "$size"
  done
  printf '%-18s %8s        %7d with gzip -9\n' "$page" "" "$total"
}
download "intro download" plovika.wasm plovika.js index.html page.js sound.js audio_worklet.js \
  title.png
echo "(the intro's data tail is inside plovika.wasm)"
download "player download" plovika-play.wasm plovika-play.js play.html play.js sound.js \
  audio_worklet.js
