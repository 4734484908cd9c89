#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
# With VEM_TARGETS set (e.g. "vemlink vemctl vememu"), builds only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
# Qt's moc step does not notice files added to a target after its first run: when a target's
# autogen settings are newer than its last moc run, make it run again.
for info in "$root/$dir"/CMakeFiles/*_autogen.dir/AutogenInfo.json "$root/$dir"/*/CMakeFiles/*_autogen.dir/AutogenInfo.json; do
  [ -f "$info" ] || continue
  name=$(basename "$(dirname "$info")" .dir)
  stamp="$(dirname "$(dirname "$(dirname "$info")")")/$name/timestamp"
  [ -f "$stamp" ] && [ "$info" -nt "$stamp" ] && rm -f "$stamp"
done
targets=()
for t in ${VEM_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$root/$dir" "${targets[@]}" -- -j"${VEM_JOBS:-$(nproc)}"
