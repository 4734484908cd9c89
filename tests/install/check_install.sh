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
for needed in 'ATTR{idVendor}=="0403"' 'ATTRS{idVendor}=="0403"' '6001' '6014' '6015' 'TAG+="uaccess"' 'MODE="0660"'; do
  grep -qF "$needed" "$rule" || fail "the udev rule lacks $needed"
done

declare -A option=([vemlink]=--device [vemctl]=--drive [vememu]=--card)
for program in vemlink vemctl vememu; do
  page=$prefix/share/man/man1/$program.1
  [ -f "$page" ] || fail "no manual page for $program"
  shown=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page: $shown"
  grep -q "^NAME" <<<"$shown" || fail "the manual page of $program has no NAME"
  grep -q -- "${option[$program]}" <<<"$shown" || fail "the manual page of $program does not show its options"
done

completion=$prefix/share/bash-completion/completions/vemctl
[ -f "$completion" ] || fail "no bash completion for vemctl"
complete_line() {  # the words bash would offer after the given line (its last word is completed)
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vemctl; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@"
}
[ "$(complete_line vemctl mk | sort | tr '\n' ' ')" = "mkdir mkpart " ] || fail "commands are not completed"
[ "$(complete_line vemctl --drive hd | tr '\n' ' ')" = "hdd1 hdd2 hdd3 hdd4 " ] || fail "drive names are not completed"
[ "$(complete_line vemctl --drive hdd2 -v sectors r)" = "read" ] || fail "a command's words are not completed"
[ "$(complete_line vemctl --ov)" = "--overwrite" ] || fail "options are not completed"
echo "install check: $prefix is complete"
