#!/usr/bin/env bash
# get of a 2 MiB recording from vememu: the Linux vemctl through the pseudo-terminal beside
# vemctl.exe under Wine through the same pseudo-terminal mapped as COM5, each the best of three
# (wall time, start-up included), and their ratio, Wine's over Linux's: on a link paced as the
# recorder's (1 MB/s, 2 ms each way) the target is about 1; on the bare pseudo-terminal the ratio
# shows what Wine's serial layer costs. Wine's start-up alone (vemctl.exe --version) is beside them.
# wine_get_bench.sh BUILD WINDOWS_BUILD   (scripts/build.sh BUILD, scripts/build-windows.sh WINDOWS_BUILD)
set -euo pipefail
build=$1 exe=$2/vemctl.exe vememu=$1/vememu
source "$(dirname "$0")/../tests/wine/wine_lib.sh"

card=$tmp/card.img
make_card "$card"
head -c 2097152 /dev/urandom >"$tmp/rec.wav"
mcopy -i "$(on_card "$card")" "$tmp/rec.wav" ::/nagranie.wav
make_prefix --card "$card"
mkdir -p "$tmp/pc"

# best_of CMD...: the shortest of three runs, in nanoseconds; each must leave the recording whole.
best_of() {
  local best="" i t0 t
  for i in 1 2 3; do
    rm -f "$tmp/pc/"*
    t0=$(date +%s%N)
    "$@" >/dev/null 2>>"$log"
    t=$(($(date +%s%N) - t0))
    [ "$1" = start ] || cmp -s "$tmp/rec.wav" "$tmp/pc/nagranie.wav" ||
      { echo "a run did not copy the recording whole" >&2; exit 1; }
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
start() { timeout 60 wine "$exe" --version; }
compare() {
  local linux wine
  linux=$(best_of timeout 120 "$build/vemctl" --device "$pty" get nagranie.wav "$tmp/pc")
  wine=$(best_of timeout 120 wine "$exe" --device COM5 get nagranie.wav "$(win "$tmp/pc")")
  awk -v what="$1" -v l="$linux" -v w="$wine" 'BEGIN {
    printf "get of 2 MiB, %s: Linux vemctl %.2f s, vemctl.exe under Wine %.2f s; Wine / Linux = %.2f\n",
           what, l / 1e9, w / 1e9, w / l }'
}

compare "bare pseudo-terminal"
serve --card "$card" --pace 1000000 --latency-ms 2
compare "paced as the recorder's link (1 MB/s, 2 ms; target about 1)"
awk -v s="$(best_of start)" 'BEGIN { printf "Wine start-up (vemctl.exe --version): %.2f s\n", s / 1e9 }'
