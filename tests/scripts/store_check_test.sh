#!/usr/bin/env bash
# tessera-store-check on small data folders: none (an empty store), a store a short game run
# left (it opens, every record decodes, one coin per stored painted cell: the money and what the
# autopilot spent in the upgrade shop), and a store file that
# is not a database (it does not open: exit 1), and a folder another process holds (exit 4).
# Usage: store_check_test.sh BUILD_DIR
set -uo pipefail
BUILD="$1"
CHECK="$BUILD/tessera-store-check"
SIM="$BUILD/tessera-sim"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$("$CHECK" --data-dir "$WORK/never-started") || fail "a missing store is an empty one"
[ "$(jq -c '[.exists, .opened, .decoded, .money, .painted_total]' <<<"$out")" = \
  '[false,true,true,0,0]' ] || fail "missing store reported as $out"
[ -e "$WORK/never-started/store.sqlite" ] && fail "the check created the store"

"$SIM" --data-dir "$WORK/played" >/dev/null 2>&1 || fail "tessera-sim did not finish its picture"
out=$("$CHECK" --data-dir "$WORK/played") || fail "a played store does not check: $out"
[ "$(jq -c '[.opened, .decoded, (.completed | length), (.painted_total > 0),
             (.money + .upgrade_spending == .painted_total),
             (.painted[.completed[0]] == .cells[.completed[0]])]' \
  <<<"$out")" = '[true,true,1,true,true,true]' ] || fail "played store reported as $out"

mkdir -p "$WORK/damaged"
head -c 8192 /dev/zero | tr '\0' 'x' >"$WORK/damaged/store.sqlite"
out=$("$CHECK" --data-dir "$WORK/damaged")
status=$?
[ "$status" -eq 1 ] || fail "a store that is not a database exits $status"
[ "$(jq -c '[.opened, .decoded]' <<<"$out")" = '[false,false]' ] ||
  fail "damaged store reported as $out"

# A folder another process holds (the lock the game takes) is not read: exit 4.
flock "$WORK/played/tessera.lock" "$CHECK" --data-dir "$WORK/played" >/dev/null 2>&1
status=$?
[ "$status" -eq 4 ] || fail "a folder in use exits $status"

[ "$failed" -eq 0 ] && echo "store check: all cases passed"
exit "$failed"
