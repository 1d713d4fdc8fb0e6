#!/usr/bin/env bash
# Tries the README's two commands and CI's run on a fresh Debian 12 machine: a minimal
# bookworm made with debootstrap (git only), the project cloned into it, then `./run` with no
# display, `./test`, and `.ci/run` on two cores. Each step's log, time and the packages it
# installed land in a folder beside the root. Needs root and debootstrap on a Debian host;
# never part of ./test or .ci/run (it installs a whole system and takes half an hour or more).
#
# Usage: scripts/fresh-check.sh [--root DIR] [--repo PATH] [--branch NAME] [--steps LIST] ...
#   --root    where the fresh system goes, outside every repo (default /work/fresh-root); an
#             existing one is reused, so give a new folder for a truly fresh machine
#   --repo    the repository to clone (default: the one this script is in)
#   --branch  the branch to clone (default: the repository's current branch)
#   --steps   comma-separated, in order: run, test, ci, web (./web: built, served, fetched)
#             (default run,test,ci)
#   --mirror  the Debian mirror (default http://deb.debian.org/debian)
#   --cores   the two cores .ci/run is held to (default 0,1; another pair lets two checks run)
set -euo pipefail
# Read whole before it runs: the check takes long, and the file may change under it meanwhile.
{
root=/work/fresh-root
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
branch=
steps=run,test,ci
mirror=http://deb.debian.org/debian
cores=0,1
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$2; shift 2 ;;
    --repo) repo=$2; shift 2 ;;
    --branch) branch=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --mirror) mirror=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) echo "usage: $0 [--root DIR] [--repo PATH] [--branch NAME] [--steps run,test,ci,web] [--mirror URL] [--cores 0,1]" >&2
      exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "$0: apt-get install debootstrap first" >&2; exit 1; }
root=$(realpath -m "$root")
repo=$(realpath "$repo")
case "$root/" in "$repo"/*) echo "$0: the root must lie outside the repository" >&2; exit 2 ;; esac
[ -n "$branch" ] || branch=$(git -C "$repo" rev-parse --abbrev-ref HEAD)
logs="$root.logs"
mkdir -p "$logs"

# Everything mounted under the root, deepest first, so nothing is left behind however the
# check ends. Processes still running in the root (a test's server, say) are ours and would
# keep the mounts busy.
unmount_all() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill "${p#/proc/}" 2>/dev/null || true
  done
  findmnt -rn -o TARGET | awk -v r="$root/" 'index($0 "/", r) == 1' | sort -r |
    while read -r m; do umount "$m" || umount -l "$m"; done
}
trap unmount_all EXIT

if [ ! -e "$root/etc/debian_version" ]; then
  echo "== debootstrap bookworm (minbase) into $root"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log"
fi
# The suites a Debian 12 machine has out of the box.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/tmp"
mkdir -p "$root/src"
mount --bind "$repo" "$root/src"
mount -o remount,bind,ro "$root/src"

# A bare environment, as a CI job's: no display, terminal or locale, nothing of the caller's.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"
}
packages() { in_root "dpkg-query -W -f '\${Package}\n' | sort"; }

if ! in_root "command -v git" >/dev/null; then
  echo "== apt-get install git"
  in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends git" >"$logs/git.log" 2>&1
fi
if [ ! -d "$root/root/plovika" ]; then
  echo "== git clone $repo ($branch)"
  in_root "git clone -q --branch '$branch' /src /root/plovika"
else
  # A reused root: the clone follows the branch as it is now.
  in_root "cd /root/plovika && git fetch -q origin '$branch' && git reset -q --hard FETCH_HEAD"
fi
echo "$(date -u +%FT%TZ) commit $(in_root 'git -C /root/plovika log -1 --format="%h %s"')" |
  tee "$logs/commit.txt" >>"$logs/summary.txt"
cat "$logs/commit.txt"

# One step: its command in the clone, its log, its time, its result and what it installed.
step() {
  local name=$1 command=$2 before start rc
  before=$(packages)
  start=$(date +%s)
  echo "== $name: $command"
  set +e
  in_root "cd /root/plovika && $command" >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  comm -13 <(echo "$before") <(packages) >"$logs/$name.installed"
  printf '%s: exit %d in %d s, %d packages installed (%s)\n' "$name" "$rc" \
    "$(($(date +%s) - start))" "$(wc -l <"$logs/$name.installed")" "$logs/$name.installed" |
    tee -a "$logs/summary.txt"
  grep -h '^Installing:' "$logs/$name.log" | sed 's/^/  /' || true
  return "$rc"
}

result=0
for s in ${steps//,/ }; do
  case $s in
    run)
      step run ./run || result=1
      out="$root/root/plovika/build/out"
      echo "  frames: $(find "$out" -name '*.png' 2>/dev/null | wc -l)," \
        "audio.wav: $(stat -c %s "$out/audio.wav" 2>/dev/null || echo missing) bytes," \
        "closing line: $(grep -a '^plovika: wrote' "$logs/run.log" || echo none)" |
        tee -a "$logs/summary.txt" ;;
    test)
      step test ./test || result=1
      grep -E 'tests passed|tests failed' "$logs/test.log" | sed 's/^/  /' |
        tee -a "$logs/summary.txt" || true ;;
    ci)
      # CI's machine has two cores: nproc, and with it every -j, follows the affinity.
      step ci "taskset -c $cores .ci/run" || result=1
      grep -E 'tests passed|tests failed' "$logs/ci.log" | sed 's/^/  /' |
        tee -a "$logs/summary.txt" || true ;;
    web)
      # ./web ends only when stopped: it is started in the background, and once it says it
      # serves, the page's files are fetched from the address it printed.
      step web "(./web >/tmp/web.log 2>&1 &); for i in \$(seq 1800); do
          grep -q '^Serving' /tmp/web.log && break; sleep 1; done; cat /tmp/web.log
        python3 -c 'import gzip, sys, urllib.request as u
for name in (\"index.html\", \"plovika.js\", \"plovika.wasm\", \"play.html\", \"plovika-play.wasm\"):
    body = u.urlopen(\"http://127.0.0.1:8070/\" + name).read()
    print(\"served\", name, len(body), \"bytes,\", len(gzip.compress(body, 9)), \"gzip -9\")'" ||
        result=1
      grep -E '^(Serving|served)' "$logs/web.log" | sed 's/^/  /' | tee -a "$logs/summary.txt" ||
        true ;;
    *) echo "$0: no such step \"$s\" (run, test, ci, web)" >&2; exit 2 ;;
  esac
done
exit "$result"
}
