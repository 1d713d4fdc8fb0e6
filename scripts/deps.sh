#!/usr/bin/env bash
# Installs on a Debian machine the packages that each named purpose needs, or says what to
# install. Purposes: run (build and play the intro), test (the test suite), bench (the
# benchmarks), fuzz (the fuzzers), web (the browser build and its tests). Usage: scripts/deps.sh PURPOSE...
set -euo pipefail

# Building and playing the intro: compiler and build tools, the window and its sound (SDL2,
# with the X11 library the window host talks to directly), PNG frames, the compressed console
# fonts the text-mode glyphs are made from, and those fonts.
run=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
  console-setup-linux)
# The tests: GoogleTest with its mock library, real "M.K." modules for the sound tests, ffmpeg
# for the recording test, a virtual X server for the window's tests, Python for the page tests
# and the robustness run's damaged modules, and for the format check clang-format 14, the
# version it is pinned to (not whichever one the release's clang-format follows); man and
# mandoc render and check the manual pages.
test=(libgtest-dev libgmock-dev tecnoballz-data ffmpeg xvfb python3 clang-format-14 man-db
  mandoc)
# The benchmarks: Google Benchmark, the two module players the player is measured against, and
# the DOS emulator the window is measured against, with the assembler for its fire program.
bench=(libbenchmark-dev xmp openmpt123 dosbox nasm)
# The browser build and its tests: Debian's emscripten with the JavaScript parser it needs,
# and a headless browser.
web=(emscripten node-acorn chromium)
# The fuzzers: clang with its sanitizer and libFuzzer runtime (the package that follows the
# release's own clang version).
fuzz=(clang libclang-rt-dev)

[ $# -gt 0 ] || { echo "usage: $0 run|test|bench|fuzz|web..." >&2; exit 2; }
packages=()
for purpose in "$@"; do
  case $purpose in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    web) packages+=("${web[@]}") ;;
    *) echo "$0: no such purpose \"$purpose\" (run, test, bench, fuzz or web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
