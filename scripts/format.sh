#!/usr/bin/env bash
# Formats the C++ sources with the tree's .clang-format, by clang-format 14: another version
# lays out some lines differently, so the check would disagree with itself between machines.
# With --check it changes nothing, lists each file it would change (with how many of its lines)
# and fails when there is one.
# Usage: scripts/format.sh [--check] [FILE...]   (default: every *.cpp and *.h that git tracks)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
tool=clang-format-14
if ! command -v "$tool" >/dev/null; then
  tool=clang-format
  case $("$tool" --version 2>/dev/null) in
    *"version 14."*) ;;
    *) echo "format: needs clang-format 14 (apt-get install clang-format-14)" >&2; exit 2 ;;
  esac
fi
if [ $# -gt 0 ]; then files=("$@"); else mapfile -t files < <(git ls-files '*.cpp' '*.h'); fi

if [ $check = 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$tool" -i --style=file
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  n=$("$tool" --style=file "$f" | diff "$f" - | grep -c '^<' || true)
  if [ "$n" != 0 ]; then echo "$f: lines that would change: $n"; bad=$((bad + 1)); fi
done
if [ $bad != 0 ]; then
  echo "format: files not formatted: $bad (scripts/format.sh formats them)" >&2
  exit 1
fi
echo "format: all ${#files[@]} files formatted"
