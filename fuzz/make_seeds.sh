#!/usr/bin/env bash
# Makes the fuzzer's seed corpus: make_seeds.sh OUT_DIR [VEMCTL]
# Small partitioned cards (the partition at sector 1) made by mkfs.fat and mtools, and with
# VEMCTL the same cards after the program itself formatted them and wrote directories and files.
# Each seed is its image up to the last sector that is not all zeros: the fuzzer pads with zeros.
set -euo pipefail
out=$1
vemctl=${2:-}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

# A file of SIZE made-up bytes with a fixed time.
pc_file() {
  python3 -c "import sys; n=int(sys.argv[2]); open(sys.argv[1],'wb').write(bytes((i*131+i//512*7+n)&255 for i in range(n)))" "$1" "$2"
  touch -d '2007-06-07 14:35:42' "$1"
}

# card NAME SECTORS FAT_BITS SECTORS_PER_CLUSTER ROOT_ENTRIES: a table and an empty volume.
card() {
  local img=$work/$1.img
  truncate -s $(( ($2 + 1) * 512 )) "$img"
  printf 'label: dos\nlabel-id: 0x56454d31\nstart=1, size=%d, type=6\n' "$2" | sfdisk -q "$img"
  mkfs.fat --invariant -F "$3" -s "$4" -r "$5" --offset=1 "$img" $(( $2 / 2 )) >/dev/null
  echo "$img"
}

# put IMG PC_FILE PATH, md IMG PATH, del IMG PATH: mtools on the card's partition.
put() { mcopy -m "$2" -i "$1@@1S" "::$3"; }
md() { mmd -i "$1@@1S" "::$2"; }
del() { mdel -i "$1@@1S" "::$2"; }

# Files and directories of every kind the program meets: 8.3 and long names, Polish letters,
# nested directories, an empty file, a deleted file, a file in fragments.
fill() {
  local img=$1
  pc_file "$work/a" 700; pc_file "$work/b" 5000; pc_file "$work/c" 0; pc_file "$work/d" 1500
  put "$img" "$work/a" SONG.WAV
  put "$img" "$work/b" "Nagranie z próby.wav"
  put "$img" "$work/c" pusty
  md "$img" NAGRANIA
  md "$img" "Katalog z długą nazwą"
  md "$img" "NAGRANIA/Głęboki"
  put "$img" "$work/d" "NAGRANIA/ścieżka 1.pcm"
  put "$img" "$work/a" "NAGRANIA/Głęboki/x.txt"
  for i in 1 2 3; do put "$img" "$work/a" "F$i.BIN"; done
  del "$img" F2.BIN
  put "$img" "$work/b" "w kawałkach.dat"
}

# The smallest output of each card: up to its last sector that holds anything.
keep() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
end = len(data)
while end >= 512 and not any(data[end - 512:end]):
    end -= 512
open(sys.argv[2], 'wb').write(data[:end])
PY
}

for spec in "fat16-spc1 4300 16 1 64" "fat16-spc2 8600 16 2 128" "fat16-spc4 17000 16 4 512" "fat12 2000 12 1 32"; do
  set -- $spec
  img=$(card "$1" "$2" "$3" "$4" "$5")
  keep "$img" "$out/mtools-$1-empty.img"
  fill "$img"
  keep "$img" "$out/mtools-$1.img"
  if [ -n "$vemctl" ] && [ "$3" = 16 ]; then
    # The program's own writing on the same card: a new root and FATs, its directories, long
    # names and aliases, a deletion.
    dev="emu:$img"
    "$vemctl" --device "$dev" --yes format >/dev/null
    "$vemctl" --device "$dev" mkdir "Nowy katalog" >/dev/null
    "$vemctl" --device "$dev" mkdir NEW_DIR >/dev/null
    "$vemctl" --device "$dev" put "$work/b" "$work/a" "Nowy katalog" >/dev/null
    cp "$work/d" "$work/Plik o bardzo długiej nazwie, która zajmuje kilka wpisów.pcm"
    "$vemctl" --device "$dev" put "$work/Plik o bardzo długiej nazwie, która zajmuje kilka wpisów.pcm" >/dev/null
    "$vemctl" --device "$dev" rm NEW_DIR >/dev/null
    keep "$img" "$out/program-$1.img"
  fi
done

# The same card with a link fault at a few sector requests of the run (bytes 436..438 of its
# first sector choose it): each kind once early, during the reading, and once late, in the writes.
for kind in 1 2 3 4; do
  for at in 9 60; do
    python3 - "$out/mtools-fat16-spc1.img" "$out/fault-$kind-at-$at.img" "$kind" "$at" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = int(sys.argv[4])
data[436:439] = bytes([int(sys.argv[3]), at & 255, at >> 8])
open(sys.argv[2], 'wb').write(data)
PY
  done
done

# The same cards with each other first step of the run (bits 0..2 of byte 435 of the first
# sector), each alone (bit 6) and with the mount again (bit 7), so that every step is in the
# corpus from the start.
for card in mtools-fat16-spc1 program-fat16-spc1; do
  [ -f "$out/$card.img" ] || continue
  for plan in 1 2 3 4 5 6 7 64 65 66 67 68 69 70 71 128; do
    python3 - "$out/$card.img" "$out/plan-$plan-$card.img" "$plan" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[435] = int(sys.argv[3])
open(sys.argv[2], 'wb').write(data)
PY
  done
done
