#!/usr/bin/env bash
# vemctl.exe under Wine against the native vememu, whose pseudo-terminal Wine maps as COM5: a table
# of commands as a Windows user runs them, each judged by its exit code, its words and, for the
# card, by mtools and fsck.fat -n after every write. One private Wine prefix for the whole table
# (its first start is the slow part); Wine's own messages go to a log, shown only on a failure.
# wine_table.sh VEMCTL_EXE VEMEMU
set -uo pipefail
exe=$1 vememu=$2
for tool in wine wineserver mkfs.fat fsck.fat sfdisk mcopy mdir; do
  command -v "$tool" >/dev/null || { echo "$tool not found: vemctl.exe is not run under Wine"; exit 0; }
done

tmp=$(mktemp -d "${TEST_TMPDIR:-/tmp/}vem-wine-XXXXXX")
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" MTOOLS_SKIP_CHECK=1
log=$tmp/wine.log
emu_pids=()
finish() {
  wineserver -k >/dev/null 2>&1
  local pid
  for pid in "${emu_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap finish EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The card: a partition at sector 63 with a FAT16 volume, files with long and Polish names.
card=$tmp/card.img part_kib=32736
offset=$((63 * 512))
make_card() {
  dd if=/dev/zero of="$1" bs=512 count=65536 status=none
  echo 'start=63, type=6' | sfdisk -q "$1" >/dev/null
  mkfs.fat -F 16 --offset 63 -n VEMCARD "$1" $part_kib >/dev/null
}
on_card() { echo "$card@@$offset"; }
make_card "$card"
mkdir -p "$tmp/src" "$tmp/pc"
head -c 2097152 /dev/urandom >"$tmp/src/Koncert w auli - 7 czerwca.wav"
head -c 70000 /dev/urandom >"$tmp/src/Próba żółwia.wav"
printf 'ala ma kota\n\r\n\x1a\x00koniec' >"$tmp/src/notes.txt"  # CR, LF, ^Z: bytes text mode would change
mcopy -i "$(on_card)" "$tmp/src/Koncert w auli - 7 czerwca.wav" "$tmp/src/Próba żółwia.wav" "$tmp/src/notes.txt" ::/ ||
  { echo "mcopy could not fill the card"; exit 1; }

fsck_clean() {
  dd if="$card" of="$tmp/part.img" bs=512 skip=63 status=none
  local said
  said=$(fsck.fat -n "$tmp/part.img" 2>&1) || { fail "$1: fsck.fat -n: $said"; return; }
  [ "$(grep -vc -e '^fsck.fat' -e 'files,.*clusters' <<<"$said")" -eq 0 ] || fail "$1: fsck.fat -n: $said"
}

# vememu on its pseudo-terminal, mapped as COM5; the path is its first line.
serve() {
  local out=$tmp/emu.$RANDOM
  "$vememu" "$@" >"$out" 2>>"$log" &
  emu_pids+=($!)
  local i
  for i in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  pty=$(head -1 "$out")
  [ -n "$pty" ] || { echo "vememu did not come up"; exit 1; }
  ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"
}

# The prefix, once; the port also goes into the registry, so that Wine lists it among its COM
# ports. Then one server for the whole table, its output in the log.
started=$SECONDS
timeout 180 wineboot -i >>"$log" 2>&1 || { cat "$log"; echo "wineboot did not make the prefix"; exit 1; }
serve --card "$card"
timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$pty" /f >>"$log" 2>&1
timeout 60 wineserver -w
wineserver -p >>"$log" 2>&1
echo "the Wine prefix took $((SECONDS - started)) s"

win() { echo "Z:${1//\//\\}"; }  # a Linux path as Windows sees it through drive Z:
# vemctl ARGS...: vemctl.exe on COM5 under timeout; sets rc, out, err and took (seconds).
vemctl() {
  local t0=$SECONDS
  timeout 60 wine "$exe" --device COM5 "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$? out=$(<"$tmp/out") err=$(<"$tmp/err") took=$((SECONDS - t0))
}
# expect NAME RC TEXT: the last call ended with RC and said TEXT (on stdout or stderr).
expect() {
  [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, not $2; said: $out $err"
  [ -z "$3" ] || grep -qF -- "$3" <<<"$out$err" || fail "$1: \"$3\" not said; said: $out $err"
}
same_file() { cmp -s "$2" "$3" || fail "$1: $3 is not byte for byte $2"; }
card_file() { mcopy -n -i "$(on_card)" "::/$1" "$2" 2>/dev/null || fail "mcopy cannot read $1 from the card"; }

vemctl ident
expect "ident" 0 "volume: A:"
vemctl ls -l
expect "ls -l" 0 "Koncert w auli - 7 czerwca.wav"
grep -qF "Próba żółwia.wav" <<<"$out" || fail "ls -l: the Polish name is not shown as it is: $out"

vemctl get "Koncert w auli - 7 czerwca.wav" notes.txt "$(win "$tmp/pc")"
expect "get" 0 "2 copied"
same_file "get" "$tmp/src/Koncert w auli - 7 czerwca.wav" "$tmp/pc/Koncert w auli - 7 czerwca.wav"
same_file "get" "$tmp/src/notes.txt" "$tmp/pc/notes.txt"
rm -f "$tmp/pc/"*
vemctl --verify get notes.txt "$(win "$tmp/pc")"
expect "get --verify" 0 "1 copied"
same_file "get --verify" "$tmp/src/notes.txt" "$tmp/pc/notes.txt"

vemctl rm notes.txt
expect "rm" 0 ""
mdir -b -i "$(on_card)" ::/ | grep -qi "notes.txt" && fail "rm: the card still lists the file"
fsck_clean "rm"
vemctl mkdir "Nowy katalog"
expect "mkdir" 0 ""
mdir -i "$(on_card)" "::/Nowy katalog" >/dev/null 2>&1 || fail "mkdir: mtools finds no directory"
fsck_clean "mkdir"

vemctl sectors read 0 7F "$(win "$tmp/pc/first.bin")"
expect "sectors read" 0 ""
dd if="$card" of="$tmp/first.ref" bs=512 count=128 status=none
same_file "sectors read" "$tmp/first.ref" "$tmp/pc/first.bin"

vemctl devices
expect "devices" 0 "COM5"
vemctl mount "$(win "$tmp/pc")"
expect "mount" 1 "vemctl mount needs Linux"

# The PC side on Windows. A Polish name kept both ways, into a PC folder whose own name is Polish:
# the words reach the program in UTF-16 and its calls take them so.
polish="$tmp/Nagrania źródłowe"
mkdir -p "$polish"
vemctl get "Próba żółwia.wav" "$(win "$polish")"
expect "get, Polish names" 0 "1 copied"
same_file "get, Polish names" "$tmp/src/Próba żółwia.wav" "$polish/Próba żółwia.wav"

# A card whose long names lead out of the PC folder ("..\x.wav", "C:\x.txt") or name a device
# ("CON.wav"): every file lands inside the folder under the name the reference folder gives it,
# each change told, nothing written anywhere else.
hostile=$tmp/hostile
mkdir -p "$hostile/ref" "$hostile/pc"
"$VEM_HOSTILE_CARD" "$hostile/card.img" "$hostile/ref" || { echo "the hostile card was not made"; exit 1; }
serve --card "$hostile/card.img"
# The files the program could have written since the card was made, but for the PC folder's own.
outside() {
  find "$tmp" \( -path "$hostile/pc" -o -path "$hostile/ref" -o -path "$WINEPREFIX" \) -prune -o -newer "$hostile/card.img" -type f -print |
    grep -v -e "^$tmp/out$" -e "^$tmp/err$" -e "^$tmp/emu\." -e "^$tmp/wine.log$"
  find "$WINEPREFIX/drive_c" -maxdepth 1 -type f -newer "$hostile/card.img"
}
vemctl get '*' "$(win "$hostile/pc")"
expect "hostile card" 0 "$(ls -A "$hostile/ref" | wc -l) copied, 0 skipped, 0 failed"
diff -r "$hostile/ref" "$hostile/pc" >/dev/null ||
  fail "hostile card: the PC folder holds $(ls -A "$hostile/pc" | tr '\n' '|'), not $(ls -A "$hostile/ref" | tr '\n' '|')"
written=$(outside)
[ -z "$written" ] || fail "hostile card: written outside the PC folder: $written"
grep -qF "CON.wav: stored as $(win "$hostile/pc")\CON_.wav" <<<"$err" || fail "hostile card: CON.wav's new name not told: $err"
grep -qF "x.wav: stored as $(win "$hostile/pc")\.._x.wav" <<<"$err" || fail "hostile card: ..\\x.wav's new name not told: $err"

# Ctrl-C in the middle of a get: the console's handler stops the copy between two requests, the
# part that came is kept under its own name and the command ends with SIGINT's code.
cp "$card" "$tmp/ctrl-c.img"
mkdir -p "$tmp/pc/ctrl-c"
serve --card "$tmp/ctrl-c.img" --pace 200000
started_at=$SECONDS
timeout --preserve-status -s INT 3 wine "$exe" --device COM5 get "Koncert w auli - 7 czerwca.wav" "$(win "$tmp/pc/ctrl-c")" >"$tmp/out" 2>"$tmp/err"
rc=$? out=$(<"$tmp/out") err=$(<"$tmp/err") took=$((SECONDS - started_at))
expect "Ctrl-C" 130 "interrupted: stopped between two requests to the recorder"
[ -s "$tmp/pc/ctrl-c/Koncert w auli - 7 czerwca.wav.incomplete" ] || fail "Ctrl-C: no incomplete file kept: $(ls -A "$tmp/pc/ctrl-c")"
[ "$took" -le 10 ] || fail "Ctrl-C: stopped after $took s"

# The recorder unplugged in the middle of a copy: told as the link's, within seconds.
cp "$card" "$tmp/second.img"
card=$tmp/second.img
serve --card "$card" --disconnect-at 12
vemctl get "Koncert w auli - 7 czerwca.wav" "$(win "$tmp/pc")"
expect "unplugged" 1 "the link failed: the device was disconnected"
[ "$took" -le 10 ] || fail "unplugged: told after $took s"

if [ "$failures" -gt 0 ]; then
  echo "--- Wine's log"
  cat "$log"
  echo "$failures rows failed"
  exit 1
fi
echo "all rows passed in $SECONDS s"
