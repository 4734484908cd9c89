#!/usr/bin/env bash
# Installs what the build, the program and the tests need on a Debian machine, only what is missing.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl1-mesa-dev libftdi1-dev libgtest-dev libgmock-dev
          libbenchmark-dev dosfstools mtools fdisk xvfb xauth sox python3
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
          # an emulated FTDI chip for the tests of the libftdi backend
          umockdev libumockdev-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
