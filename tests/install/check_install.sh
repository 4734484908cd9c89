#!/usr/bin/env bash
# The install tree of a build, checked as a packager would: every file in its place, the desktop
# entry valid, the icon an SVG, the udev rule for the FTDI chip, manual pages that render, and a
# bash completion that completes. check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# cpack can follow scripts/run.sh: every file the install rules take from the build folder is
# made on the way to the targets run.sh builds.
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -f "$build/build.ninja" ] && command -v ninja >/dev/null; then
  targets=$(sed -n 's/^VEM_TARGETS="\([^"]*\)".*/\1/p' "$root/scripts/run.sh")
  [ -n "$targets" ] || fail "run.sh names no targets"
  made=$(ninja -C "$build" -t graph $targets | sed -n 's/.*label="\([^"]*\)".*/\1/p')
  while read -r file; do
    grep -qxF -- "${file#"$build"/}" <<<"$made" || fail "installing takes ${file#"$build"/}, which run.sh does not build"
  done < <(grep -o "\"$build/[^\"]*\"" "$build/cmake_install.cmake" | tr -d '"' | grep -v -e '/cmake_install\.cmake$' -e '${')
fi

for program in vemlink vemctl vememu; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program missing"
done

entry=$prefix/share/applications/vemlink.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=vemlink' "$entry" || fail "the desktop entry does not start vemlink"
icon=$prefix/share/icons/hicolor/scalable/apps/vemlink.svg
grep -qx 'Icon=vemlink' "$entry" || fail "the desktop entry names another icon"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "{http://www.w3.org/2000/svg}svg")' "$icon" ||
  fail "the icon is no SVG"

rule=$prefix/lib/udev/rules.d/60-vemlink.rules
[ -f "$rule" ] || fail "no udev rule"
for needed in 'ATTR{idVendor}=="0403"' 'ATTRS{idVendor}=="0403"' '6001' '6014' '6015' 'TAG+="uaccess"' 'MODE="0660"' \
  'TAG+="systemd"' 'SYMLINK+="vemlink"'; do
  grep -qF "$needed" "$rule" || fail "the udev rule lacks $needed"
done

unit=$prefix/lib/systemd/user/vemlink-mount@.service
[ -f "$unit" ] || fail "no systemd user unit for the folder"

declare -A option=([vemlink]=--device [vemctl]=--drive [vememu]=--card)
for program in vemlink vemctl vememu; do
  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no compressed manual page for $program"
  shown=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page: $shown"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qx "$section" <<<"$shown" || fail "the manual page of $program has no $section"
  done
  grep -q -- "${option[$program]}" <<<"$shown" || fail "the manual page of $program does not show its options"
done
# The window's page: each kind of device --device takes on a line of its own, the exit status told once.
shown=$(MANWIDTH=80 man -l "$prefix/share/man/man1/vemlink.1.gz" 2>&1)
for row in 'ftdi\[:INDEX\] +the +INDEX-th' '/dev/ttyUSB0 \(a +path\) +a +serial' 'emu:CARD\.img\[,DISK\.img\] +the +recorder'; do
  grep -qE "^ +$row" <<<"$shown" || fail "the manual page of vemlink runs its --device table together"
done
[ "$(grep -ciE 'exit +status' <<<"$shown")" -eq 1 ] || fail "the manual page of vemlink tells the exit status more than once"

# vemctl's Polish catalogue, found by the installed program beside itself.
[ -f "$prefix/share/locale/pl/LC_MESSAGES/vemctl.mo" ] || fail "no Polish catalogue of vemctl"
said=$(env -u VEM_LOCALEDIR LANGUAGE=pl LC_ALL=C.UTF-8 "$prefix/bin/vemctl" --bogus 2>&1) && fail "vemctl --bogus ended well"
grep -qF "nieznana opcja '--bogus'" <<<"$said" || fail "the installed vemctl does not speak Polish: $said"

doc=$prefix/share/doc/vemlink
[ -f "$doc/copyright" ] || fail "no copyright file"
zcat "$doc/changelog.gz" | head -n 1 | grep -q '^vemlink (' || fail "no changelog"

completion=$prefix/share/bash-completion/completions/vemctl
[ -f "$completion" ] || fail "no bash completion for vemctl"
# The words bash offers for a line whose last word is being completed: the line is cut into
# words as bash cuts it (blanks, and ':' and '=' as words of their own; quotes and backslashes
# keep blanks inside a word), with bash-completion loaded as on a desktop, or without it.
split_line() {
  python3 -c '
import sys
line, words, cur, quote, escaped = sys.argv[1], [], "", None, False
for ch in line:
    if escaped: cur += ch; escaped = False; continue
    if ch == "\\" and quote != "\x27": cur += ch; escaped = True; continue
    if quote: cur += ch; quote = None if ch == quote else quote; continue
    if ch in "\"\x27": cur += ch; quote = ch; continue
    if ch in " \t":
        if cur: words.append(cur); cur = ""
        continue
    if ch in ":=":
        if cur: words.append(cur)
        words.append(ch); cur = ""; continue
    cur += ch
if cur or line[-1:] in " \t": words.append(cur)
sys.stdout.write("".join(w + "\n" for w in words))' "$1"
}
complete_with() {  # complete_with LOADER LINE: LOADER is the bash-completion script or /dev/null
  bash -c 'source "$1" 2>/dev/null; source "$2"; mapfile -t COMP_WORDS <<<"$3"
           COMP_LINE=$4; COMP_POINT=${#4}; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vemctl
           printf "%s\n" "${COMPREPLY[@]}"' _ "$1" "$completion" "$(split_line "$2")" "$2" | sort
}
loaders=(/dev/null)
[ -f /usr/share/bash-completion/bash_completion ] && loaders+=(/usr/share/bash-completion/bash_completion)
expect() {  # expect LINE WORDS...: every loader offers exactly these words
  local line=$1 want got loader
  shift
  want=$(printf '%s\n' "$@" | sort)
  for loader in "${loaders[@]}"; do
    got=$(complete_with "$loader" "$line")
    [ "$got" = "$want" ] || fail "completing '$line' (with $loader) offers '$got', not '$want'"
  done
}
expect_among() {  # expect_among LINE WORD: the word is among those offered
  local loader
  for loader in "${loaders[@]}"; do
    complete_with "$loader" "$1" | grep -qxF -- "$2" || fail "completing '$1' (with $loader) does not offer '$2'"
  done
}
files=$(mktemp -d)
trap 'rm -rf "$prefix" "$files"' EXIT
touch "$files/Nagranie z koncertu.wav" "$files/Nagranie 2.wav" "$files/card.img" "$files/disk.img"

expect "vemctl mk" mkdir mkpart
expect "vemctl --drive hd" hdd1 hdd2 hdd3 hdd4
expect "vemctl --drive=hd" hdd1 hdd2 hdd3 hdd4
expect "vemctl --drive hdd2 -v sectors r" read
expect "vemctl --ov" --overwrite
expect "vemctl --ver" --verbose --verify --version
expect "vemctl ls -" -l --device --drive --yes --overwrite --rename --skip --verify -v --verbose -q --quiet -h --help --version
expect "vemctl --q" --quiet
expect_among "vemctl get -" -r
expect_among "vemctl put --drive hdd1 -" -r
expect_among "vemctl status --d" --drain
expect "vemctl wav make a.pcm b.wav --b" --bits
expect "vemctl --device ft" ftdi:0 ftdi:1 ftdi:2 ftdi:3
# Names with blanks stay one word each, on any command that takes PC paths.
expect "vemctl put $files/Nagr" "$files/Nagranie 2.wav" "$files/Nagranie z koncertu.wav"
expect "vemctl get NAGRANIA/x $files/Nagranie\\ z" "$files/Nagranie z koncertu.wav"
# Images of the emulator after emu: and after its comma.
expect "vemctl --device emu:$files/ca" "$files/card.img"
expect "vemctl ls --device=emu:$files/card.img,$files/di" "$files/card.img,$files/disk.img"
# Recorder names where a recorder name is wanted, from a listing of the card (the emulator on the
# demo card), never the PC files beside; PC paths where a PC path is wanted.
"$prefix/bin/vemctl" demo "$files/demo" >/dev/null 2>&1 || fail "vemctl demo made no card"
card="emu:$files/demo/card.img"
PATH="$prefix/bin:$PATH"
cd "$files"
expect "vemctl --device $card get Nag" "Nagrania z próby/" "Nagranie 1 - A 440 Hz.wav" \
  "Nagranie 2 - E 659 Hz.wav" "Nagranie 3 - kamerton i oktawa.wav"
cd - >/dev/null
expect "vemctl get --device=$card Ko" "Koncert w auli - 7 czerwca/"
expect "vemctl --drive card --device $card rm Nagrania\\ z\\ pr" "Nagrania z próby/"
expect "vemctl --device $card ls Nagrania\\ z\\ próby/Nagranie\\ 2" "Nagrania z próby/Nagranie 2 - E 659 Hz.wav"
expect "vemctl --device $card put $files/Nagranie\\ z" "$files/Nagranie z koncertu.wav"
# TABs in a row ask the recorder once: the listing is kept a few seconds in the runtime folder.
XDG_RUNTIME_DIR=$(mktemp -d -p "$files")
export XDG_RUNTIME_DIR
expect "vemctl --device $card mkdir Kon" "Koncert w auli - 7 czerwca/"
mv "$files/demo/card.img" "$files/demo/away.img"
expect "vemctl --device $card mkdir Kon" "Koncert w auli - 7 czerwca/"
mv "$files/demo/away.img" "$files/demo/card.img"
# The Debian package of the same tree, judged by lintian where it is installed: no error, no
# warning (what it only notes is told in the notes of the program's packaging).
if command -v lintian >/dev/null && command -v cpack >/dev/null; then
  packages=$(mktemp -d)
  trap 'rm -rf "$prefix" "$files" "$packages"' EXIT
  (cd "$build" && cpack -G DEB -B "$packages" >/dev/null 2>&1) || fail "cpack could not make the package"
  deb=$(ls "$packages"/vemlink_*.deb)
  said=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian finds fault with the package: $said"
  contents=$(dpkg-deb -c "$deb")
  grep -q './usr/share/doc/vemlink/copyright$' <<<"$contents" || fail "the package has no copyright file"
  grep -q './usr/share/locale/pl/LC_MESSAGES/vemctl.mo$' <<<"$contents" || fail "the package has no Polish catalogue"
fi
echo "install check: $prefix is complete"
