#!/usr/bin/env bash
# Fuzzes the volume code for SECONDS on JOBS cores, per target: fuzz.sh SECONDS [JOBS] [TARGET]
# TARGET: volume (the program's steps on a card), folder (the mounted folder's calls) or both
# (the default). Builds the libFuzzer targets in build/fuzz (clang, address and
# undefined-behaviour sanitizers), makes the seed corpus when it is missing (one for both), runs
# each target's kept inputs first, then fuzzes into build/fuzz/corpus (the volume's) or
# build/fuzz/folder-corpus, kept between runs. What it finds lands in build/fuzz/findings (the
# folder's in build/fuzz/folder-findings); the script fails when anything was found. VEM_FUZZ_BUILD names another build folder (a long run in the
# background keeps its own binary while the short one of the tests is rebuilt).
set -euo pipefail
# Read whole before it runs (a brace group), so that editing this file during an hour's run does
# not make bash go on with whatever now stands at its old place in the file.
{
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz.sh SECONDS [JOBS] [volume|folder|both]}
jobs=${2:-1}
which=${3:-both}
dir=${VEM_FUZZ_BUILD:-build/fuzz}
build=$root/$dir
VEM_TARGETS="vem_volume_fuzzer vem_folder_fuzzer vem_fuzz_replay vem_folder_fuzz_replay vemctl" "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVEM_FUZZ=ON -DVEM_WITH_GUI=OFF
[ -d "$build/seeds" ] || "$root/fuzz/make_seeds.sh" "$build/seeds" "$build/vemctl"
# The PC side of the runs lives in a folder of its own, in memory where there is a tmpfs: a run
# ends with a sync of the PC's disk, which on a busy disk waits for other programs' writes.
tmp=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp
# Sanitizer options given from outside hold for both targets.
user_asan=${ASAN_OPTIONS-} user_ubsan=${UBSAN_OPTIONS-}
# fuzz_one TARGET PROGRAM CORPUS FINDINGS KEPT LOG
fuzz_one() {
  local target=$1 program=$2 corpus=$3 findings=$4 kept=$5 log=$6 args before found status
  mkdir -p "$corpus" "$findings"
  # A small quarantine keeps the freed buffers of one run for the next instead of mapping new ones;
  # allocation stacks two frames deep save a sixth of each run (replay a finding with
  # build/fuzz/fuzz/vem_volume_fuzzer FILE or vem_fuzz_replay FILE, the folder's with
  # vem_folder_fuzzer or vem_folder_fuzz_replay, with ASAN_OPTIONS= for whole stacks).
  # The sanitizers write their reports into the findings as report.PID: with several cores,
  # libFuzzer deletes each job's log and shows only a report's first line.
  ASAN_OPTIONS=${user_asan:-quarantine_size_mb=16:detect_leaks=1:malloc_context_size=2:log_path=$findings/report}
  UBSAN_OPTIONS=${user_ubsan:-print_stacktrace=1:log_path=$findings/report}
  export ASAN_OPTIONS UBSAN_OPTIONS
  # libFuzzer looks each feature a run touches up in its list of rare features, one by one; at the
  # default threshold that list keeps thousands of this target's features, and the look-ups took a
  # fifth of every run. A shorter list costs nothing in the coverage the runs reach.
  args=(-max_total_time="$seconds" -timeout=20 -max_len=131072 -print_final_stats=1
        -entropic_number_of_rarest_features=32 -entropic_feature_frequency_threshold=16
        -artifact_prefix="$findings/" "$corpus" "$build/seeds")
  [ -d "$kept" ] && args+=("$kept")
  if [ "$jobs" -gt 1 ]; then
    args=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 "${args[@]}")
  fi
  before=$(ls "$findings" | wc -l)
  status=0
  "$build/fuzz/$program" "${args[@]}" 2>&1 | tee "$log" | grep --line-buffered -E "^#[0-9]+(:| +DONE)|INFO: Loaded|INFO: exiting|ERROR|SUMMARY|stat::" || status=$?
  found=$(( $(ls "$findings" | wc -l) - before ))
  if [ "$found" -gt 0 ] || [ "$status" -ne 0 ] || grep -q -E "^==[0-9]+==ERROR|runtime error|deadly signal" "$log"; then
    echo "fuzz: $target: findings in $findings (log: $log)" >&2
    failed=1
  fi
}
failed=0
case $which in volume|both) fuzz_one volume vem_volume_fuzzer "$build/corpus" "$build/findings" "$root/fuzz/regressions" "$build/fuzz.log" ;; esac
case $which in folder|both) fuzz_one folder vem_folder_fuzzer "$build/folder-corpus" "$build/folder-findings" "$root/fuzz/folder_regressions" "$build/folder-fuzz.log" ;; esac
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: nothing found in $seconds s on $jobs core(s) ($which)"
exit 0
}
