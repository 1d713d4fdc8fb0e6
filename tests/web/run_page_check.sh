#!/usr/bin/env bash
# The browser tests' entry: "build BUILD" makes the page in BUILD/web from that native build;
# "CASE BUILD" runs the page check. Both skip (77) with a line saying why where emscripten or
# chromium is missing.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
what=$1 build=$2
for tool in emcmake chromium; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: no $tool on this machine (scripts/deps.sh web)"; exit 77; }
done
if [ "$what" = build ]; then
  exec "$here/scripts/web_build.sh" "$build/web" "$build"
fi
exec python3 "$here/tests/web/page_check.py" --page "$build/web" --native "$build" "$what"
