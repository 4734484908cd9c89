#!/usr/bin/env bash
# Installs what the build, the program and the tests need on a Debian machine, only what is missing.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl1-mesa-dev libftdi1-dev libgtest-dev libgmock-dev
          libbenchmark-dev dosfstools mtools fdisk xvfb xauth sox python3
          # the window's tests that press keys through a virtual X server
          xdotool
          # the folder's test copies a tree into it as users do
          rsync
          # the tests that count what a command asks of the card and of the PC disk
          strace
          # the fuzzer: clang and its sanitizer runtime
          clang libclang-rt-dev
          # the window's fonts, with the Polish letters: a proportional and a fixed-pitch family
          fontconfig fonts-dejavu-core
          # the manual pages (made at build time), and the install check of the tests
          help2man man-db desktop-file-utils
          # the window's own dialogs in Polish, and the install check's completion and package judges
          qt6-translations-l10n libqt6svg6 bash-completion lintian
          # vemctl's messages in other languages: xgettext, msgfmt and the catalogue check
          gettext
          # vemctl mount: the kernel's FUSE (the library, fusermount3)
          libfuse3-dev fuse3
          # vemctl mount --raw: a failing drive imaged through the folder in the tests and the README
          gddrescue
          # the folder mounted when the recorder is plugged in: its systemd unit judged by systemd-analyze
          systemd
          # an emulated FTDI chip for the tests of the libftdi backend
          umockdev libumockdev-dev
          # vemctl.exe: the MinGW-w64 cross compiler, Wine to run its tests, zip for its release
          g++-mingw-w64-x86-64-posix wine wine64 zip)
# The programs the tests call, each with the package above that installs it (the ctest test
# setup_list fails on a test that calls a program this list and the package list do not cover).
programs=(mkfs.fat:dosfstools fsck.fat:dosfstools mkdosfs:dosfstools
          mcopy:mtools mdir:mtools mdel:mtools mmd:mtools mattrib:mtools mlabel:mtools mshowfat:mtools
          sfdisk:fdisk sox:sox soxi:sox python3:python3 rsync:rsync strace:strace
          xvfb-run:xvfb xdotool:xdotool fc-match:fontconfig desktop-file-validate:desktop-file-utils
          man:man-db lintian:lintian msgmerge:gettext msgcmp:gettext fusermount3:fuse3
          systemd-analyze:systemd cmake:cmake cpack:cmake
          x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wine:wine wineserver:wine64 zip:zip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another apt (an unattended upgrade, a second terminal) may hold the lock: apt waits for it a
# while, and a run that still fails is tried again a few times before the script gives up.
apt_get() {
  local try
  for try in 1 2 3 4 5; do
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 "$@" && return 0
    echo "setup: apt-get $1 failed (try $try of 5); another apt may hold its lock, trying again in 15 s" >&2
    sleep 15
  done
  return 1
}
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}" >/dev/null
fi
