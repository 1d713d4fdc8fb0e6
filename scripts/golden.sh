#!/usr/bin/env bash
# Prints a checksum for each output that a change must keep byte for byte: headless runs of the
# intro (frames and audio: the default machine with both cards, and each card alone) and module
# player renders (several cards, rates and volumes, WAV and trace; the gus card's at
# the end) over the project's song and the real modules installed for the tests (tecnoballz-data).
# The list this tree must give is stored in tests/golden/checksums.txt; ctest runs --check.
# Usage: scripts/golden.sh [BUILD_DIR]           print the list
#        scripts/golden.sh --check [BUILD_DIR]   compare with the stored list, print what differs
#        scripts/golden.sh --renew [BUILD_DIR]   store the list, for a change meant to alter output
# BUILD_DIR defaults to build; the intro and plovika-play must be built there.
set -euo pipefail
mode=print
case ${1:-} in
  --check) mode=check; shift ;;
  --renew) mode=renew; shift ;;
  -*) echo "usage: scripts/golden.sh [--check | --renew] [BUILD_DIR]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
stored="$here/tests/golden/checksums.txt"
musics=/usr/share/games/tecnoballz/musics
play="$build/app/plovika-play/plovika-play"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The list must not depend on who runs it: the modules in the C locale's order, and none of the
# caller's settings reaching the programs (headless runs take the clock from 12:00:00 anyway).
export LC_ALL=C
unset BLASTER ULTRASND NO_COLOR $(compgen -e | grep '^PLOVIKA_' || true)
if [ "$mode" != print ] && ! ls "$musics"/*.mod >/dev/null 2>&1; then
  echo "golden: skipped: no modules in $musics (scripts/deps.sh test installs tecnoballz-data)"
  [ "$mode" = check ] && exit 77 || exit 1
fi

intro() {  # name, then extra environment
  local name=$1; shift
  mkdir -p "$work/$name"
  (cd "$build" && env PLOVIKA_HOST=headless PLOVIKA_KEYS="3:space 40:esc" PLOVIKA_VIDEO= \
      PLOVIKA_OUT="$work/$name" PLOVIKA_SHOTS=250,1500,2600,2900 "$@" \
      ./PLOVIKA.EXE >"$work/$name/stdout" 2>/dev/null) || echo "exit $? " >>"$work/$name/stdout"
  (cd "$work/$name" && sha256sum stdout audio.wav frame-*.png | sed "s|  |  intro/$name/|")
}

render() {  # name, module, player options
  local name=$1 mod=$2; shift 2
  if "$play" "$mod" "$@" --wav "$work/$name.wav" >/dev/null 2>&1; then
    (cd "$work" && sha256sum "$name.wav" | sed "s|  |  play/|")
  else
    echo "exit $? play/$name"
  fi
}

trace() {
  local name=$1 mod=$2; shift 2
  { "$play" "$mod" "$@" --trace --wav /dev/null 2>/dev/null || true; } | sha256sum |
    sed "s|-|trace/$name|"
}

checksums() {
  intro default
  intro sbpro PLOVIKA_CARD=sbpro
  intro sb PLOVIKA_CARD=sb
  intro none PLOVIKA_CARD=none

  song="$build/assets/plovika.mod"
  [ -f "$song" ] || song=$(find "$build" -name 'plovika.mod' | head -1)
  mods=("$song")
  for f in "$musics"/*.mod; do [ -f "$f" ] && mods+=("$f"); done
  for mod in "${mods[@]}"; do
    n=$(basename "$mod" .mod)
    render "$n-sbpro-22000" "$mod" --card sbpro --rate 22000
    render "$n-sb-11025-v128" "$mod" --card sb --rate 11025 --volume 128 --seconds 40
    trace "$n-sbpro" "$mod" --card sbpro --rate 22000 --seconds 40
  done
  render plovika-sbpro-27903 "$song" --card sbpro --rate 27903 --seconds 30
  # The song on both cards over the range of rates and volumes: every rate has its own time
  # constant, ring and lead, and every volume its own table row.
  for card in sb sbpro; do
    for rate in 4000 8000 16000 21000; do
      for volume in 16 200 255; do
        render "plovika-$card-$rate-v$volume" "$song" --card $card --rate $rate --volume $volume \
          --seconds 20
      done
    done
  done
  render plovika-none "$song" --card none --seconds 10

  # The gus card: the intro on the gus card alone, and a few modules at two volumes.
  intro gus PLOVIKA_CARD=gus
  gus_mods=("$song")
  for n in area1-game area2-game high-score; do
    f=$musics/$n.mod
    [ -f "$f" ] && gus_mods+=("$f")
  done
  for mod in "${gus_mods[@]}"; do
    n=$(basename "$mod" .mod)
    render "$n-gus" "$mod" --card gus
    render "$n-gus-v128" "$mod" --card gus --volume 128 --seconds 40
    trace "$n-gus" "$mod" --card gus --seconds 40
  done
}

case $mode in
  print) checksums ;;
  renew)
    checksums >"$work/checksums.txt"
    mv "$work/checksums.txt" "$stored"
    echo "golden: stored $(wc -l <"$stored") checksums in ${stored#"$here"/}" ;;
  check)
    checksums >"$work/checksums.txt"
    if ! diff -U0 --label "stored (${stored#"$here"/})" --label "this build" "$stored" \
        "$work/checksums.txt"; then
      echo "golden: the outputs above differ from the stored list; if the change is meant to" \
        "alter them, renew it with scripts/golden.sh --renew BUILD_DIR and commit the list"
      exit 1
    fi
    echo "golden: all $(wc -l <"$stored") checksums as stored" ;;
esac
