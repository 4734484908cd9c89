#!/usr/bin/env bash
# Fuzzes the volume code for SECONDS on JOBS cores: fuzz.sh SECONDS [JOBS]
# Builds the libFuzzer target in build/fuzz (clang, address and undefined-behaviour sanitizers),
# makes the seed corpus when it is missing, runs the kept inputs first, then fuzzes into
# build/fuzz/corpus (kept between runs). What it finds lands in build/fuzz/findings; the script
# fails when anything was found. VEM_FUZZ_BUILD names another build folder (a long run in the
# background keeps its own binary while the short one of the tests is rebuilt).
set -euo pipefail
# Read whole before it runs (a brace group), so that editing this file during an hour's run does
# not make bash go on with whatever now stands at its old place in the file.
{
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh SECONDS [JOBS]}
jobs=${2:-1}
dir=${VEM_FUZZ_BUILD:-build/fuzz}
build=$root/$dir
VEM_TARGETS="vem_volume_fuzzer vem_fuzz_replay vemctl" "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVEM_FUZZ=ON -DVEM_WITH_GUI=OFF
[ -d "$build/seeds" ] || "$root/fuzz/make_seeds.sh" "$build/seeds" "$build/vemctl"
mkdir -p "$build/corpus" "$build/findings"
# The PC side of the runs lives in a folder of its own, in memory where there is a tmpfs: a run
# ends with a sync of the PC's disk, which on a busy disk waits for other programs' writes.
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp
# A small quarantine keeps the freed buffers of one run for the next instead of mapping new ones;
# allocation stacks two frames deep save a sixth of each run (replay a finding with
# build/fuzz/fuzz/vem_volume_fuzzer FILE or vem_fuzz_replay FILE with ASAN_OPTIONS= for whole stacks).
# The sanitizers write their reports into the findings as report.PID: with several cores,
# libFuzzer deletes each job's log and shows only a report's first line.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1:malloc_context_size=2:log_path=$build/findings/report}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:log_path=$build/findings/report}
# libFuzzer looks each feature a run touches up in its list of rare features, one by one; at the
# default threshold that list keeps thousands of this target's features, and the look-ups took a
# fifth of every run. A shorter list costs nothing in the coverage the runs reach.
args=(-max_total_time="$seconds" -timeout=20 -max_len=131072 -print_final_stats=1
      -entropic_number_of_rarest_features=32 -entropic_feature_frequency_threshold=16
      -artifact_prefix="$build/findings/" "$build/corpus" "$build/seeds")
[ -d "$root/fuzz/regressions" ] && args+=("$root/fuzz/regressions")
if [ "$jobs" -gt 1 ]; then
  args=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 "${args[@]}")
fi
before=$(ls "$build/findings" | wc -l)
status=0
"$build/fuzz/vem_volume_fuzzer" "${args[@]}" 2>&1 | tee "$build/fuzz.log" | grep --line-buffered -E "^#[0-9]+(:| +DONE)|INFO: Loaded|INFO: exiting|ERROR|SUMMARY|stat::" || status=$?
found=$(( $(ls "$build/findings" | wc -l) - before ))
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ] || grep -q -E "^==[0-9]+==ERROR|runtime error|deadly signal" "$build/fuzz.log"; then
  echo "fuzz: findings in $build/findings (log: $build/fuzz.log)" >&2
  exit 1
fi
echo "fuzz: nothing found in $seconds s on $jobs core(s)"
exit 0
}
