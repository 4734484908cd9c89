#!/usr/bin/env bash
# Cross-builds vemctl.exe for 64-bit Windows with MinGW-w64 (scripts/setup.sh installs it):
# build-windows.sh DIR makes DIR/vemctl.exe and the release DIR/vemctl-windows.zip (the program
# and its README for Windows users). Further arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" --target vemctl -- -j"${VEM_JOBS:-$(nproc)}"
# The README with Windows' line ends, so that every editor there shows its lines.
stage=$dir/vemctl-windows
rm -rf "$stage" "$dir/vemctl-windows.zip"
mkdir -p "$stage"
cp "$dir/vemctl.exe" "$stage/"
sed 's/$/\r/' "$root/data/windows/README.txt" > "$stage/README.txt"
(cd "$dir" && zip -q -r -X vemctl-windows.zip vemctl-windows)
