#!/usr/bin/env bash
# The Polish catalogue of vemctl against the messages of the sources: every message translated, none
# fuzzy, none left over from messages that are gone, and each translation's %s as its message's.
# check_catalogue.sh PO_FILE POT_FILE
set -euo pipefail
po=$1 pot=$2
fail() { echo "catalogue check: $*" >&2; exit 1; }

msgcmp "$po" "$pot" || fail "$po lacks translations of messages of the sources (msgmerge it with $pot, then translate)"
stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) || fail "msgfmt --check: $stats"
grep -Eq 'untranslated|fuzzy' <<<"$stats" && fail "$po: $stats"
merged=$(msgmerge --quiet --no-fuzzy-matching "$po" "$pot" -o -)
grep -q '^#~' <<<"$merged" && fail "$po holds messages the sources no longer have"
echo "catalogue check: $po: $stats"
