# What the Wine table and the Wine benchmark share (sourced): a temporary folder, a card image
# made by sfdisk and mkfs.fat, vememu on a pseudo-terminal mapped as COM5, and one private Wine
# prefix whose own messages go to a log. The caller sets exe and vememu.
tmp=$(mktemp -d "${TEST_TMPDIR:-/tmp/}vem-wine-XXXXXX")
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" MTOOLS_SKIP_CHECK=1
log=$tmp/wine.log
emu_pids=()
finish() {
  wineserver -k >/dev/null 2>&1
  stop_recorders
  rm -rf "$tmp"
}
trap finish EXIT

# make_card IMG: a partition at sector 63 holding a 32 MiB FAT16 volume; on_card IMG names it for mtools.
card_offset=$((63 * 512))
make_card() {
  dd if=/dev/zero of="$1" bs=512 count=65536 status=none
  echo 'start=63, type=6' | sfdisk -q "$1" >/dev/null
  mkfs.fat -F 16 --offset 63 -n VEMCARD "$1" 32736 >/dev/null
}
on_card() { echo "$1@@$card_offset"; }

# stop_recorders: the vememu started so far, ended.
stop_recorders() {
  local pid
  for pid in "${emu_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
  emu_pids=()
}

# serve ARGS...: vememu on its pseudo-terminal (pty: its path, the first line it prints), mapped
# as COM5, in place of the one before.
serve() {
  local out=$tmp/emu.$RANDOM i
  stop_recorders
  "$vememu" "$@" >"$out" 2>>"$log" &
  emu_pids+=($!)
  for i in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  pty=$(head -1 "$out")
  [ -n "$pty" ] || { echo "vememu did not come up"; exit 1; }
  ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"
}

# make_prefix ARGS...: the prefix, made once (the slow part), then vememu started with ARGS; the
# port also goes into the registry, so that Wine lists it among its COM ports. Then one server
# for the rest of the run, its output in the log.
make_prefix() {
  local started=$SECONDS
  timeout 180 wineboot -i >>"$log" 2>&1 || { cat "$log"; echo "wineboot did not make the prefix"; exit 1; }
  serve "$@"
  timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$pty" /f >>"$log" 2>&1
  timeout 60 wineserver -w
  wineserver -p >>"$log" 2>&1
  echo "the Wine prefix took $((SECONDS - started)) s"
}

win() { echo "Z:${1//\//\\}"; }  # a Linux path as Windows sees it through drive Z:
