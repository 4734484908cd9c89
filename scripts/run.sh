#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window. Without --device (and without VEM_DEVICE)
# the window runs on the built-in recorder emulator with demo images kept under demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# The programs and all that installing them takes, so that `cpack -G DEB` can follow.
VEM_TARGETS="installable" "$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=Release
bin="$root/build/release"
args=("$@")
if [[ " ${args[*]-} " != *" --device"* && -z "${VEM_DEVICE:-}" ]]; then
  "$bin/vemctl" demo "$root/demo" >&2
  args+=(--device "emu:$root/demo/card.img,$root/demo/disk.img")
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display here. Start the window under a virtual X server instead:" >&2
  echo "  xvfb-run -a $0 ${*-}" >&2
  exit 1
fi
exec "$bin/vemlink" "${args[@]}"
