#!/usr/bin/env bash
# Installs what is missing, builds with address and undefined-behaviour sanitizers, runs every test,
# then fuzzes the volume code for a minute (VEM_FUZZ_SECONDS; 0 leaves it out). The folder's
# target is replayed by the tests and fuzzed by hand (fuzz.sh SECONDS JOBS folder) until a long
# run of it is clean: its first minutes still find faults, and the test command is to judge this
# checkout, not to draw lots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build/asan -DCMAKE_BUILD_TYPE=Debug -DVEM_SANITIZE=ON
cd "$root/build/asan"
export QT_QPA_PLATFORM=offscreen
# A temp folder of this run's own, so that runs side by side never share test files.
TEST_TMPDIR=$(mktemp -d)/
export TEST_TMPDIR
trap 'rm -rf "$TEST_TMPDIR"' EXIT
ctest --output-on-failure -j"${VEM_JOBS:-$(nproc)}" "$@"
if [ "${VEM_FUZZ_SECONDS:-60}" -gt 0 ]; then
  "$root/scripts/fuzz.sh" "${VEM_FUZZ_SECONDS:-60}" 1 volume
fi
