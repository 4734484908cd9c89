#!/usr/bin/env bash
# Replays the seed cards twice each: replay_seeds.sh VEMCTL VEM_FUZZ_REPLAY
# The seeds (make_seeds.sh), and each again with a link fault chosen in bytes 436..438 of its
# first sector (the kinds 1..4 at the third sector request), go through vem_fuzz_replay, which
# fails when a second run of an input goes otherwise than the first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
"$here/make_seeds.sh" "$seeds" "$1" >/dev/null
python3 - "$seeds" <<'PY'
import os, sys
d = sys.argv[1]
for name in sorted(os.listdir(d)):
    data = bytearray(open(os.path.join(d, name), 'rb').read())
    if len(data) < 512:
        continue
    for kind in range(1, 5):
        data[436:439] = bytes([kind, 3, 0])
        open(os.path.join(d, f'{name}.fault{kind}'), 'wb').write(data)
PY
"$2" "$seeds"/*
