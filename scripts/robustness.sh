#!/usr/bin/env bash
# Plays damaged copies of the real modules through plovika-play on every card and counts what
# happens. Each copy must play (exit 0, a WAV whose header agrees with its size) or be refused
# in one line (exit 1); anything else counts as a fault: an internal error (exit 70), a
# sanitizer report, a hang, another exit, or a WAV that disagrees with its header. The copies
# are the same on every run (a fixed seed): bytes flipped, the file cut at every boundary of its
# structure, song length, restart and order bytes set to the edge values (each song length
# played from its start and from its last position, where play moves on past it), and sample
# loops moved past the sample's end. Prints the figures per card; exits 1 when there is any
# fault.
# Usage: scripts/robustness.sh [BUILD_DIR]   (default: build-sanitize, whose plovika-play is
# built with the sanitizers)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build-sanitize}" && pwd)
play="$build/app/plovika-play/plovika-play"
[ -x "$play" ] || { echo "robustness: no plovika-play in $build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mods=()
song=$(find "$build/assets" -name plovika.mod 2>/dev/null | head -1 || true)
[ -n "$song" ] && mods+=("$song")
for f in /usr/share/games/tecnoballz/musics/*.mod; do [ -f "$f" ] && mods+=("$f"); done
[ ${#mods[@]} -gt 0 ] || { echo "robustness: no modules to damage" >&2; exit 2; }

mkdir "$work/mutants"
python3 - "$work/mutants" "${mods[@]}" <<'EOF'
import os, random, sys

out, paths = sys.argv[1], sys.argv[2:]
rng = random.Random(24)
TAGS = {b"M.K.": 4, b"FLT4": 4, b"8CHN": 8, b"FLT8": 8, b"6CHN": 6, b"OCTA": 8}
HEADER = 1084

def be16(d, at):
    return d[at] << 8 | d[at + 1]

def put16(d, at, v):
    d[at], d[at + 1] = v >> 8 & 255, v & 255

def boundaries(d):
    """Every offset where one part of the module ends and the next begins."""
    cuts = [0, 20] + [20 + 30 * k for k in range(1, 32)] + [950, 951, 952, 1080, HEADER]
    channels = TAGS.get(bytes(d[1080:1084]), 4)
    patterns = max(d[952:1080]) + 1
    at = HEADER
    for _ in range(patterns):
        at += 256 * channels
        cuts.append(at)
    for k in range(31):
        words = be16(d, 20 + 30 * k + 22)
        if words > 1:
            at += 2 * words
            cuts.append(at)
    return sorted({c for c in cuts if c < len(d)})

starts = {}  # mutants also played from a position (1 for the first), besides from the start
for path in paths:
    base = bytearray(open(path, "rb").read())
    name = os.path.basename(path)[:-4]
    mutants = {}
    for n in range(12):
        d = bytearray(base)
        for _ in range(rng.choice([1, 2, 4, 16])):
            d[rng.randrange(len(d))] ^= rng.randrange(1, 256)
        mutants[f"flip{n}"] = d
    for c in boundaries(base):
        mutants[f"cut{c}"] = base[:c]
    for length in [0, 1, 127, 128, 129, 255, rng.randrange(256)]:
        d = bytearray(base)
        d[950] = length
        mutants[f"length{length}"] = d
        if length > 0:
            starts[f"{name}.length{length}"] = min(length, 128)
    for restart in [127, 128, 255]:
        d = bytearray(base)
        d[951] = restart
        mutants[f"restart{restart}"] = d
    largest = max(base[952:1080])
    for n, entry in enumerate([127, 128, 255, largest + 1, rng.randrange(256)]):
        d = bytearray(base)
        d[952 + rng.randrange(128)] = entry
        mutants[f"order{n}_{entry}"] = d
    samples = [k for k in range(31) if be16(base, 20 + 30 * k + 22) >= 2]
    for k in sorted(rng.sample(samples, min(4, len(samples)))):
        h = 20 + 30 * k
        words = be16(base, h + 22)
        for n, (start, length) in enumerate(
                [(words, 2), (words + 1, 8), (0, 0xFFFF), (words - 1, 0x8000), (0xFFFF, 0xFFFF)]):
            d = bytearray(base)
            put16(d, h + 26, min(start, 0xFFFF))
            put16(d, h + 28, length)
            mutants[f"loop{k + 1}_{n}"] = d
    for key, d in mutants.items():
        open(os.path.join(out, f"{name}.{key}.mod"), "wb").write(d)
with open(os.path.join(out, "jobs"), "w") as jobs:
    for mutant in sorted(os.listdir(out)):
        if mutant.endswith(".mod"):
            jobs.write(f"{os.path.join(out, mutant)} 0\n")
            if mutant[:-4] in starts:
                jobs.write(f"{os.path.join(out, mutant)} {starts[mutant[:-4]]}\n")
EOF

# One play, from order position `start` (0 for the song's start): prints the card, the outcome
# (played, refused or what went wrong) and the file.
one() {
  local play=$1 card=$2 mod=$3 start=$4
  local wav=$mod.$card.$start.wav err=$mod.$card.$start.err status=0 outcome from=()
  # From a position, long enough for a pattern at speed 6 to end and play to move on.
  local seconds=3
  [ "$start" != 0 ] && from=(--start "$start") && seconds=10
  timeout 120 "$play" "$mod" --card "$card" "${from[@]}" --seconds "$seconds" --wav "$wav" \
    2>"$err" >/dev/null || status=$?
  if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:" "$err"; then
    outcome=sanitizer
  elif [ "$status" = 0 ]; then
    local size riff data
    size=$(stat -c %s "$wav" 2>/dev/null || echo 0)
    riff=$(od -An -tu4 -j4 -N4 "$wav" 2>/dev/null | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$wav" 2>/dev/null | tr -d ' ')
    if [ "$size" -ge 44 ] && [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ]; then
      outcome=played
    else
      outcome=bad-wav
    fi
  elif [ "$status" = 1 ] && [ "$(wc -l <"$err")" = 1 ]; then
    outcome=refused
  elif [ "$status" = 124 ]; then
    outcome=hang
  else
    outcome="exit-$status"
  fi
  rm -f "$wav"
  echo "$card $outcome $(basename "$mod") $start"
}
export -f one

for card in gus sb sbpro; do
  sed "s|^|$card |" "$work/mutants/jobs"
done | xargs -P "$(nproc)" -n 3 bash -c 'one "$0" "$1" "$2" "$3"' "$play" >"$work/results"

faults=0
for card in gus sb sbpro; do
  awk -v card="$card" '$1 == card {
      n++; if ($2 == "played") p++; else if ($2 == "refused") r++; else o++
    } END { printf "robustness: %s: %d plays of the mutants, %d played, %d refused, %d other\n",
            card, n, p, r, o }' "$work/results"
done
if awk '$2 != "played" && $2 != "refused" { print "robustness: " $0; bad = 1 } END { exit !bad }' \
    "$work/results"; then
  faults=1
fi
exit "$faults"
