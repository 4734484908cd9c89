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

source "$(dirname "$0")/wine_lib.sh"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The card: files with long and Polish names.
card=$tmp/card.img
make_card "$card"
mkdir -p "$tmp/src" "$tmp/pc"
head -c 2097152 /dev/urandom >"$tmp/src/Koncert w auli - 7 czerwca.wav"
head -c 70000 /dev/urandom >"$tmp/src/Próba żółwia.wav"
printf 'ala ma kota\n\r\n\x1a\x00koniec' >"$tmp/src/notes.txt"  # CR, LF, ^Z: bytes text mode would change
mcopy -i "$(on_card "$card")" "$tmp/src/Koncert w auli - 7 czerwca.wav" "$tmp/src/Próba żółwia.wav" "$tmp/src/notes.txt" ::/ ||
  { echo "mcopy could not fill the card"; exit 1; }

fsck_clean() {
  dd if="$card" of="$tmp/part.img" bs=512 skip=63 status=none
  local said
  said=$(fsck.fat -n "$tmp/part.img" 2>&1) || { fail "$1: fsck.fat -n: $said"; return; }
  [ "$(grep -vc -e '^fsck.fat' -e 'files,.*clusters' <<<"$said")" -eq 0 ] || fail "$1: fsck.fat -n: $said"
}

make_prefix --card "$card"

# vemctl ARGS...: vemctl.exe on COM5 under timeout; sets rc, out, err, took (seconds) and cpu
# (the program's user and system time, in ms).
vemctl() {
  local t0=$SECONDS TIMEFORMAT='%3U %3S'
  { time { timeout 60 wine "$exe" --device COM5 "$@" >"$tmp/out" 2>"$tmp/err"; echo $? >"$tmp/rc"; }; } 2>"$tmp/cpu"
  rc=$(<"$tmp/rc") out=$(<"$tmp/out") err=$(<"$tmp/err") took=$((SECONDS - t0))
  cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$tmp/cpu")
}
# expect NAME RC TEXT: the last call ended with RC and said TEXT (on stdout or stderr).
expect() {
  [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, not $2; said: $out $err"
  [ -z "$3" ] || grep -qF -- "$3" <<<"$out$err" || fail "$1: \"$3\" not said; said: $out $err"
}
same_file() { cmp -s "$2" "$3" || fail "$1: $3 is not byte for byte $2"; }
card_file() { mcopy -n -i "$(on_card "$card")" "::/$1" "$2" 2>/dev/null || fail "mcopy cannot read $1 from the card"; }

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

# put of PC files given as Windows paths, a Polish name among them: each stored under its name
# alone, judged by mtools, its bytes kept.
head -c 300000 /dev/urandom >"$tmp/src/Żółta łąka.wav"
vemctl put "$(win "$tmp/src/Żółta łąka.wav")"
expect "put" 0 "1 copied"
card_file "Żółta łąka.wav" "$tmp/back.wav" && same_file "put" "$tmp/src/Żółta łąka.wav" "$tmp/back.wav"
fsck_clean "put"
cp "$tmp/src/notes.txt" "$tmp/src/zapiski.txt"
vemctl --verify put "$(win "$tmp/src/zapiski.txt")"
expect "put --verify" 0 "1 copied"
card_file "zapiski.txt" "$tmp/back.txt" && same_file "put --verify" "$tmp/src/notes.txt" "$tmp/back.txt"
fsck_clean "put --verify"

vemctl rm notes.txt "Żółta łąka.wav"
expect "rm" 0 ""
mdir -b -i "$(on_card "$card")" ::/ | grep -qi -e "notes.txt" -e "łąka" && fail "rm: the card still lists the files"
fsck_clean "rm"
vemctl mkdir "Nowy katalog"
expect "mkdir" 0 ""
mdir -i "$(on_card "$card")" "::/Nowy katalog" >/dev/null 2>&1 || fail "mkdir: mtools finds no directory"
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

# Each call on a PC path takes it in UTF-16, not through the code page (which the manifest makes
# UTF-8 only on Windows 10 1903 and later): put -r of a PC folder with a Polish name (each file's
# size and time asked), get -r making that folder on the PC and reading it back (--verify), and a
# get over what is there (the folder found a real one, the file replaced).
tree="$tmp/src/Łódzkie nagrania"
mkdir -p "$tree"
head -c 50000 /dev/urandom >"$tree/Żuraw.wav"
vemctl put -r "$(win "$tree")"
expect "put -r, Polish names" 0 "1 copied"
card_file "Łódzkie nagrania/Żuraw.wav" "$tmp/back.wav" && same_file "put -r, Polish names" "$tree/Żuraw.wav" "$tmp/back.wav"
fsck_clean "put -r, Polish names"
vemctl --verify get -r "Łódzkie nagrania" "$(win "$polish")"
expect "get -r, Polish names" 0 "1 verified"
same_file "get -r, Polish names" "$tree/Żuraw.wav" "$polish/Łódzkie nagrania/Żuraw.wav"
echo "an older take" >"$polish/Łódzkie nagrania/Żuraw.wav"
vemctl --verify --overwrite get -r "Łódzkie nagrania" "$(win "$polish")"
expect "get -r over a file, Polish names" 0 "1 verified"
same_file "get -r over a file, Polish names" "$tree/Żuraw.wav" "$polish/Łódzkie nagrania/Żuraw.wav"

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
    grep -v -e "^$tmp/out$" -e "^$tmp/err$" -e "^$tmp/rc$" -e "^$tmp/cpu$" -e "^$tmp/emu\." -e "^$tmp/wine.log$"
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

# A recorder that answers nothing: the identification gives up at its 30 s bound, having waited
# in the port's reads rather than spinning (one fixed timeout setting: Wine's serial layer once
# hung for 80 s on a driver that switched them per call).
cp "$card" "$tmp/silent.img"
serve --card "$tmp/silent.img" --silent
vemctl ident
expect "silent" 1 "no answer from the recorder for 30 s"
[ "$took" -le 45 ] || fail "silent: told after $took s"
[ "$cpu" -le 3000 ] || fail "silent: $cpu ms of CPU time for a wait"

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
