#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
# With VEM_TARGETS set (e.g. "vemlink vemctl vememu"), builds only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
targets=()
for t in ${VEM_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$root/$dir" "${targets[@]}" -- -j"$(nproc)"
